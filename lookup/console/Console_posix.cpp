#include "lookup/console/Console.h"
#include "lookup/console/ConsolePlatform.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QStringList CommandLineArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void PrepareStandardStreams()
{
    // Line ends pass unchanged on POSIX systems. A closed standard stream's number would be
    // handed to the next file opened (the error log, a socket), which would then receive
    // what is meant for that stream. So it is taken by /dev/null opened the other way
    // round: every use of the stream still fails, as on a closed one.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int placeholder = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (placeholder >= 0 && placeholder != fd) {
            ::dup2(placeholder, fd);
            ::close(placeholder);
        }
    }
}

bool ReadInputFrom(const QString& path, QString& error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) {
        error = QCoreApplication::translate("sondrava-lookup", "cannot open %1: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

std::optional<qint64> InputFileSize()
{
    struct stat status;
    if (::fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return qint64(status.st_size);
}

bool StandardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

qsizetype ReadStandardInput(char* buffer, qsizetype size)
{
    return ::read(STDIN_FILENO, buffer, size_t(size));
}

qsizetype WriteSomeToStandardStream(TStandardStream stream, const char* data, qsizetype size)
{
    const int fd = stream == TStandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
    ssize_t count;
    do
        count = ::write(fd, data, size_t(size));
    while (count < 0 && errno == EINTR);
    return count;
}
