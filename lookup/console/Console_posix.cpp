#include "lookup/console/Console.h"
#include "lookup/console/ConsolePlatform.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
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

qsizetype ReadStandardInput(char* buffer, qsizetype size, const std::stop_token& stop)
{
    if (stop.stop_possible()) {
        // The wait is for input or for a byte on a pipe of its own that a stop request
        // writes: a read that waits for a terminal or an idle pipe can be called off.
        int wake[2];
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return -1;
        int ready;
        {
            const std::stop_callback onStop(stop, [&wake] { (void)!::write(wake[1], "", 1); });
            pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {wake[0], POLLIN, 0}};
            do
                ready = ::poll(waits, 2, -1);
            while (ready < 0 && errno == EINTR && !stop.stop_requested());
        }
        const int pollErrno = errno;
        ::close(wake[0]);
        ::close(wake[1]);
        if (stop.stop_requested()) {
            errno = ECANCELED;
            return -1;
        }
        if (ready < 0) {
            errno = pollErrno;
            return -1;
        }
    }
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
