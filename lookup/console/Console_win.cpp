#include "lookup/console/Console.h"
#include "lookup/console/ConsolePlatform.h"

#include <QCoreApplication>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <windows.h>

QStringList CommandLineArguments(int, char**)
{
    // The narrow argv is in the ANSI code page, which cannot hold every Japanese address.
    QStringList arguments;
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.append(QString::fromWCharArray(words[i]));
    LocalFree(words);
    return arguments;
}

void PrepareStandardStreams()
{
    // The tool opens its files and sockets as handles, not C runtime descriptors, so none
    // can take the place of a closed standard stream.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool ReadInputFrom(const QString& path, QString& error)
{
    const int fd = _wopen(reinterpret_cast<const wchar_t*>(path.utf16()), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0 || _dup2(fd, 0) < 0) {
        error = QCoreApplication::translate("sondrava-lookup", "cannot open %1: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            _close(fd);
        return false;
    }
    _close(fd);
    return true;
}

std::optional<qint64> InputFileSize()
{
    const HANDLE input = reinterpret_cast<HANDLE>(_get_osfhandle(0));
    LARGE_INTEGER size;
    if (input == INVALID_HANDLE_VALUE || GetFileType(input) != FILE_TYPE_DISK || !GetFileSizeEx(input, &size))
        return std::nullopt;
    return qint64(size.QuadPart);
}

bool StandardErrorIsTerminal()
{
    return _isatty(2) != 0;
}

qsizetype ReadStandardInput(char* buffer, qsizetype size, const std::stop_token& stop)
{
    if (stop.stop_requested()) {
        errno = ECANCELED;
        return -1;
    }
    // A stop request cancels the read this thread waits in (a pipe's or a file's).
    HANDLE self = OpenThread(THREAD_TERMINATE, FALSE, GetCurrentThreadId());
    qsizetype count;
    {
        const std::stop_callback onStop(stop, [self] {
            if (self)
                CancelSynchronousIo(self);
        });
        count = _read(0, buffer, unsigned(qMin<qsizetype>(size, INT_MAX)));
    }
    if (self)
        CloseHandle(self);
    if (stop.stop_requested()) {
        errno = ECANCELED;
        return -1;
    }
    return count;
}

qsizetype WriteSomeToStandardStream(TStandardStream stream, const char* data, qsizetype size)
{
    return _write(stream == TStandardStream::Output ? 1 : 2, data, unsigned(qMin<qsizetype>(size, INT_MAX)));
}
