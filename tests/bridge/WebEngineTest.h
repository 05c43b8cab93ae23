#pragma once

#include "PageScript.h"
#include "bridge/webengine/SG.ScriptGate.WebEngine.h"
#include "bridge/webengine/ScriptGatePage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>

// The test page of the bridge, from the test's resources.
inline QUrl TestPageUrl()
{
    return QUrl(QStringLiteral("qrc:/pages/bridge.html"));
}

// Waits in a real event loop until iDone() holds, and tells whether it came to hold.
// Unlike QTest's waits it never sleeps between events: the browser engine shares the
// event loop and needs many round trips to build a page.
inline bool WaitUntil(const std::function<bool()>& iDone, int iTimeoutMs = 20000)
{
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (iDone() || clock.elapsed() > iTimeoutMs)
            loop.quit();
    });
    poll.start(2);
    if (!iDone())
        loop.exec();
    return iDone();
}

// Loads the test page and waits for it.
inline bool LoadTestPage(QWebEngineView& ioView)
{
    QSignalSpy loaded(ioView.page(), &QWebEnginePage::loadFinished);
    ioView.setUrl(TestPageUrl());
    return WaitUntil([&] { return !loaded.isEmpty() && loaded.last().at(0).toBool(); });
}

// Test scripts wait this long for the page before they fail.
constexpr std::chrono::milliseconds TestScriptTimeout{3000};

// An application that, like the program's, takes a failure escaping an event handler
// and goes on; the test sees the messages.
class TTestApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            Failures += MessageOf(error);
            return true;
        }
    }

    QStringList Failures;
};

// The scheme and the gate factory must be registered before the application exists.
#define SONDRAVA_WEBENGINE_TEST_MAIN(TestClass)                                                                        \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        RegisterScriptGateWebEngine("tarvek", TestScriptTimeout);                                                      \
        TTestApplication application(argc, argv);                                                                      \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
