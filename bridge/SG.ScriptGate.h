#pragma once

#include "Exception.h"
#include "ScriptGateContract.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class TScriptMethodTable;
struct TInboundCalls;

// The script bridge between the host and the page in its browser. Outbound, scripts
// go through the platform gate (registered as IScriptGateFactory in TPlatformServices);
// without one the bridge still works and claims nothing. Inbound, the gate hands over
// navigations that the bridge claims; each becomes a call of a method of the receiver
// (an IScriptGateReceiver) on the UI thread, made by a worker of its own.
//
// Create, destroy and run scripts on the UI thread. The claim test and the events are
// also used by the workers and are locked; handlers that run on a worker (OnCheckUrl,
// OnCallError for lookup errors) must not wait for the UI thread, since destroying the
// bridge waits for its workers. The receiver must outlive the bridge.
class TScriptGate : public QObject {
public:
    using TNotifyEvent = std::function<void(TScriptGate* Sender)>;
    // E may be null ("nil error"); it lives only until the handler returns.
    using TCallErrorEvent = std::function<void(TScriptGate* Sender, const std::exception* E)>;
    using TCheckUrlEvent = std::function<void(TScriptGate* Sender, const QString& iUrl, bool& ioDone)>;

    class TScriptGateException : public TException {
    public:
        using TException::TException;
    };
    class TScriptGateTargetTypeNotFound : public TScriptGateException {
    public:
        using TScriptGateException::TScriptGateException;
    };
    class TScriptGateMethodNotFound : public TScriptGateException {
    public:
        using TScriptGateException::TScriptGateException;
    };
    class TScriptGateParameterCountMismatch : public TScriptGateException {
    public:
        using TScriptGateException::TScriptGateException;
    };

    // iReceiver and iWebBrowser must be given; iScheme without colon, kept with its
    // letters A to Z lower-cased.
    TScriptGate(QObject* iReceiver, QObject* iWebBrowser, const QString& iScheme);
    ~TScriptGate() override;

    void CallScript(const QString& iScript, const TScriptGateResultProc& iResultProc);
    // Without a gate there is nothing to evaluate in: fails with TScriptGateException.
    void Eval(const QString& iScript, const TScriptGateResultProc& iResultProc);

    QObject* WebBrowser() const { return FWebBrowser; }
    // Stored as written, without lower-casing.
    QString Scheme() const;
    void SetScheme(const QString& iScheme);

    TCheckUrlEvent OnCheckUrl() const;
    void SetOnCheckUrl(TCheckUrlEvent iEvent);
    TNotifyEvent OnBeforeCalled() const;
    void SetOnBeforeCalled(TNotifyEvent iEvent);
    TNotifyEvent OnAfterCalled() const;
    void SetOnAfterCalled(TNotifyEvent iEvent);
    TCallErrorEvent OnCallError() const;
    void SetOnCallError(TCallErrorEvent iEvent);

protected:
    // True when URL begins with the scheme and ":" (letter case significant), or when
    // OnCheckUrl claims it. The event's answer for the last URL it was asked about is kept.
    bool CheckScheme(const QString& URL);
    // Starts the call that a claimed URL asks for and returns at once.
    void CallEvent(const QString& iURL);
    void ReportCallError(const std::exception* E);

private:
    friend class TOpenScriptGate;

    // The receiver's methods as they are now, or null when it offers none.
    std::shared_ptr<const TScriptMethodTable> ReceiverMethods() const;

    std::unique_ptr<IScriptGate> FGate;
    QObject* FReceiver;
    QObject* FWebBrowser;
    mutable std::recursive_mutex FLock; // the fields below; held while OnCheckUrl runs
    QString FScheme;
    QHash<QString, bool> FURLs;
    TNotifyEvent FOnBeforeCalled;
    TNotifyEvent FOnAfterCalled;
    TCallErrorEvent FOnCallError;
    TCheckUrlEvent FOnCheckUrl;
    std::shared_ptr<TInboundCalls> FInbound;
};

// A gate's (and a test's) way to its bridge's protected operations.
class TOpenScriptGate {
public:
    explicit TOpenScriptGate(TScriptGate& iScriptGate) : FScriptGate(iScriptGate) {}
    TScriptGate& ScriptGate() const { return FScriptGate; }
    bool CheckScheme(const QString& URL) const { return FScriptGate.CheckScheme(URL); }
    void CallEvent(const QString& iURL) const { FScriptGate.CallEvent(iURL); }
    void ReportCallError(const std::exception* E) const { FScriptGate.ReportCallError(E); }

private:
    TScriptGate& FScriptGate;
};
