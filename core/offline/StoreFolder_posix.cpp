/*
 * Guards the store's folder and files on POSIX and moves a finished import into place. Checks use
 * lstat, so a symbolic link is seen as itself, and refuse anything not owned by the effective
 * user. CreateImportCopy makes an exclusive temporary file beside the store, copies the store into
 * it and arms a signal handler that deletes it; ReplaceStoreFile syncs it, renames it over the
 * store and disarms the handler, while DiscardImportCopy disarms and deletes. Between those calls
 * the copy's path lives in a fixed buffer the handler reads.
 */
#include "core/offline/StoreFolder.h"

#include "core/base/Exception.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TException Refused(const QString& path, const QString& why)
{
    return TException(QStringLiteral("%1: %2").arg(path, why));
}

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The path of the import copy while it exists, for the interrupt handler (which may only
// call async-signal-safe functions: no allocation, no Qt).
char InterruptedCopy[4096];
// Set only after the buffer holds the whole path, so the handler never unlinks a half-written
// name.
volatile std::sig_atomic_t HaveInterruptedCopy = 0;

// The handler puts the default action back itself, so the raise below ends the process instead of
// entering here again.
extern "C" void RemoveCopyAndEnd(int signalNumber)
{
    if (HaveInterruptedCopy)
        ::unlink(InterruptedCopy);
    // The default action ends the process as the signal asked, with its status.
    std::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

void WatchInterrupts(const QByteArray& path)
{
    // A path that does not fit with its terminating zero is not watched: an interrupt then leaves
    // the copy for RemoveLeftCopies to find on the next change.
    if (size_t(path.size()) >= sizeof InterruptedCopy)
        return;
    // The + 1 copies the terminating zero that QByteArray keeps after its data.
    std::memcpy(InterruptedCopy, path.constData(), size_t(path.size()) + 1);
    HaveInterruptedCopy = 1;
    struct sigaction action = {};
    action.sa_handler = RemoveCopyAndEnd;
    sigemptyset(&action.sa_mask);
    // SIGXFSZ arrives when a write passes the file-size limit, which copying a large store can
    // reach.
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ})
        sigaction(signalNumber, &action, nullptr);
}

void StopWatchingInterrupts()
{
    // The handlers stay installed; with the flag cleared they only end the process.
    HaveInterruptedCopy = 0;
}

// Closes its descriptor when it leaves scope, so every throw below releases it; a negative value
// from a failed open is never closed.
class TDescriptor {
public:
    explicit TDescriptor(int descriptor) : FDescriptor(descriptor) {}
    ~TDescriptor()
    {
        if (FDescriptor >= 0)
            ::close(FDescriptor);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return FDescriptor; }

private:
    int FDescriptor;
};

void CheckOwnRegularFile(const QString& path, const struct stat& status)
{
    if (!S_ISREG(status.st_mode))
        throw Refused(path, QStringLiteral("not a regular file; the store is never read or written through it"));
    if (status.st_uid != ::geteuid())
        throw Refused(path, QStringLiteral("belongs to another user"));
    if (status.st_nlink != 1)
        throw Refused(path, QStringLiteral("has other names (hard links)"));
}

void CopyAll(int from, int to, const QString& fromPath, const QString& toPath)
{
    char buffer[1 << 16];
    for (;;) {
        // Reads in 64 KiB blocks; an interrupted read is retried and a read of 0 marks the end of
        // the source.
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw Refused(fromPath, SystemError());
        if (got == 0)
            return;
        // write may take fewer bytes than asked, so the rest of the block is written from the
        // offset reached.
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(to, buffer + written, size_t(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                throw Refused(toPath, SystemError());
            written += put;
        }
    }
}

} // namespace

bool CheckStoreFolder(const QString& directory, bool create)
{
    const QByteArray path = QFile::encodeName(directory);
    struct stat status = {};
    // lstat rather than stat: a link at the folder's path is examined itself, not followed.
    if (::lstat(path.constData(), &status) != 0) {
        if (errno != ENOENT)
            throw Refused(directory, SystemError());
        if (!create)
            return false;
        const QString parent = QFileInfo(directory).absolutePath();
        // Only the last component gets 0700; the parents come from mkpath under the umask.
        if (!QDir().mkpath(parent) || ::mkdir(path.constData(), 0700) != 0)
            throw Refused(directory, QStringLiteral("cannot be created: %1").arg(SystemError()));
        // The status is read again after creating, so the new folder passes the same checks as one
        // that was found.
        if (::lstat(path.constData(), &status) != 0)
            throw Refused(directory, SystemError());
    }
    if (S_ISLNK(status.st_mode))
        throw Refused(directory, QStringLiteral("is a symbolic link; the store's folder must be a folder of its own"));
    if (!S_ISDIR(status.st_mode))
        throw Refused(directory, QStringLiteral("is not a folder"));
    if (status.st_uid != ::geteuid())
        throw Refused(directory, QStringLiteral("belongs to another user"));
    // Either group or other write permission refuses: mode 0775 fails where 0755 passes.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw Refused(directory, QStringLiteral("may be written by other users (chmod go-w)"));
    return true;
}

bool CheckStoreFile(const QString& path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        if (errno == ENOENT)
            return false;
        throw Refused(path, SystemError());
    }
    CheckOwnRegularFile(path, status);
    return true;
}

QString CreateImportCopy(const QString& directory, const QString& storePath)
{
    const bool haveStore = CheckStoreFile(storePath);
    // A GeoPackage's own extension, which GDAL expects.
    QByteArray pattern = QFile::encodeName(directory + u'/' + QLatin1String(ImportCopyPattern));
    // The 5 keeps the ".gpkg" suffix out of the replaced letters; mkostemps creates the file
    // exclusively with mode 0600.
    const int descriptor = ::mkostemps(pattern.data(), 5, O_CLOEXEC);
    if (descriptor < 0)
        throw Refused(directory, QStringLiteral("cannot create the import file: %1").arg(SystemError()));
    const TDescriptor copy(descriptor);
    const QString copyPath = QFile::decodeName(pattern);
    // Armed before any copying, so an interrupt during a long copy still removes the partial file.
    WatchInterrupts(pattern);
    try {
        if (haveStore) {
            const TDescriptor store(
                ::open(QFile::encodeName(storePath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat status = {};
            if (store.Get() < 0 || ::fstat(store.Get(), &status) != 0)
                throw Refused(storePath, SystemError());
            // The checks are repeated on the open descriptor, so the file read is the one checked,
            // not whatever the name pointed to earlier.
            CheckOwnRegularFile(storePath, status);
            CopyAll(store.Get(), copy.Get(), storePath, copyPath);
        }
    } catch (...) {
        DiscardImportCopy(copyPath);
        throw;
    }
    return copyPath;
}

void ReplaceStoreFile(const QString& importPath, const QString& storePath)
{
    const QByteArray from = QFile::encodeName(importPath);
    {
        // The copy is synced before the rename, so the store's name never points at content still
        // held only in memory.
        const TDescriptor copy(::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (copy.Get() < 0 || ::fsync(copy.Get()) != 0)
            throw Refused(importPath, QStringLiteral("cannot be written to disk: %1").arg(SystemError()));
    }
    CheckStoreFile(storePath); // a link planted meanwhile is refused, not replaced
    if (::rename(from.constData(), QFile::encodeName(storePath).constData()) != 0)
        throw Refused(storePath, QStringLiteral("cannot be replaced: %1").arg(SystemError()));
    // Only after the rename: from here the copy's path names the store, and the handler must not
    // unlink it.
    StopWatchingInterrupts();
    const TDescriptor folder(
        ::open(QFile::encodeName(QFileInfo(storePath).absolutePath()).constData(), O_RDONLY | O_DIRECTORY));
    // A failure here is ignored; the rename has already taken effect.
    if (folder.Get() >= 0)
        ::fsync(folder.Get()); // the new name on disk too; where a folder cannot be synced, the file is
}

void DiscardImportCopy(const QString& importPath)
{
    StopWatchingInterrupts();
    ::unlink(QFile::encodeName(importPath).constData());
}
