#include "core/jshis/JshisCache.h"

#include "core/net/HttpsGet.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace {

// Entries are kept under a folder named for their format, so that a version that keeps
// them otherwise neither reads these nor removes them, nor they its.
const QString FormatFolder = QStringLiteral("format-1");

// A clock set back may leave entries dated a little ahead; anything further is not trusted.
constexpr qint64 AllowedFutureSeconds = 60;

// The bytes a file of this size takes on disk.
qint64 StoredSize(qint64 size)
{
    return (size + CacheBlockSize - 1) / CacheBlockSize * CacheBlockSize;
}

const QRegularExpression& ServerPattern()
{
    static const QRegularExpression Pattern(QStringLiteral("[a-z][a-z0-9+.-]*_[a-z0-9-][a-z0-9.-]*(_[0-9]{1,5})?"));
    return Pattern;
}

// The folder of the server's entries: "https_www.j-shis.bosai.go.jp", "https_127.0.0.1_8443".
QString ServerFolder()
{
    const QUrl server(JshisServer());
    QString name = server.scheme().toLower() + u'_' + server.host(QUrl::FullyEncoded).toLower();
    if (server.port() >= 0)
        name += u'_' + QString::number(server.port());
    static const QRegularExpression Whole(QRegularExpression::anchoredPattern(ServerPattern().pattern()));
    return Whole.match(name).hasMatch() ? name : QString();
}

// Whether a path in the cache's folder is named as an entry: only those are ever removed.
bool IsEntryPath(const QString& path)
{
    static const QRegularExpression Pattern(QRegularExpression::anchoredPattern(
        FormatFolder + u'/' + ServerPattern().pattern()
        + QStringLiteral("/(sstrct|pshm)/[A-Za-z0-9_]+(/[A-Za-z0-9_]+)*/[0-9]{10}\\.geojson")));
    return Pattern.match(path).hasMatch();
}

struct TEntryFile {
    QString Path;
    qint64 Size; // bytes, rounded up to whole blocks
    qint64 Written;
};

std::vector<TEntryFile> EntryFiles(const TJshisCacheFolder& folder)
{
    std::vector<TEntryFile> entries;
    for (const TJshisCacheFolder::TFile& file : folder.Files(FormatFolder)) {
        if (IsEntryPath(file.Path))
            entries.push_back({file.Path, StoredSize(file.Size), file.Modified});
    }
    return entries;
}

qint64 TotalSize(const std::vector<TEntryFile>& files)
{
    qint64 total = 0;
    for (const TEntryFile& file : files)
        total += file.Size;
    return total;
}

} // namespace

// Models, mesh codes and servers become folder and file names: only the characters the
// models' patterns allow, ten digits and a host's characters ever reach the file system.
QString JshisCacheEntryPath(const TJshisModel& model, const QString& meshCode)
{
    static const QRegularExpression ModelPath(QRegularExpression::anchoredPattern(u"[A-Za-z0-9_]+(/[A-Za-z0-9_]+)*"));
    static const QRegularExpression MeshCode(QRegularExpression::anchoredPattern(u"[0-9]{10}"));
    const QString server = ServerFolder();
    if (server.isEmpty() || !ModelPath.match(model.Path).hasMatch() || !MeshCode.match(meshCode).hasMatch())
        return {};
    return FormatFolder + u'/' + server + u'/' + JshisApiName(model.Api) + u'/' + model.Path + u'/' + meshCode
        + QStringLiteral(".geojson");
}

TJshisCache::TJshisCache(const QString& base, const QString& folder, TJshisCacheLimits limits)
    : FFolder(base, folder), FLimits(limits)
{
}

QString TJshisCache::UserBase()
{
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    if (!xdg.isEmpty())
        return QDir::homePath() + QStringLiteral("/.cache"); // a relative one is not the user's choice of folder
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

std::optional<QByteArray> TJshisCache::Find(const TJshisModel& model, const QString& meshCode)
{
    const QString path = JshisCacheEntryPath(model, meshCode);
    if (path.isEmpty())
        return std::nullopt;
    const std::optional<TJshisCacheFolder::TContent> entry = FFolder.Read(path, THttpsGet::MaxBodySize);
    if (!entry)
        return std::nullopt;
    const qint64 age = QDateTime::currentSecsSinceEpoch() - entry->Modified;
    if (entry->Modified <= 0 || age < -AllowedFutureSeconds || age >= qint64(FLimits.MaxAge.count()))
        return std::nullopt;
    return entry->Bytes;
}

void TJshisCache::Store(const TJshisModel& model, const QString& meshCode, const QByteArray& answer)
{
    const QString path = JshisCacheEntryPath(model, meshCode);
    const qint64 size = StoredSize(answer.size());
    if (path.isEmpty() || !FFolder.IsOpen() || size > FLimits.MaxBytes / 4 * 3)
        return;
    MakeRoom(size);
    if (FFolder.Write(path, answer))
        FBytes += size;
}

void TJshisCache::MakeRoom(qint64 incoming)
{
    if (FBytes < 0)
        FBytes = TotalSize(EntryFiles(FFolder));
    if (FBytes + incoming <= FLimits.MaxBytes)
        return;
    // Counted again: other processes may have written or removed entries meanwhile.
    std::vector<TEntryFile> files = EntryFiles(FFolder);
    std::sort(files.begin(), files.end(),
              [](const TEntryFile& a, const TEntryFile& b) { return a.Written < b.Written; });
    FBytes = TotalSize(files);
    const qint64 target = FLimits.MaxBytes / 4 * 3;
    for (const TEntryFile& file : files) {
        if (FBytes + incoming <= target)
            break;
        if (FFolder.Remove(file.Path))
            FBytes -= file.Size;
    }
}
