#include "WindowTesting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

namespace {

void ProcessEventsUntil(const bool& done, int timeoutMilliseconds)
{
    QDeadlineTimer deadline(timeoutMilliseconds);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

TPageLoadWatch::TPageLoadWatch(QWebEngineView* view, const QUrl& url)
    : FConnection(QObject::connect(view, &QWebEngineView::loadFinished,
                                   [this, view, url](bool ok) { FLoaded = FLoaded || (ok && view->url() == url); }))
{
}

TPageLoadWatch::~TPageLoadWatch()
{
    QObject::disconnect(FConnection);
}

bool TPageLoadWatch::Wait(int timeoutMilliseconds)
{
    ProcessEventsUntil(FLoaded, timeoutMilliseconds);
    return FLoaded;
}

bool ClickButton(QWidget* window, const char* name)
{
    auto* button = window->findChild<QToolButton*>(QLatin1String(name));
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

QString ReadErrorLog(const QString& directory)
{
    QFile file(QDir(directory).filePath(QStringLiteral("HelperError.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
