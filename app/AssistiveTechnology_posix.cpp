#include "app/AssistiveTechnology.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QtGlobal>

namespace {

// AT-SPI's own switches on the session bus: set by the desktop when a screen reader or
// another assistive technology is turned on.
bool AtSpiEnabled()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Asked only when it runs: a question to a bus that is not there would start it.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")))
        return false;
    QDBusInterface status(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                          QStringLiteral("org.freedesktop.DBus.Properties"), bus);
    status.setTimeout(500);
    for (const char* property : {"IsEnabled", "ScreenReaderEnabled"}) {
        const QDBusReply<QDBusVariant> reply = status.call(QStringLiteral("Get"), QStringLiteral("org.a11y.Status"),
                                                           QString::fromLatin1(property));
        if (reply.isValid() && reply.value().variant().toBool())
            return true;
    }
    return false;
}

} // namespace

bool AssistiveTechnologyActive()
{
    // Qt's own switch that keeps its accessibility bridge on, whatever the bus says.
    if (qEnvironmentVariableIntValue("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") != 0)
        return true;
    return AtSpiEnabled();
}
