#pragma once

#include "core/jshis/JshisApi.h"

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

// Answers of the J-SHIS mesh information APIs kept on disk, one file per API, model and
// 250 m mesh (DIRECTORY/sstrct/V4/5339461132.geojson, DIRECTORY/pshm/Y2020/AVR/TTL_MTTL/…),
// so that a second run over the same sites asks the service nothing. An entry is whole or
// absent: it is written to a file of its own and renamed into place. The cache holds what
// it is given; what an entry means, and whether it still reads, is the caller's to check.
// Used from one thread; several processes may share the directory.
class TJshisCache {
public:
    explicit TJshisCache(QString directory, TJshisCacheLimits limits = {});

    // The user's directory for it, $XDG_CACHE_HOME/Sondrava/jshis (~/.cache/Sondrava/jshis),
    // the same for the window and the headless tool whatever name the process gave itself;
    // empty when the user has no cache directory.
    static QString UserDirectory();

    // The entry's bytes when one younger than MaxAge is there.
    std::optional<QByteArray> Find(const TJshisModel& model, const QString& meshCode) const;

    // Keeps the bytes as the entry, replacing an older one. Never fails visibly: a cache that
    // cannot be written costs requests, nothing else.
    void Store(const TJshisModel& model, const QString& meshCode, const QByteArray& answer);

private:
    QString EntryPath(const TJshisModel& model, const QString& meshCode) const;
    void MakeRoom(qint64 incoming);

    QString FDirectory;
    TJshisCacheLimits FLimits;
    // The bytes the files take as last counted plus those written since; unknown (-1) until
    // the first store counts them.
    qint64 FBytes = -1;
};
