#include "app/SondravaApplication.h"

#include "core/Exception.h"

#include <QMessageBox>

TSondravaApplication::TSondravaApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Sondrava"));
    setApplicationVersion(QStringLiteral(SONDRAVA_VERSION));
}

bool TSondravaApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        const QString message = MessageOf(error);
        Q_EMIT failureShown(message);
        QMessageBox::critical(activeWindow(), applicationName(), message);
        return false;
    }
}
