/*
 * Reads a published file through libarchive as a stream of regular-file entries and their lines.
 * The constructor enables the raw format, so a file that is neither zip nor tar comes out as one
 * entry named after the file. NextEntry moves between headers; NextLine cuts lines from a buffer
 * that Fill tops up one 64 KiB block at a time. Fill also adds every block to an unpacked total,
 * checked against the bomb limits for the whole file. ArchiveEntryNames opens its own reader,
 * without the raw format, to list names.
 */
#include "core/offline/ArchiveStream.h"

#include "core/base/Exception.h"

#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

namespace {

constexpr std::uint64_t MostUnpacked = 16ull << 30;
constexpr std::uint64_t UnpackedBeforeRatio = 64ull << 20;
constexpr std::uint64_t MostRatio = 200;
constexpr qsizetype MostLine = 64 * 1024;

archive* OpenArchive(const QString& path, bool raw)
{
    archive* reader = archive_read_new();
    if (!reader)
        throw TException(QStringLiteral("%1: out of memory").arg(path));
    archive_read_support_filter_gzip(reader);
    archive_read_support_format_zip(reader);
    archive_read_support_format_tar(reader);
    if (raw)
        archive_read_support_format_raw(reader);
    // The reader has no owner yet, so it is freed here before throwing.
    if (archive_read_open_filename(reader, QFile::encodeName(path).constData(), 1 << 16) != ARCHIVE_OK) {
        const QString why = QString::fromUtf8(archive_error_string(reader));
        archive_read_free(reader);
        throw TException(QStringLiteral("%1: cannot be read: %2").arg(path, why));
    }
    return reader;
}

QString EntryNameOf(archive_entry* entry)
{
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char* name = archive_entry_pathname(entry))
        return QString::fromLocal8Bit(name);
    return {};
}

} // namespace

bool IsSafeEntryName(const QString& name)
{
    // Refuses a leading slash or backslash and a second character ':' as in a drive letter
    // ("C:x").
    if (name.isEmpty() || name.startsWith(u'/') || name.startsWith(u'\\') || (name.size() > 1 && name[1] == u':'))
        return false;
    const QStringList parts = QString(name).replace(u'\\', u'/').split(u'/');
    // Backslashes count as separators. Any ".." part is refused, even one that stays inside, such
    // as "a/../b".
    return !parts.contains(QStringLiteral(".."));
}

TArchiveStream::TArchiveStream(const QString& path)
    : FPath(path), FArchive(OpenArchive(path, true)), FFileSize(QFileInfo(path).size())
{
}

TArchiveStream::~TArchiveStream()
{
    archive_read_free(FArchive);
}

void TArchiveStream::Fail(const QString& why) const
{
    throw TException(QStringLiteral("%1: %2").arg(FPath, why));
}

qint64 TArchiveStream::CompressedRead() const
{
    return archive_filter_bytes(FArchive, -1);
}

bool TArchiveStream::NextEntry()
{
    for (;;) {
        archive_entry* entry = nullptr;
        const int result = archive_read_next_header(FArchive, &entry);
        if (result == ARCHIVE_EOF)
            return false;
        // Warnings are accepted; only results below ARCHIVE_WARN throw.
        if (result < ARCHIVE_WARN)
            Fail(QStringLiteral("damaged archive: %1").arg(QString::fromUtf8(archive_error_string(FArchive))));
        const bool raw = archive_format(FArchive) == ARCHIVE_FORMAT_RAW;
        // A raw entry is the whole file, so it takes the file's own name and skips the name and
        // type checks.
        FEntryName = raw ? QFileInfo(FPath).fileName() : EntryNameOf(entry);
        if (!raw && !IsSafeEntryName(FEntryName))
            Fail(QStringLiteral("the archive holds an entry named \"%1\" outside its own folder").arg(FEntryName));
        // Directories, links and other non-regular entries are skipped, yet their names were
        // checked first.
        if (!raw && archive_entry_filetype(entry) != AE_IFREG)
            continue;
        FEntryTime = archive_entry_mtime_is_set(entry) ? qint64(archive_entry_mtime(entry)) : 0;
        // FUnpacked is not reset here, so the bomb limits count every entry of the file together.
        FBuffer.clear();
        FOffset = 0;
        FEntryEnded = false;
        return true;
    }
}

bool TArchiveStream::Fill()
{
    if (FEntryEnded)
        return false;
    char block[1 << 16];
    const la_ssize_t got = archive_read_data(FArchive, block, sizeof block);
    if (got < 0)
        Fail(QStringLiteral("damaged archive: %1").arg(QString::fromUtf8(archive_error_string(FArchive))));
    if (got == 0) {
        FEntryEnded = true;
        return false;
    }
    FUnpacked += std::uint64_t(got);
    // An empty file counts as one byte, so the ratio never divides by zero.
    const std::uint64_t packed = std::uint64_t(std::max<qint64>(FFileSize, 1));
    // For a 1 MiB file, 64 MiB may unpack freely; after that, integer division makes it fail once
    // 201 MiB are reached.
    if (FUnpacked > MostUnpacked || (FUnpacked > UnpackedBeforeRatio && FUnpacked / packed > MostRatio))
        Fail(QStringLiteral("unpacks to far more than it holds (%1 MiB from %2 KiB so far): refused as a zip bomb")
                 .arg(FUnpacked >> 20)
                 .arg(FFileSize >> 10));
    // Consumed bytes are dropped only when a new block arrives, so the buffer holds the unread
    // tail plus one block.
    FBuffer.remove(0, FOffset);
    FOffset = 0;
    FBuffer.append(block, got);
    return true;
}

bool TArchiveStream::NextLine(QByteArray& line)
{
    for (;;) {
        const qsizetype end = FBuffer.indexOf('\n', FOffset);
        if (end >= 0) {
            qsizetype length = end - FOffset;
            // Drops the CR of a CR LF ending; a lone CR inside a line is kept.
            if (length > 0 && FBuffer[end - 1] == '\r')
                --length;
            line = FBuffer.sliced(FOffset, length);
            FOffset = end + 1;
            return true;
        }
        // Checked before filling: an unread tail over 64 KiB with no LF throws, so one endless
        // line cannot grow the buffer.
        if (FBuffer.size() - FOffset > MostLine)
            Fail(QStringLiteral("%1: a line longer than %2 bytes").arg(FEntryName).arg(MostLine));
        if (!Fill()) {
            // At the entry's end, a last line without an LF is still given, but an entry that ends
            // in an LF gives no extra empty line.
            if (FOffset >= FBuffer.size())
                return false;
            line = FBuffer.sliced(FOffset);
            if (line.endsWith('\r'))
                line.chop(1);
            FOffset = FBuffer.size();
            return true;
        }
    }
}

QStringList ArchiveEntryNames(const QString& path)
{
    // Told by the first bytes: a zip (an entry, or the end of an empty one), or gzip (a tar.gz).
    QFile file(path);
    // A file that cannot be opened reads as an empty head and so gives no names.
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(4) : QByteArray();
    if (!head.startsWith("PK\x03\x04") && !head.startsWith("PK\x05\x06") && !head.startsWith("\x1f\x8b"))
        return {};
    archive* reader = OpenArchive(path, false);
    QStringList names;
    try {
        for (;;) {
            archive_entry* entry = nullptr;
            const int result = archive_read_next_header(reader, &entry);
            if (result == ARCHIVE_EOF)
                break;
            if (result < ARCHIVE_WARN) {
                throw TException(QStringLiteral("%1: damaged archive: %2")
                                     .arg(path, QString::fromUtf8(archive_error_string(reader))));
            }
            const QString name = EntryNameOf(entry);
            if (!IsSafeEntryName(name))
                throw TException(QStringLiteral("%1: the archive holds an entry named \"%2\" outside its own folder")
                                     .arg(path, name));
            // Only regular files are listed, but every entry's name was checked above.
            if (archive_entry_filetype(entry) == AE_IFREG)
                names.append(name);
        }
    } catch (...) {
        archive_read_free(reader);
        throw;
    }
    archive_read_free(reader);
    return names;
}
