#include "core/system/Platform.h"

#include "core/base/Exception.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor when the scope ends, keeping errno as it was.
struct TDescriptor {
    int Fd;
    ~TDescriptor()
    {
        if (Fd < 0)
            return;
        const int saved = errno;
        ::close(Fd);
        errno = saved;
    }
};

bool IsRegularFile(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

bool WriteAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t count = ::write(fd, data, size_t(size));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        data += count;
        size -= count;
    }
    return true;
}

[[noreturn]] void ThrowCannotRead(const QString& path, const QString& reason)
{
    throw TException(QStringLiteral("cannot read %1: %2").arg(path, reason));
}

} // namespace

TAppendResult AppendToRegularFile(const QString& path, const QByteArray& bytes)
{
    // O_NOFOLLOW: a link put in the file's place (a dangling one included) is refused, not
    // written through. O_NONBLOCK: a FIFO without a reader fails at once instead of
    // waiting for one; on a regular file it changes nothing.
    const TDescriptor file{::open(QFile::encodeName(path).constData(),
                                  O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644)};
    if (file.Fd < 0 || !IsRegularFile(file.Fd))
        return TAppendResult::Failed;
    if (::flock(file.Fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? TAppendResult::Locked : TAppendResult::Failed;
    const bool written = WriteAll(file.Fd, bytes.constData(), bytes.size());
    ::flock(file.Fd, LOCK_UN);
    return written ? TAppendResult::Written : TAppendResult::Failed;
}

QByteArray ReadSmallRegularFile(const QString& path, qsizetype maxSize)
{
    // O_NONBLOCK keeps a FIFO from holding the open until a writer comes.
    const TDescriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.Fd < 0)
        ThrowCannotRead(path, qt_error_string(errno));
    if (!IsRegularFile(file.Fd))
        ThrowCannotRead(path, QStringLiteral("not a regular file"));
    // Counted while reading, not taken from the file's size: a file may grow meanwhile.
    QByteArray content;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(file.Fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            ThrowCannotRead(path, qt_error_string(errno));
        if (count == 0)
            break;
        if (count > maxSize - content.size())
            ThrowCannotRead(path, QStringLiteral("larger than %1 bytes").arg(maxSize));
        content.append(chunk, count);
    }
    return content;
}

void* AllocateLargeBlocks(std::size_t size)
{
    void* memory = std::aligned_alloc(LargeBlockSize, size);
#ifdef MADV_HUGEPAGE
    // Only advice: without large pages the memory is as good, only slower to look up in.
    if (memory)
        ::madvise(memory, size, MADV_HUGEPAGE);
#endif
    return memory;
}

void FreeLargeBlocks(void* memory)
{
    std::free(memory);
}
