/*
 * Keeps the map layer name and the marker's point as two keys of one INI file in the configuration
 * directory, through QSettings. Each read and write first checks the file with IsUsable: a read of
 * an unusable file gives an empty string, and a write throws TException. Layer names must match a
 * lowercase pattern. Points go through PointOf both on the way in and on the way out, so only text
 * within latitude 20–46 and longitude 122–154 is kept or returned, always rewritten by PointText.
 */
#include "app/MapLayerSetting.h"

#include "core/base/Exception.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <optional>
#include <utility>

namespace {

const QString LayerKey = QStringLiteral("map/layer");
const QString PointKey = QStringLiteral("map/point");
// Far above what the file ever holds; a larger file is not the program's.
constexpr qint64 LargestSettingsFile = 64 * 1024;

QString SettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/settings.ini");
}

bool IsLayerName(const QString& text)
{
    static const QRegularExpression Name(QStringLiteral("^[a-z]{1,32}$"));
    return Name.match(text).hasMatch();
}

// Absent, or a regular file small enough to read: anything else (a FIFO, a device, a
// directory) is neither read, which could wait for ever, nor replaced.
bool IsUsable(const QFileInfo& file)
{
    return !file.exists() || (file.isFile() && file.size() <= LargestSettingsFile);
}

// Accepts "LAT,LON" with at most three integer digits and fifteen decimals each and no spaces. For
// example, "35.68,139.76" passes, "35.68, 139.76" fails the pattern, and "10,139" fails the
// latitude range.
std::optional<std::pair<double, double>> PointOf(const QString& text)
{
    static const QRegularExpression Point(
        QStringLiteral("^(-?[0-9]{1,3}(?:\\.[0-9]{1,15})?),(-?[0-9]{1,3}(?:\\.[0-9]{1,15})?)$"));
    const QRegularExpressionMatch match = Point.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const double latitude = match.captured(1).toDouble();
    const double longitude = match.captured(2).toDouble();
    if (latitude < 20 || latitude > 46 || longitude < 122 || longitude > 154)
        return std::nullopt;
    return std::make_pair(latitude, longitude);
}

QString PointText(double latitude, double longitude)
{
    // The C locale's point, whatever the user's: the page reads the text back.
    return QString::number(latitude, 'f', 6) + u',' + QString::number(longitude, 'f', 6);
}

void StoreSetting(const QString& key, const QString& value)
{
    const QString path = SettingsFile();
    if (!IsUsable(QFileInfo(path)))
        throw TException(QStringLiteral("%1 is not a small regular file; the map setting is not stored").arg(path));
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(key, value);
    // Writes at once, so that status() reports a failed write before the function returns.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw TException(QStringLiteral("the map setting could not be stored in %1").arg(path));
}

QString StoredSetting(const QString& key)
{
    const QString path = SettingsFile();
    if (!IsUsable(QFileInfo(path)))
        return {};
    // A missing key gives an empty string.
    return QSettings(path, QSettings::IniFormat).value(key).toString();
}

} // namespace

QString StoredMapLayer()
{
    const QString layer = StoredSetting(LayerKey);
    return IsLayerName(layer) ? layer : QString();
}

void StoreMapLayer(const QString& layer)
{
    if (!IsLayerName(layer))
        throw TException(QStringLiteral("not a map layer name: %1").arg(layer.left(40)));
    StoreSetting(LayerKey, layer);
}

QString StoredMapPoint()
{
    const std::optional<std::pair<double, double>> point = PointOf(StoredSetting(PointKey));
    // Reformatting rounds to six decimals: "35.1234567,139.5" comes back as
    // "35.123457,139.500000".
    return point ? PointText(point->first, point->second) : QString();
}

void StoreMapPoint(double latitude, double longitude)
{
    const QString text = PointText(latitude, longitude);
    // Checking the formatted text applies the same pattern and ranges as reading; a point outside
    // them is dropped without an exception.
    if (PointOf(text))
        StoreSetting(PointKey, text);
}
