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

// The marker's last point, kept in the same file, so that the window opens where the user
// left it: "LAT,LON" in decimal degrees, or empty when none is stored or the stored text is
// no point within the map's window on Japan (latitude 20 to 46, longitude 122 to 154).
QString StoredMapPoint();

// Throws TException when the point cannot be stored; a point outside that window is not stored.
void StoreMapPoint(double latitude, double longitude);
