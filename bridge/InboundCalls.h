#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

class TScriptMethodTable;

// What a call can fail to find before it reaches a method.
enum class TInboundCallFailure { TargetTypeNotFound, MethodNotFound, ParameterCountMismatch };

// What the inbound calls need of their bridge. The claim test, the scheme and the reports
// are used by the workers; the notifications come on the UI thread.
class IInboundCallHost {
public:
    virtual bool ClaimsInboundUrl(const QString& iURL) = 0;
    virtual qsizetype InboundSchemeLength() const = 0;
    // iDetail: the receiver's class name or the method name the call asked for.
    virtual void ReportLookupFailure(TInboundCallFailure iFailure, const QString& iDetail) = 0;
    virtual void ReportInboundError(const std::exception& iError) = 0;
    virtual void BeforeInboundCall() = 0;
    virtual void AfterInboundCall() = 0;
    // Has DeliverNext called on the UI thread, once for each call.
    virtual void QueueInboundDelivery() = 0;

protected:
    ~IInboundCallHost() = default;
};

// The inbound calls of one bridge: a worker thread per call, and the hand-over of the
// method call to the UI thread. Workers share this object with the bridge; once the
// bridge closes it, no worker touches the bridge again and calls that have not reached
// the UI thread are dropped. Closing waits for the workers, which by then no longer
// wait for the UI thread, so it cannot dead-lock with them.
struct TInboundCalls : std::enable_shared_from_this<TInboundCalls> {
    explicit TInboundCalls(IInboundCallHost& iBridge) : FBridge(iBridge) {}

    // UI thread. iMethods may be null (the receiver offers none).
    void Start(const QString& iURL, std::shared_ptr<const TScriptMethodTable> iMethods, const QString& iClassName);
    // UI thread, when the bridge goes away.
    void Close();
    // UI thread: makes the oldest call handed over by a worker.
    void DeliverNext();

private:
    struct THandOver;

    void Run(const QString& iURL, const std::shared_ptr<const TScriptMethodTable>& iMethods, const QString& iClassName);
    void Dispatch(const QString& iURL, const std::shared_ptr<const TScriptMethodTable>& iMethods,
                  const QString& iClassName);
    void Report(TInboundCallFailure iFailure, const QString& iDetail);
    void CallOnUiThread(THandOver& ioCall);
    bool Closed();

    IInboundCallHost& FBridge;
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FClosed = false;
    int FWorkers = 0;
    // Calls handed to the UI thread and not yet taken. They travel here rather than in
    // the queued call, so that the hand-over is ordered by FLock alone.
    std::deque<std::shared_ptr<THandOver>> FPending;
};
