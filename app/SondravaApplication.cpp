#include "app/SondravaApplication.h"

#include "app/AssistiveTechnology.h"
#include "app/MapBrowserProfile.h"
#include "app/QtTranslations.h"
#include "core/base/Exception.h"

#include <QIcon>
#include <QMessageBox>
#include <QWebEngineProfile>

namespace {

// Adds a switch to those the browser engine reads at its start (QTWEBENGINE_CHROMIUM_FLAGS,
// which outranks the command line's); a switch already there is not added twice.
void AddBrowserEngineSwitch(const QByteArray& engineSwitch)
{
    QByteArray switches = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (switches.split(' ').contains(engineSwitch))
        return;
    if (!switches.isEmpty())
        switches += ' ';
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", switches + engineSwitch);
}

} // namespace

TSondravaApplication::TSondravaApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Sondrava"));
    setApplicationVersion(QStringLiteral(SONDRAVA_VERSION));
    // The desktop entry's name, by which a desktop finds the entry and its icon for the window.
    setDesktopFileName(QStringLiteral("org.sondrava.Sondrava"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/org.sondrava.Sondrava.svg")));
    InstallQtTranslations(*this);
    // Before the browser engine starts with the map's profile, which reads its switches once.
    if (AssistiveTechnologyActive())
        AddBrowserEngineSwitch(QByteArrayLiteral("--force-renderer-accessibility"));
}

TSondravaApplication::~TSondravaApplication() = default;

QWebEngineProfile* TSondravaApplication::MapBrowserProfile()
{
    auto* application = qobject_cast<TSondravaApplication*>(QCoreApplication::instance());
    Q_ASSERT(application);
    if (!application->FMapBrowserProfile)
        application->FMapBrowserProfile = MakeMapBrowserProfile();
    return application->FMapBrowserProfile.get();
}

void TSondravaApplication::ShowFailure(const std::exception& error)
{
    const QString message = MessageOf(error);
    if (auto* application = qobject_cast<TSondravaApplication*>(QCoreApplication::instance()))
        Q_EMIT application->failureShown(message);
    QMessageBox::critical(activeWindow(), applicationName(), message);
}

bool TSondravaApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowFailure(error);
        return false;
    }
}
