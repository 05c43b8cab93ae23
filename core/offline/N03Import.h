#pragma once

#include <QSet>
#include <QString>

#include <functional>

class TMunicipalityAreas;

// What one file of MLIT's administrative areas (N03) gave.
struct TN03FileResult {
    QString Edition;      // "N03-20250101", from the file's name; "N03" when it does not say
    qint64 Features = 0;  // polygons kept
    qint64 Undecided = 0; // features without a municipal code (所属未定地), left out
    QSet<QString> Municipalities;
    QSet<int> Prefectures;
};

// Whether the file is (or holds) a vector layer GDAL reads: a Shapefile, GeoJSON or GML,
// also inside a zip or tar.gz. The layer's attributes decide whether it is N03's.
bool HoldsVectorLayer(const QString& path);

// Adds the areas of an N03 file (Shapefile, GeoJSON or GML, also in a zip or tar.gz) to the
// store's polygon layer at storePath, replacing the areas of every prefecture the file
// covers. The identity is N03_007; the names come from the municipal table, so that the
// file's text encoding does not matter. Throws TException naming the file (and the feature)
// for a layer without N03_007, an unknown CRS, a code of the wrong shape, a geometry that is
// no polygon, an empty layer.
TN03FileResult ImportN03(const QString& storePath, const QString& path, const QString& fileName,
                         const TMunicipalityAreas& municipalities,
                         const std::function<void(qint64 features)>& progress);
