#pragma once

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>

class TScriptGate;
class TScriptMethodTable;

// The inbound calls of one bridge: a worker thread per call, and the hand-over of the
// method call to the UI thread. Workers share this object with the bridge; once the
// bridge closes it, no worker touches the bridge again and calls that have not reached
// the UI thread are dropped. Closing waits for the workers, which by then no longer
// wait for the UI thread, so it cannot dead-lock with them.
struct TInboundCalls : std::enable_shared_from_this<TInboundCalls> {
    explicit TInboundCalls(TScriptGate& iBridge) : FBridge(iBridge) {}

    // UI thread. iMethods may be null (the receiver offers none).
    void Start(const QString& iURL, std::shared_ptr<const TScriptMethodTable> iMethods, const QString& iClassName);
    // UI thread, when the bridge goes away.
    void Close();

private:
    struct THandOver;

    void Run(const QString& iURL, const std::shared_ptr<const TScriptMethodTable>& iMethods, const QString& iClassName);
    void Dispatch(const QString& iURL, const std::shared_ptr<const TScriptMethodTable>& iMethods, const QString& iClassName);
    void Report(const std::exception& iError);
    void CallOnUiThread(THandOver& ioCall);
    bool Closed();

    TScriptGate& FBridge;
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FClosed = false;
    int FWorkers = 0;
};
