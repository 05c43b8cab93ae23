#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWebEngineView;
class QEvent;
class QWidget;

// Helpers the window tests share.

// Watches a view from before a navigation starts until the page at that address has loaded.
class TPageLoadWatch {
public:
    TPageLoadWatch(QWebEngineView* view, const QUrl& url);
    ~TPageLoadWatch();
    TPageLoadWatch(const TPageLoadWatch&) = delete;
    TPageLoadWatch& operator=(const TPageLoadWatch&) = delete;

    // False when the page has not loaded within the time.
    bool Wait(int timeoutMilliseconds = 20000);

private:
    bool FLoaded = false;
    QMetaObject::Connection FConnection;
};

// Clicks the tool button of that object name inside the window, as the user would.
bool ClickButton(QWidget* window, const char* name);

// The error log in that directory, or "" when there is none.
QString ReadErrorLog(const QString& directory);

// What another program reads from the clipboard; the window keeps serving it meanwhile.
QString ClipboardOfTheDesktop();

// While it lives, answers each question box the window shows (the one コピー asks before it
// copies an incomplete line) with the button of that object name ("CopyAnyway", "DoNotCopy"),
// and keeps the questions' texts. A screenshot of the first question goes to that file of the
// test's folder when one is named.
class TQuestionAnswerer : public QObject {
public:
    explicit TQuestionAnswerer(const QString& button, const QString& screenshot = QString());
    QStringList Questions() const { return FQuestions; }

private:
    void Answer();
    QString FButton;
    QString FScreenshot;
    QStringList FQuestions;
};

// Counts the paint events of a widget and its children while it lives.
class TPaintCount : public QObject {
public:
    explicit TPaintCount(QWidget* widget);
    int Count() const { return FCount; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* FWidget;
    int FCount = 0;
};
