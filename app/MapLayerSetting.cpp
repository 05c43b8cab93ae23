#include "app/MapLayerSetting.h"

#include "core/base/Exception.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString LayerKey = QStringLiteral("map/layer");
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

} // namespace

QString StoredMapLayer()
{
    const QString path = SettingsFile();
    if (!IsUsable(QFileInfo(path)))
        return {};
    const QString layer = QSettings(path, QSettings::IniFormat).value(LayerKey).toString();
    return IsLayerName(layer) ? layer : QString();
}

void StoreMapLayer(const QString& layer)
{
    if (!IsLayerName(layer))
        throw TException(QStringLiteral("not a map layer name: %1").arg(layer.left(40)));
    const QString path = SettingsFile();
    if (!IsUsable(QFileInfo(path)))
        throw TException(QStringLiteral("%1 is not a small regular file; the map layer is not stored").arg(path));
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(LayerKey, layer);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw TException(QStringLiteral("the map layer could not be stored in %1").arg(path));
}
