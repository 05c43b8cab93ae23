#include "core/jshis/JshisCacheFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Deep enough for every path the cache writes; a deeper tree is someone else's.
constexpr int MaxDepth = 8;

class TFd {
public:
    explicit TFd(int fd = -1) : FFd(fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(TFd&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    TFd& operator=(TFd&& other) noexcept
    {
        std::swap(FFd, other.FFd);
        return *this;
    }
    int Get() const { return FFd; }
    int Release() { return std::exchange(FFd, -1); }
    bool IsOpen() const { return FFd >= 0; }

private:
    int FFd;
};

QString ErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Why a folder is not one of the user's own, or nothing.
QString WhyNotOwn(const struct stat& status)
{
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("is not a folder");
    if (status.st_uid != ::geteuid())
        return QStringLiteral("is not owned by the user");
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("is writable by others than the user");
    return {};
}

// The folder name in parent, opened without following a link and checked; created (mode
// 0700) first when create. Closed, with why, when it is no folder of the user's own.
TFd OpenOwnFolder(int parent, const QByteArray& name, bool create, QString& why)
{
    if (create && ::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST) {
        why = ErrnoText();
        return TFd();
    }
    TFd folder(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.IsOpen()) {
        why = errno == ELOOP || errno == ENOTDIR ? QStringLiteral("is a symbolic link or not a folder") : ErrnoText();
        return TFd();
    }
    struct stat status {};
    if (::fstat(folder.Get(), &status) != 0) {
        why = ErrnoText();
        return TFd();
    }
    why = WhyNotOwn(status);
    return why.isEmpty() ? std::move(folder) : TFd();
}

bool IsPlainName(const QString& part)
{
    return !part.isEmpty() && part != u"." && part != u"..";
}

} // namespace

struct TJshisCacheFolder::TImpl {
    TFd Root;

    // The folder that holds path's last part, and that part; closed when a folder on the
    // way is missing (and not create) or no folder of the user's own.
    TFd OpenParent(const QString& path, bool create, QByteArray& leaf) const
    {
        const QStringList parts = path.split(u'/');
        if (parts.size() > MaxDepth || !std::all_of(parts.begin(), parts.end(), IsPlainName))
            return TFd();
        TFd folder(::fcntl(Root.Get(), F_DUPFD_CLOEXEC, 0));
        QString why;
        for (qsizetype i = 0; i + 1 < parts.size() && folder.IsOpen(); ++i)
            folder = OpenOwnFolder(folder.Get(), QFile::encodeName(parts[i]), create, why);
        leaf = QFile::encodeName(parts.last());
        return folder;
    }

    void Collect(int folder, const QString& prefix, int depth, std::vector<TFile>& files) const
    {
        TFd listed(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
        DIR* directory = listed.IsOpen() ? ::fdopendir(listed.Get()) : nullptr;
        if (!directory)
            return;
        listed.Release(); // closedir closes it
        while (const dirent* entry = ::readdir(directory)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            struct stat status {};
            if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            const QString path = prefix + QFile::decodeName(name);
            if (S_ISREG(status.st_mode)) {
                files.push_back({path, qint64(status.st_size), qint64(status.st_mtime)});
            } else if (S_ISDIR(status.st_mode) && depth < MaxDepth) {
                QString why;
                const TFd inner = OpenOwnFolder(folder, name, false, why);
                if (inner.IsOpen())
                    Collect(inner.Get(), path + u'/', depth + 1, files);
            }
        }
        ::closedir(directory);
    }
};

TJshisCacheFolder::TJshisCacheFolder(const QString& base, const QString& folder) : FImpl(std::make_unique<TImpl>())
{
    // A base that is not there yet is made as the XDG rules ask: for the user alone.
    if (!QFileInfo::exists(base) && QDir().mkpath(base))
        ::chmod(QFile::encodeName(base).constData(), 0700);
    TFd current(::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.IsOpen()) {
        FRefusal = QStringLiteral("%1: %2").arg(base, ErrnoText());
        return;
    }
    QString path = base;
    QString why;
    if (folder.isEmpty()) {
        struct stat status {};
        why = ::fstat(current.Get(), &status) == 0 ? WhyNotOwn(status) : ErrnoText();
    }
    for (const QString& part : folder.split(u'/', Qt::SkipEmptyParts)) {
        path += u'/' + part;
        current = IsPlainName(part) ? OpenOwnFolder(current.Get(), QFile::encodeName(part), true, why) : TFd();
        if (!current.IsOpen())
            break;
    }
    if (!why.isEmpty() || !current.IsOpen()) {
        FRefusal = QStringLiteral("%1 %2").arg(path, why.isEmpty() ? QStringLiteral("is no folder name") : why);
        return;
    }
    FImpl->Root = std::move(current);
}

TJshisCacheFolder::~TJshisCacheFolder() = default;

bool TJshisCacheFolder::IsOpen() const
{
    return FImpl->Root.IsOpen();
}

std::optional<TJshisCacheFolder::TContent> TJshisCacheFolder::Read(const QString& path, qsizetype maxSize)
{
    QByteArray leaf;
    const TFd parent = IsOpen() ? FImpl->OpenParent(path, false, leaf) : TFd();
    struct stat status {};
    if (!parent.IsOpen() || ::fstatat(parent.Get(), leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    if (!S_ISREG(status.st_mode)) {
        // Removed by its name: a link goes, its target stays; a folder only when empty.
        ::unlinkat(parent.Get(), leaf.constData(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0);
        return std::nullopt;
    }
    // Non-blocking and checked again: the name may have been replaced since it was looked at.
    const TFd file(::openat(parent.Get(), leaf.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!file.IsOpen() || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_size > maxSize)
        return std::nullopt;
    QByteArray bytes(qsizetype(opened.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(file.Get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > maxSize)
        return std::nullopt; // grew while it was read
    bytes.truncate(filled);
    return TContent{bytes, qint64(opened.st_mtime)};
}

bool TJshisCacheFolder::Write(const QString& path, const QByteArray& bytes)
{
    QByteArray leaf;
    const TFd parent = IsOpen() ? FImpl->OpenParent(path, true, leaf) : TFd();
    if (!parent.IsOpen())
        return false;
    // A name no entry has (it begins with a point), unique among concurrent writers.
    QByteArray temporary;
    TFd file;
    for (int attempt = 0; attempt < 8 && !file.IsOpen(); ++attempt) {
        temporary = '.' + leaf + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        file = TFd(::openat(parent.Get(), temporary.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
        if (!file.IsOpen() && errno != EEXIST)
            return false;
    }
    qsizetype written = 0;
    while (file.IsOpen() && written < bytes.size()) {
        const ssize_t put = ::write(file.Get(), bytes.constData() + written, size_t(bytes.size() - written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        written += put;
    }
    const bool whole = file.IsOpen() && written == bytes.size() && ::close(file.Release()) == 0;
    // rename replaces the name itself, whatever it is (a link, a FIFO), and fails on a folder.
    if (whole && ::renameat(parent.Get(), temporary.constData(), parent.Get(), leaf.constData()) == 0)
        return true;
    ::unlinkat(parent.Get(), temporary.constData(), 0);
    return false;
}

std::vector<TJshisCacheFolder::TFile> TJshisCacheFolder::Files(const QString& folder) const
{
    std::vector<TFile> files;
    QByteArray leaf;
    const TFd parent = IsOpen() ? FImpl->OpenParent(folder, false, leaf) : TFd();
    if (!parent.IsOpen())
        return files;
    QString why;
    const TFd start = OpenOwnFolder(parent.Get(), leaf, false, why);
    if (start.IsOpen())
        FImpl->Collect(start.Get(), folder + u'/', 1, files);
    return files;
}

bool TJshisCacheFolder::Remove(const QString& path)
{
    QByteArray leaf;
    const TFd parent = IsOpen() ? FImpl->OpenParent(path, false, leaf) : TFd();
    struct stat status {};
    // unlinkat never follows a link: were the file replaced by one meanwhile, the link would go.
    return parent.IsOpen() && ::fstatat(parent.Get(), leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(status.st_mode) && ::unlinkat(parent.Get(), leaf.constData(), 0) == 0;
}
