#include "core/jshis/JshisCache.h"

#include "core/net/HttpsGet.h"
#include "core/system/Platform.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A clock set back may leave entries dated a little ahead; anything further is not trusted.
constexpr qint64 AllowedFutureSeconds = 60;

// The bytes a file of this size takes on disk.
qint64 StoredSize(qint64 size)
{
    return (size + CacheBlockSize - 1) / CacheBlockSize * CacheBlockSize;
}

struct TEntryFile {
    QString Path;
    qint64 Size; // bytes, rounded up to whole blocks
    QDateTime Written;
};

std::vector<TEntryFile> EntryFiles(const QString& directory)
{
    std::vector<TEntryFile> files;
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        files.push_back({info.filePath(), StoredSize(info.size()), info.lastModified()});
    }
    return files;
}

qint64 TotalSize(const std::vector<TEntryFile>& files)
{
    qint64 total = 0;
    for (const TEntryFile& file : files)
        total += file.Size;
    return total;
}

} // namespace

TJshisCache::TJshisCache(QString directory, TJshisCacheLimits limits)
    : FDirectory(std::move(directory)), FLimits(limits)
{
}

QString TJshisCache::UserDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/Sondrava/jshis");
}

// Models and mesh codes become folder and file names: only the characters the models'
// patterns allow, and ten digits, ever reach the file system.
QString TJshisCache::EntryPath(const TJshisModel& model, const QString& meshCode) const
{
    static const QRegularExpression ModelPath(QRegularExpression::anchoredPattern(u"[A-Za-z0-9_]+(/[A-Za-z0-9_]+)*"));
    static const QRegularExpression MeshCode(QRegularExpression::anchoredPattern(u"[0-9]{10}"));
    if (FDirectory.isEmpty() || !ModelPath.match(model.Path).hasMatch() || !MeshCode.match(meshCode).hasMatch())
        return {};
    return FDirectory + u'/' + JshisApiName(model.Api) + u'/' + model.Path + u'/' + meshCode
        + QStringLiteral(".geojson");
}

std::optional<QByteArray> TJshisCache::Find(const TJshisModel& model, const QString& meshCode) const
{
    const QString path = EntryPath(model, meshCode);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return std::nullopt;
    const qint64 age = info.lastModified().secsTo(QDateTime::currentDateTimeUtc());
    if (age < -AllowedFutureSeconds || age >= qint64(FLimits.MaxAge.count()))
        return std::nullopt;
    try {
        return ReadSmallRegularFile(path, THttpsGet::MaxBodySize);
    } catch (const TException&) {
        return std::nullopt; // unreadable or replaced by something else meanwhile: asked anew
    }
}

void TJshisCache::Store(const TJshisModel& model, const QString& meshCode, const QByteArray& answer)
{
    const QString path = EntryPath(model, meshCode);
    const qint64 size = StoredSize(answer.size());
    if (path.isEmpty() || size > FLimits.MaxBytes / 4 * 3 || !QDir().mkpath(QFileInfo(path).path()))
        return;
    MakeRoom(size);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(answer) != answer.size() || !file.commit())
        return; // QSaveFile leaves the old entry, or none, and no part of the new one
    FBytes += size;
}

void TJshisCache::MakeRoom(qint64 incoming)
{
    if (FBytes < 0)
        FBytes = TotalSize(EntryFiles(FDirectory));
    if (FBytes + incoming <= FLimits.MaxBytes)
        return;
    // Counted again: other processes may have written or removed entries meanwhile.
    std::vector<TEntryFile> files = EntryFiles(FDirectory);
    std::sort(files.begin(), files.end(),
              [](const TEntryFile& a, const TEntryFile& b) { return a.Written < b.Written; });
    FBytes = TotalSize(files);
    const qint64 target = FLimits.MaxBytes / 4 * 3;
    for (const TEntryFile& file : files) {
        if (FBytes + incoming <= target)
            break;
        if (QFile::remove(file.Path))
            FBytes -= file.Size;
    }
}
