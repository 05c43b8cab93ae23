#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The J-SHIS cache's folder as the program's own, which a planted link, a foreign file or
// another user's folder cannot turn against it: the folder and every folder in it are real
// folders (no links) of the user's, writable by nobody else; no link inside is followed; a
// file is replaced by renaming a new one onto its name, so that a link there is replaced
// itself, never its target. Paths are relative to the folder, folders separated by "/";
// a path with an empty, "." or ".." part reaches nothing.
class TJshisCacheFolder {
public:
    struct TFile {
        QString Path;
        qint64 Size;     // bytes
        qint64 Modified; // seconds since 1970-01-01 UTC
    };
    struct TContent {
        QByteArray Bytes;
        qint64 Modified; // seconds since 1970-01-01 UTC
    };

    // Opens folder under base, creating what is missing with mode 0700 (base as well). base is
    // the user's to choose and may be a link; each folder of folder (base itself when folder is
    // empty) must be one of the user's own as above, else the cache is refused: IsOpen() is
    // false and Refusal() says which folder and why.
    TJshisCacheFolder(const QString& base, const QString& folder);
    ~TJshisCacheFolder();
    TJshisCacheFolder(const TJshisCacheFolder&) = delete;
    TJshisCacheFolder& operator=(const TJshisCacheFolder&) = delete;

    bool IsOpen() const;
    const QString& Refusal() const { return FRefusal; }

    // The regular file's bytes when it has at most maxSize of them. A name that is there but
    // is no regular file (a link, a FIFO, a device; a folder when empty) is removed.
    std::optional<TContent> Read(const QString& path, qsizetype maxSize);
    // Writes the file whole or not at all, creating its folders; false when it could not.
    bool Write(const QString& path, const QByteArray& bytes);
    // The regular files under folder (a path as above), in folders of the user's own only.
    std::vector<TFile> Files(const QString& folder) const;
    // Removes the file when it is a regular one.
    bool Remove(const QString& path);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    QString FRefusal;
};
