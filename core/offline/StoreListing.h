#pragma once

#include <QString>
#include <QStringList>

// What data list shows: the store's path and size, then per kind and model its figures and
// the files it came from. Empty when there is no store.
QStringList ListStore(const QString& folder);

// Removes a model (ground V4, hazard Y2024/AVR/TTL_MTTL) or the municipal areas of an edition
// (municipal N03-20250101) from the store, through a copy as an import does. Throws
// TException when the store does not hold it.
void RemoveFromStore(const QString& folder, const QString& kind, const QString& model);

// The store's problems: SQLite's integrity check, each model's table against what was
// imported, the spatial index against the municipal layer. Empty when all is well.
QStringList CheckStore(const QString& folder);
