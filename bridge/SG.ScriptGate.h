#pragma once

#include "bridge/InboundCalls.h"
#include "bridge/ScriptGateContract.h"
#include "core/base/Exception.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

class TScriptMethodTable;

// The script bridge between the host and the page in its browser. Outbound, scripts
// go through the platform gate (registered as IScriptGateFactory in TPlatformServices);
// without one the bridge still works and claims nothing. Inbound, the gate hands over
// navigations that the bridge claims; each becomes a call of a method of the receiver
// (an IScriptGateReceiver) on the UI thread. The calls are made in the order in which the
// page made them, each after the one before has returned: the bridge's one worker decodes
// and parses them from one queue (TInboundCalls).
//
// Create, destroy and run scripts on the UI thread. The claim test and the events are
// also used by the worker and are locked; OnCheckUrl runs under that lock, so that its
// calls never overlap. Handlers that run on the worker (OnCheckUrl, OnCallError for lookup
// errors) must not wait for the UI thread, since closing the bridge waits for the worker.
// The receiver must outlive the bridge.
//
// The owner closes the bridge before destroying it (the destructor closes it too, first of
// all, for an owner that did not): the worker calls the bridge's own functions, and must have
// stopped before any part of the bridge is taken down. Final for the same reason: a derived
// class would be taken down before the bridge's destructor could close it.
class TScriptGate final : public QObject, private IInboundCallHost {
    Q_OBJECT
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

    // Turns the gate off (no navigation is claimed, no script runs any more), then closes the
    // inbound calls and waits for the worker: afterwards nothing runs on the bridge's behalf
    // besides what the UI thread itself calls. Scripts then behave as without a gate. UI
    // thread; again is harmless.
    void Close();

    void CallScript(const QString& iScript, const TScriptGateResultProc& iResultProc);
    // Without a gate there is nothing to evaluate in: fails with TScriptGateException.
    void Eval(const QString& iScript, const TScriptGateResultProc& iResultProc);

    QObject* WebBrowser() const { return FWebBrowser; }
    // Stored as written, without lower-casing.
    QString Scheme() const { return Locked(FScheme); }
    void SetScheme(const QString& iScheme) { SetLocked(FScheme, iScheme); }

    TCheckUrlEvent OnCheckUrl() const { return Locked(FOnCheckUrl); }
    void SetOnCheckUrl(TCheckUrlEvent iEvent) { SetLocked(FOnCheckUrl, std::move(iEvent)); }
    TNotifyEvent OnBeforeCalled() const { return Locked(FOnBeforeCalled); }
    void SetOnBeforeCalled(TNotifyEvent iEvent) { SetLocked(FOnBeforeCalled, std::move(iEvent)); }
    TNotifyEvent OnAfterCalled() const { return Locked(FOnAfterCalled); }
    void SetOnAfterCalled(TNotifyEvent iEvent) { SetLocked(FOnAfterCalled, std::move(iEvent)); }
    TCallErrorEvent OnCallError() const { return Locked(FOnCallError); }
    void SetOnCallError(TCallErrorEvent iEvent) { SetLocked(FOnCallError, std::move(iEvent)); }

protected:
    // True when URL begins with the scheme and ":" (letter case significant), or when
    // OnCheckUrl claims it. The event's answer for the last URL it was asked about is kept.
    bool CheckScheme(const QString& URL);
    // Starts the call that a claimed URL asks for and returns at once.
    void CallEvent(const QString& iURL);
    // Traces the error and hands it to OnCallError; never throws, not even when the handler does.
    void ReportCallError(const std::exception* E);

private:
    friend class TOpenScriptGate;

    // The fields under FLock are read and written whole, each under the lock.
    template <typename T>
    T Locked(const T& iField) const
    {
        std::lock_guard lock(FLock);
        return iField;
    }
    template <typename T, typename Value>
    void SetLocked(T& ioField, Value&& iValue)
    {
        std::lock_guard lock(FLock);
        ioField = std::forward<Value>(iValue);
    }

    bool ClaimsInboundUrl(const QString& iURL) override { return CheckScheme(iURL); }
    qsizetype InboundSchemeLength() const override { return Scheme().size(); }
    void ReportLookupFailure(TInboundCallFailure iFailure, const QString& iDetail) override;
    void ReportInboundError(const std::exception& iError) override { ReportCallError(&iError); }
    void BeforeInboundCall() override;
    void AfterInboundCall() override;
    void QueueInboundDelivery() override;

    // The receiver's methods as they are now, or null when it offers none.
    std::shared_ptr<const TScriptMethodTable> ReceiverMethods() const;
    // Queued by a worker, once for each call it hands to the UI thread.
    Q_INVOKABLE void DeliverInboundCall();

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
