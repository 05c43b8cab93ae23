#include "core/system/Platform.h"

#include "core/base/Exception.h"

#include <QDir>

#include <malloc.h>
#include <windows.h>

namespace {

// Closes the handle when the scope ends.
struct THandle {
    HANDLE Handle;
    ~THandle()
    {
        if (Handle != INVALID_HANDLE_VALUE)
            CloseHandle(Handle);
    }
};

std::wstring NativePath(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// A file on a disk that is neither a directory nor a link (a reparse point): not a
// device, a pipe or the console.
bool IsRegularFile(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information)
        && (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

[[noreturn]] void ThrowCannotRead(const QString& path, const QString& reason)
{
    throw TException(QStringLiteral("cannot read %1: %2").arg(path, reason));
}

} // namespace

TAppendResult AppendToRegularFile(const QString& path, const QByteArray& bytes)
{
    const std::wstring nativePath = NativePath(path);
    // FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link or junction itself, not what it
    // points at; IsRegularFile then refuses it.
    constexpr DWORD Flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    // Others may read while we write, nobody else may write; a new file is not shared at all.
    THandle file{CreateFileW(nativePath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             Flags, nullptr)};
    if (file.Handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND)
        file.Handle = CreateFileW(nativePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, Flags,
                                  nullptr);
    if (file.Handle == INVALID_HANDLE_VALUE) {
        // ERROR_FILE_EXISTS: another writer created the file between the two attempts.
        const DWORD error = GetLastError();
        return error == ERROR_SHARING_VIOLATION || error == ERROR_FILE_EXISTS ? TAppendResult::Locked
                                                                              : TAppendResult::Failed;
    }
    if (!IsRegularFile(file.Handle))
        return TAppendResult::Failed;
    if (SetFilePointer(file.Handle, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER)
        return TAppendResult::Failed;
    DWORD count = 0;
    const bool written = WriteFile(file.Handle, bytes.constData(), DWORD(bytes.size()), &count, nullptr)
        && count == DWORD(bytes.size());
    return written ? TAppendResult::Written : TAppendResult::Failed;
}

QByteArray ReadSmallRegularFile(const QString& path, qsizetype maxSize)
{
    // Opening a named pipe or device path does not wait for a partner; the type check
    // below refuses them before anything is read.
    const THandle file{CreateFileW(NativePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.Handle == INVALID_HANDLE_VALUE)
        ThrowCannotRead(path, qt_error_string(int(GetLastError())));
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file.Handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.Handle, &information)
        || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        ThrowCannotRead(path, QStringLiteral("not a regular file"));
    // Counted while reading, not taken from the file's size: a file may grow meanwhile.
    QByteArray content;
    char chunk[64 * 1024];
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(file.Handle, chunk, DWORD(sizeof chunk), &count, nullptr))
            ThrowCannotRead(path, qt_error_string(int(GetLastError())));
        if (count == 0)
            break;
        if (qsizetype(count) > maxSize - content.size())
            ThrowCannotRead(path, QStringLiteral("larger than %1 bytes").arg(maxSize));
        content.append(chunk, qsizetype(count));
    }
    return content;
}

void* AllocateLargeBlocks(std::size_t size)
{
    // Large pages need a privilege users rarely have: ordinary pages, aligned all the same.
    return _aligned_malloc(size, LargeBlockSize);
}

void FreeLargeBlocks(void* memory)
{
    _aligned_free(memory);
}
