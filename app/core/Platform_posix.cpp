/*
 * Appends bytes to a file under a non-blocking exclusive flock, calling write in a loop until
 * every byte is out.
 */
#include "Platform.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool AppendToFileExclusively(const QString& path, const QByteArray& bytes)
{
    const QByteArray nativePath = QFile::encodeName(path);
    // O_APPEND puts each write at the current end of the file; the mode 0644 applies only when the
    // file is created.
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Another writer holding the lock means this entry is lost, as on Windows' sharing modes.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    bool written = true;
    while (left > 0) {
        const ssize_t count = ::write(fd, data, size_t(left));
        // An interrupted write is retried; an error or a zero count stops the loop and reports
        // false.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            written = false;
            break;
        }
        data += count;
        left -= count;
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return written;
}
