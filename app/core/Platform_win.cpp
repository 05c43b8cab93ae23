/*
 * Appends bytes using Windows sharing modes instead of a lock: an existing file is opened sharing
 * reads only, so the open fails while another process holds write access.
 */
#include "Platform.h"

#include <QDir>

#include <windows.h>

bool AppendToFileExclusively(const QString& path, const QByteArray& bytes)
{
    const std::wstring nativePath = QDir::toNativeSeparators(path).toStdWString();
    // Others may read while we write, nobody else may write; a new file is not shared at all.
    HANDLE file = CreateFileW(nativePath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a missing file leads to the second call; CREATE_NEW fails if another process created
    // the file in the meantime.
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND)
        file = CreateFileW(nativePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The file is not opened for appending, so the pointer is moved to the end first.
    bool written = SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER;
    DWORD count = 0;
    written = written
        && WriteFile(file, bytes.constData(), DWORD(bytes.size()), &count, nullptr)
        && count == DWORD(bytes.size());
    CloseHandle(file);
    return written;
}
