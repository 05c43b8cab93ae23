#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

class TScriptMethodTable;

// What a call can fail to find before it reaches a method.
enum class TInboundCallFailure { TargetTypeNotFound, MethodNotFound, ParameterCountMismatch, ArgumentNotConverted };

// What the inbound calls need of their bridge. The claim test, the scheme and the reports
// are used by the worker; the notifications come on the UI thread.
class IInboundCallHost {
public:
    virtual bool ClaimsInboundUrl(const QString& iURL) = 0;
    virtual qsizetype InboundSchemeLength() const = 0;
    // iDetail: the receiver's class name, the method name the call asked for, or for an
    // argument that does not convert the method's name and the argument's text.
    virtual void ReportLookupFailure(TInboundCallFailure iFailure, const QString& iDetail) = 0;
    virtual void ReportInboundError(const std::exception& iError) = 0;
    virtual void BeforeInboundCall() = 0;
    virtual void AfterInboundCall() = 0;
    // Has DeliverNext called on the UI thread, once for each call.
    virtual void QueueInboundDelivery() = 0;

protected:
    ~IInboundCallHost() = default;
};

// The inbound calls of one bridge, made in the order in which the page made them: one
// worker takes the calls from one queue, decodes and parses each, hands its method call to
// the UI thread and waits until it has run there before it takes the next. A call whose
// method must wait for the page therefore holds back the calls after it, never overtakes
// them. The worker shares this object with the bridge; once the bridge closes it, the worker
// touches the bridge no more and the calls that have not reached the UI thread are dropped.
// Closing waits for the worker, which by then no longer waits for the UI thread, so it
// cannot dead-lock with it.
class TInboundCalls {
public:
    // Starts the worker; throws when it cannot be started.
    explicit TInboundCalls(IInboundCallHost& iBridge);
    ~TInboundCalls();
    TInboundCalls(const TInboundCalls&) = delete;
    TInboundCalls& operator=(const TInboundCalls&) = delete;

    // UI thread: queues a claimed navigation. iMethods may be null (the receiver offers none).
    void Start(const QString& iURL, std::shared_ptr<const TScriptMethodTable> iMethods, const QString& iClassName);
    // UI thread, when the bridge goes away.
    void Close();
    // UI thread: makes the call that the worker handed over.
    void DeliverNext();

private:
    struct TCall {
        QString URL;
        std::shared_ptr<const TScriptMethodTable> Methods;
        QString ClassName;
    };
    struct THandOver;

    void Work();
    void Dispatch(const TCall& iCall);
    void Report(TInboundCallFailure iFailure, const QString& iDetail);
    void CallOnUiThread(THandOver& ioCall);
    bool Closed();

    IInboundCallHost& FBridge;
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FClosed = false;
    // Claimed navigations in the page's order, not yet taken by the worker.
    std::deque<TCall> FQueue;
    // The call handed to the UI thread and not yet taken there. It travels here rather than
    // in the queued delivery, so that the hand-over is ordered by FLock alone.
    std::shared_ptr<THandOver> FPending;
    std::thread FWorker; // last: starts once everything above exists
};
