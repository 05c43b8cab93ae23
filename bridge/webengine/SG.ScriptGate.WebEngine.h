#pragma once

#include "bridge/SG.ScriptGate.h"
#include "bridge/ScriptGateContract.h"

#include <QByteArray>
#include <QPointer>

#include <chrono>

class QWebEnginePage;
class QWebEngineView;
class TScriptGatePage;

// How long a host script may take in the page before its caller gets an error.
constexpr std::chrono::milliseconds DefaultScriptTimeout{5000};

// Registers the bridge's private scheme with the browser engine and the QtWebEngine
// gate factory with the platform services. Call once, before the application object
// exists; every bridge created afterwards on a QWebEngineView gets a gate.
void RegisterScriptGateWebEngine(const QByteArray& iScheme,
                                 std::chrono::milliseconds iScriptTimeout = DefaultScriptTimeout);

// The gate between a bridge and its QWebEngineView.
//
// Navigations: the gate needs the view's page to be a TScriptGatePage. If it is not,
// the gate gives the view a new one on the same profile (what the old page showed is
// gone), so a window that wants to keep its page creates the view with a
// TScriptGatePage. Claimed navigations are cancelled, the page stays as it was, and the
// call starts from the event loop, outside the engine's notification. A cancelled
// navigation of the main frame still emits loadStarted and loadFinished(false): code
// that watches those signals must not take them for a new page.
//
// Scripts run synchronously towards the caller: CallScript waits for the page in a
// nested event loop that leaves out user input, and gives up with an error after the
// script time-out; an answer that comes later is dropped. Once the application is told to
// exit, CallScript waits no more: it returns without result and without error.
class TScriptGateWebEngine : public TScriptGateBase {
public:
    TScriptGateWebEngine(TScriptGate& iScriptGate, std::chrono::milliseconds iScriptTimeout);
    ~TScriptGateWebEngine() override;

    void CallScript(const QString& iScript, const TScriptGateResultProc& iResultProc) override;
    // "eval(" + iScript + ")" through CallScript, unescaped.
    void Eval(const QString& iScript, const TScriptGateResultProc& iResultProc) override;

private:
    void DoBeforeNavigate(const QString& iURL, bool& ioCancel);
    QWebEnginePage* Page() const;

    TOpenScriptGate FScriptGate;
    QPointer<QWebEngineView> FWebBrowser;
    QPointer<TScriptGatePage> FPage;
    std::chrono::milliseconds FScriptTimeout;
};

class TScriptGateFactoryWebEngine : public TScriptGateFactory {
public:
    explicit TScriptGateFactoryWebEngine(std::chrono::milliseconds iScriptTimeout) : FScriptTimeout(iScriptTimeout) {}
    std::unique_ptr<IScriptGate> CreateScriptGate(TScriptGate& iScriptGate) override;

private:
    std::chrono::milliseconds FScriptTimeout;
};
