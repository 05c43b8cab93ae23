#pragma once

#include <QString>

// The folder of the offline store and the files in it. Another user, a planted link or a
// file of another kind must never make the program read from or write to a place it did not
// choose: every check refuses with a TException naming the path and why, and leaves
// everything as it was.

// Checks the folder: a directory of its own (not a symbolic link), owned by this user and
// writable by nobody else. When create is true and it is missing, it is made (0700, with
// its parents as the user's umask says). False when it is missing and was not to be made.
bool CheckStoreFolder(const QString& directory, bool create);

// Whether the store file is there; throws when something is there that is not a regular
// file of this user with one name (a link, a FIFO, a device, a directory, another owner's
// file, a second hard link).
bool CheckStoreFile(const QString& path);

// The name of an import copy in the store's folder; the six X become letters and digits.
inline constexpr char ImportCopyPattern[] = ".import-XXXXXX.gpkg";

// A new, empty file for an import next to the store (created exclusively, 0600), holding a
// copy of the store when there is one. An interrupt (Ctrl+C, a hang-up, a termination)
// while it exists removes it before the program ends: the store stays as it was.
QString CreateImportCopy(const QString& directory, const QString& storePath);

// Puts the finished import copy in the store's place in one step, once it is on disk.
void ReplaceStoreFile(const QString& importPath, const QString& storePath);

// Removes an import copy that will not be used.
void DiscardImportCopy(const QString& importPath);
