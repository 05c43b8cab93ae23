#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// How far an import has come: bytes of the input files read of their total, and rows (or
// features) imported.
using TImportProgress = std::function<void(qint64 bytesDone, qint64 bytesTotal, qint64 rows)>;

// Imports the files (J-SHIS mesh files and N03 administrative areas, told apart by their
// content) into the store in folder, all or nothing: the work is done on a copy that takes
// the store's place only when every file was read whole. A failure throws TException naming
// the file (and its line or feature), and the store is as it was. Gives the summary's lines.
QStringList ImportIntoStore(const QString& folder, const QStringList& files, const TImportProgress& progress);

// Changes the store in folder through a copy, as an import does: change gets the copy's path.
void ChangeStore(const QString& folder, const std::function<void(const QString& copyPath)>& change);
