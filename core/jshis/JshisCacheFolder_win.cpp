/*
 * Keeps the cache folder on Windows as a path rather than an open handle, so every call resolves
 * its path again from Root. On the way it refuses links, junctions and anything that is not a
 * folder. Its checks therefore hold when a call is made, not from when the folder was opened. The
 * constructor sets Root only when each folder part is a real folder, and IsOpen is whether Root is
 * set.
 */
#include "core/jshis/JshisCacheFolder.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

// Windows keeps a user's cache in the profile's local folder, which its permissions already
// keep from other users; what is left to refuse are links and junctions planted on the way,
// and names that are no regular files.

namespace {

constexpr int MaxDepth = 8;

bool IsLink(const QFileInfo& info)
{
    return info.isSymLink() || info.isJunction();
}

bool IsPlainName(const QString& part)
{
    return !part.isEmpty() && part != u"." && part != u"..";
}

} // namespace

struct TJshisCacheFolder::TImpl {
    QString Root;

    // The full path when every folder on the way is a real folder (created when create).
    QString Resolve(const QString& path, bool create) const
    {
        const QStringList parts = path.split(u'/');
        // A path such as "a//b" or "a/../b" has an empty or dotted part and resolves to nothing.
        // The leaf itself is left for each caller to check.
        if (parts.size() > MaxDepth || !std::all_of(parts.begin(), parts.end(), IsPlainName))
            return {};
        QString current = Root;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            current += u'/' + parts[i];
            // A failed mkdir, whether the folder exists or cannot be made, is left to the check
            // below to judge.
            if (create)
                QDir().mkdir(current);
            const QFileInfo info(current);
            if (IsLink(info) || !info.isDir())
                return {};
        }
        return current + u'/' + parts.last();
    }

    void Collect(const QString& folder, const QString& prefix, int depth, std::vector<TFile>& files) const
    {
        // Hidden and system entries are listed too, so that they are counted as well.
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                 | QDir::NoDotAndDotDot);
        for (const QFileInfo& info : entries) {
            if (IsLink(info))
                continue;
            const QString path = prefix + info.fileName();
            if (info.isFile())
                files.push_back({path, info.size(), info.lastModified().toSecsSinceEpoch()});
            else if (info.isDir() && depth < MaxDepth)
                Collect(info.filePath(), path + u'/', depth + 1, files);
        }
    }
};

TJshisCacheFolder::TJshisCacheFolder(const QString& base, const QString& folder) : FImpl(std::make_unique<TImpl>())
{
    QString path = base;
    // mkpath's result is not checked: a base that could not be made shows up as a failed check of
    // the first folder part below.
    QDir().mkpath(base);
    for (const QString& part : folder.split(u'/', Qt::SkipEmptyParts)) {
        path += u'/' + part;
        QDir().mkdir(path);
        const QFileInfo info(path);
        if (!IsPlainName(part) || IsLink(info) || !info.isDir()) {
            FRefusal = QStringLiteral("%1 is a link or not a folder").arg(path);
            return;
        }
    }
    FImpl->Root = path;
}

TJshisCacheFolder::~TJshisCacheFolder() = default;

bool TJshisCacheFolder::IsOpen() const
{
    return !FImpl->Root.isEmpty();
}

std::optional<TJshisCacheFolder::TContent> TJshisCacheFolder::Read(const QString& path, qsizetype maxSize)
{
    const QString file = IsOpen() ? FImpl->Resolve(path, false) : QString();
    const QFileInfo info(file);
    if (file.isEmpty() || !info.exists())
        return std::nullopt;
    if (IsLink(info) || !info.isFile()) {
        // Only a real folder goes by rmdir, which fails unless it is empty. A link or junction
        // goes by QFile::remove, which takes the link and leaves its target.
        if (info.isDir() && !IsLink(info))
            QDir().rmdir(file);
        else
            QFile::remove(file); // the link itself
        return std::nullopt;
    }
    QFile opened(file);
    if (info.size() > maxSize || !opened.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reading one byte past maxSize catches a file that grew after its size was looked at. With
    // maxSize 100, reading 101 bytes refuses the file.
    const QByteArray bytes = opened.read(maxSize + 1);
    if (bytes.size() > maxSize)
        return std::nullopt;
    return TContent{bytes, info.lastModified().toSecsSinceEpoch()};
}

bool TJshisCacheFolder::Write(const QString& path, const QByteArray& bytes)
{
    const QString file = IsOpen() ? FImpl->Resolve(path, true) : QString();
    if (file.isEmpty())
        return false;
    const QFileInfo info(file);
    // QSaveFile writes a temporary file and renames it onto the name at commit, so a reader sees
    // either the old file or the whole new one.
    if (IsLink(info))
        QFile::remove(file); // replaced as a name, never written through
    QSaveFile saved(file);
    return saved.open(QIODevice::WriteOnly) && saved.write(bytes) == bytes.size() && saved.commit();
}

std::vector<TJshisCacheFolder::TFile> TJshisCacheFolder::Files(const QString& folder) const
{
    std::vector<TFile> files;
    // Appending "/x" lets Resolve check every part of folder as a folder on the way; chopped(2)
    // drops the "/x" again. So folder may have at most MaxDepth - 1 parts.
    const QString start = IsOpen() ? FImpl->Resolve(folder + QStringLiteral("/x"), false) : QString();
    if (start.isEmpty())
        return files;
    const QString path = start.chopped(2);
    const QFileInfo info(path);
    if (info.isDir() && !IsLink(info))
        FImpl->Collect(path, folder + u'/', 1, files);
    return files;
}

bool TJshisCacheFolder::Remove(const QString& path)
{
    const QString file = IsOpen() ? FImpl->Resolve(path, false) : QString();
    const QFileInfo info(file);
    return !file.isEmpty() && info.isFile() && !IsLink(info) && QFile::remove(file);
}
