#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

struct archive;

// The entries of a file as published: a zip, a tar.gz, a gzip'd file or a plain file (one
// entry), read as a stream, never whole in memory. An entry's name is only ever compared,
// never used as a path; a name that climbs out ("../x") or starts at the root is refused all
// the same, as a sign of a file made to harm. A damaged archive (truncated, a CRC error)
// throws TException naming the file, and so does one that unpacks to far more than it
// holds (a bomb): beyond 16 GiB in all, or beyond 64 MiB at more than 200 times its size.
class TArchiveStream {
public:
    explicit TArchiveStream(const QString& path);
    ~TArchiveStream();
    TArchiveStream(const TArchiveStream&) = delete;
    TArchiveStream& operator=(const TArchiveStream&) = delete;

    // Moves to the next regular-file entry; false after the last.
    bool NextEntry();
    QString EntryName() const { return FEntryName; }
    qint64 EntryTime() const { return FEntryTime; } // seconds since 1970, 0 when unknown

    // The next line of the entry without its line end (LF or CR LF); false at its end.
    // A line longer than 64 KiB throws.
    bool NextLine(QByteArray& line);

    // Bytes of the file read so far, for telling progress.
    qint64 CompressedRead() const;
    qint64 FileSize() const { return FFileSize; }

private:
    bool Fill();
    [[noreturn]] void Fail(const QString& why) const;

    QString FPath;
    archive* FArchive = nullptr;
    qint64 FFileSize = 0;
    QString FEntryName;
    qint64 FEntryTime = 0;
    QByteArray FBuffer;
    qsizetype FOffset = 0;
    bool FEntryEnded = true;
    std::uint64_t FUnpacked = 0;
};

// The names of the entries of an archive (zip or tar), checked as above; a file that is no
// archive gives none.
QStringList ArchiveEntryNames(const QString& path);

// Whether an entry's name is safe to compare as a path inside its archive.
bool IsSafeEntryName(const QString& name);
