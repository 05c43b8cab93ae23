#pragma once

#include <QString>

// The map layer the user chose last, kept for the next start in a small settings file in
// the user's configuration directory (QStandardPaths::AppConfigLocation, "settings.ini"):
// a choice of the user's belongs with their settings, not in the browser's cache directory,
// whose contents may be deleted at any time. The page knows the layers; the window keeps
// the name the page gave it and hands it back when it opens the page.

// The stored name; empty when none is stored or the file is not a small regular file.
QString StoredMapLayer();

// Throws TException when the name is not a layer name (a-z, at most 32) or cannot be stored.
void StoreMapLayer(const QString& layer);
