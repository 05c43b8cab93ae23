#include "WindowTesting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>
#include <QWidget>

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

QString ClipboardOfTheDesktop()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    if (!xclip.waitForStarted(5000))
        return QStringLiteral("<xclip did not start>");
    QDeadlineTimer deadline(10000);
    while (xclip.state() != QProcess::NotRunning && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

TPaintCount::TPaintCount(QWidget* widget) : QObject(widget), FWidget(widget)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool TPaintCount::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType()
        && (watched == FWidget || FWidget->isAncestorOf(static_cast<QWidget*>(watched))))
        ++FCount;
    return false;
}

QString ReadErrorLog(const QString& directory)
{
    QFile file(QDir(directory).filePath(QStringLiteral("HelperError.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
