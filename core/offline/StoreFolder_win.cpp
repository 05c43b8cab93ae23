/*
 * Performs the same folder, file and copy steps on Windows with Qt's file classes, checking only
 * what a path is: a link, junction or shortcut is refused, while owners and permissions are not
 * examined. No signal handler guards the import copy here, so a copy left by an ended process
 * stays until a later change removes it.
 */
#include "core/offline/StoreFolder.h"

#include "core/base/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

// Windows keeps a user's application data private by its access lists; the checks here are
// those of kind: a folder, a regular file, no link.

bool CheckStoreFolder(const QString& directory, bool create)
{
    const QFileInfo info(directory);
    if (info.isSymLink() || info.isJunction())
        throw TException(
            QStringLiteral("%1: is a link; the store's folder must be a folder of its own").arg(directory));
    if (!info.exists()) {
        if (!create)
            return false;
        // mkpath makes the folder and any missing parents, and the folder counts as checked
        // without a second look.
        if (!QDir().mkpath(directory))
            throw TException(QStringLiteral("%1: cannot be created").arg(directory));
        return true;
    }
    if (!info.isDir())
        throw TException(QStringLiteral("%1: is not a folder").arg(directory));
    return true;
}

bool CheckStoreFile(const QString& path)
{
    const QFileInfo info(path);
    // Tested before exists(), since a link whose target is missing does not count as existing.
    if (info.isSymLink() || info.isJunction() || info.isShortcut())
        throw TException(
            QStringLiteral("%1: not a regular file; the store is never read or written through it").arg(path));
    if (!info.exists())
        return false;
    if (!info.isFile())
        throw TException(QStringLiteral("%1: not a regular file").arg(path));
    return true;
}

QString CreateImportCopy(const QString& directory, const QString& storePath)
{
    QTemporaryFile copy(directory + u'/' + QLatin1String(ImportCopyPattern));
    // Without this the QTemporaryFile destructor would delete the copy as the method returns.
    copy.setAutoRemove(false);
    if (!copy.open())
        throw TException(QStringLiteral("%1: cannot create the import file").arg(directory));
    if (CheckStoreFile(storePath)) {
        QFile store(storePath);
        if (!store.open(QIODevice::ReadOnly))
            throw TException(QStringLiteral("%1: %2").arg(storePath, store.errorString()));
        // Copies in 64 KiB blocks; any short write is taken as a failure.
        while (!store.atEnd()) {
            const QByteArray block = store.read(1 << 16);
            if (copy.write(block) != block.size())
                throw TException(QStringLiteral("%1: %2").arg(copy.fileName(), copy.errorString()));
        }
    }
    return copy.fileName();
}

void ReplaceStoreFile(const QString& importPath, const QString& storePath)
{
    CheckStoreFile(storePath);
    QFile::remove(storePath + QStringLiteral(".old"));
    // QFile::rename does not overwrite an existing file, so the old store is moved aside to .old
    // first, after any earlier .old has been removed so that this rename can succeed.
    if (QFile::exists(storePath) && !QFile::rename(storePath, storePath + QStringLiteral(".old")))
        throw TException(QStringLiteral("%1: cannot be replaced").arg(storePath));
    if (!QFile::rename(importPath, storePath))
        throw TException(QStringLiteral("%1: cannot be replaced").arg(storePath));
    // The old store is removed only once the copy holds the store's name.
    QFile::remove(storePath + QStringLiteral(".old"));
}

void DiscardImportCopy(const QString& importPath)
{
    QFile::remove(importPath);
}
