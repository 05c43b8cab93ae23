/*
 * Helpers that let window tests wait and act without an event loop of their own. Waiting means
 * pumping events in slices of 20 ms until a flag turns true or a deadline passes. The question
 * answerer polls every 20 ms for a modal message box, and the paint counter filters every event of
 * the application.
 */
#include "WindowTesting.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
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
    // Only a QToolButton child is looked for; a widget of another type with that name gives false.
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
    // Events are pumped instead of blocking, because xclip reads the clipboard from this process,
    // which has to answer while it waits.
    while (xclip.state() != QProcess::NotRunning && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

TQuestionAnswerer::TQuestionAnswerer(const QString& button, const QString& screenshot)
    : FButton(button), FScreenshot(screenshot)
{
    auto* look = new QTimer(this);
    connect(look, &QTimer::timeout, this, &TQuestionAnswerer::Answer);
    look->start(20);
}

void TQuestionAnswerer::Answer()
{
    auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The property marks a box already handled, so the timer firing again while the box is still
    // open does nothing.
    if (!question || !question->isVisible() || question->property("answered").toBool())
        return;
    question->setProperty("answered", true);
    FQuestions << question->text();
    if (!FScreenshot.isEmpty()) {
        QTest::qWait(300); // painted
        const QString path = QCoreApplication::applicationDirPath() + u'/' + FScreenshot;
        question->grab().save(path);
        qInfo("screenshot: %s", qPrintable(path));
        // Cleared so that only the first question gets a screenshot.
        FScreenshot.clear();
    }
    // Without a button of that name the box is rejected instead.
    if (auto* button = question->findChild<QPushButton*>(FButton))
        button->click();
    else
        question->reject();
}

TPaintCount::TPaintCount(QWidget* widget) : QObject(widget), FWidget(widget)
{
    // The filter sits on the application so it also sees the children's paint events; the widget
    // is its parent, so the counter goes away with it.
    QCoreApplication::instance()->installEventFilter(this);
}

bool TPaintCount::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType()
        && (watched == FWidget || FWidget->isAncestorOf(static_cast<QWidget*>(watched))))
        ++FCount;
    // The event is never consumed, so painting goes on as usual.
    return false;
}

// Reads the whole log as one UTF-8 text, which is empty when the file cannot be opened.
QString ReadErrorLog(const QString& directory)
{
    QFile file(QDir(directory).filePath(QStringLiteral("HelperError.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
