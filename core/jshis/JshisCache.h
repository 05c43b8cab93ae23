#pragma once

#include "core/jshis/JshisApi.h"
#include "core/jshis/JshisCacheFolder.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

// The unit in which the cache counts a file's size.
constexpr qint64 CacheBlockSize = 4096;

// How long and how large the cache below may grow.
struct TJshisCacheLimits {
    // An entry older than this is not read (and is replaced when stored again).
    std::chrono::seconds MaxAge = std::chrono::hours(24 * 30);
    // When an entry would take the files above this many bytes, the entries written
    // longest ago are removed until they take at most three quarters of it, so that
    // one clean-up makes room for many entries. A file counts in whole blocks of
    // CacheBlockSize, as a file system stores it: an answer of 600 bytes takes 4 KiB.
    // The default holds about 32,000 meshes.
    qint64 MaxBytes = 128 * 1024 * 1024;
};

// Answers of the J-SHIS mesh information APIs kept on disk, one file per format of the
// entries, server, API, model and 250 m mesh
// (FOLDER/format-1/https_www.j-shis.bosai.go.jp/sstrct/V4/5339461132.geojson), so that a
// second run over the same sites asks the service nothing, a run against another server
// keeps its own answers, and a later version that keeps them otherwise starts afresh beside
// them. The folder is the program's own (TJshisCacheFolder): a cache whose folder is not is
// refused, and nothing outside it is ever read, written or removed; the clean-up removes
// only files named as entries. An entry is whole or absent: it is written to a file of its
// own and renamed into place. The cache holds what it is given; what an entry means, and
// whether it still reads, is the caller's to check. Used from one thread; several processes
// may share the folder.
class TJshisCache {
public:
    // The cache in folder under base (both as TJshisCacheFolder takes them).
    TJshisCache(const QString& base, const QString& folder, TJshisCacheLimits limits = {});

    // The user's base for caches: $XDG_CACHE_HOME when it is an absolute path (a relative one
    // is ignored, as the XDG rules say), else ~/.cache (on Windows the local application data
    // folder); empty when the user has none. The same for the window and the headless tool,
    // whatever name the process gave itself.
    static QString UserBase();
    // The cache's folder under it.
    static QString UserFolder() { return QStringLiteral("Sondrava/jshis"); }

    // Why there is no cache (the folder was refused); empty when there is one.
    const QString& Refusal() const { return FFolder.Refusal(); }

    // The entry's bytes when one younger than MaxAge is there. One dated in the future or at
    // the epoch is as stale as an old one; a name that is no regular file is removed.
    std::optional<QByteArray> Find(const TJshisModel& model, const QString& meshCode);

    // Keeps the bytes as the entry, replacing an older one. Never fails visibly: a cache that
    // cannot be written costs requests, nothing else.
    void Store(const TJshisModel& model, const QString& meshCode, const QByteArray& answer);

private:
    void MakeRoom(qint64 incoming);

    TJshisCacheFolder FFolder;
    TJshisCacheLimits FLimits;
    // The bytes the entries take as last counted plus those written since; unknown (-1) until
    // the first store counts them.
    qint64 FBytes = -1;
};

// The entry's path in the cache's folder for the server asked now (JshisServer()); empty
// when the model, the mesh code or the server cannot be a name there.
QString JshisCacheEntryPath(const TJshisModel& model, const QString& meshCode);
