#include "bridge/InboundCalls.h"

#include "bridge/InboundCallText.h"
#include "bridge/ScriptMethodTable.h"

#include <QScopeGuard>

#include <vector>

struct TInboundCalls::THandOver {
    TScriptMethod Method;
    std::vector<TScriptValue> Values;
    bool Done = false;
};

TInboundCalls::TInboundCalls(IInboundCallHost& iBridge) : FBridge(iBridge), FWorker(&TInboundCalls::Work, this)
{
}

TInboundCalls::~TInboundCalls()
{
    Close();
}

void TInboundCalls::Start(const QString& iURL, std::shared_ptr<const TScriptMethodTable> iMethods,
                          const QString& iClassName)
{
    std::lock_guard lock(FLock);
    if (FClosed)
        return;
    FQueue.push_back({iURL, std::move(iMethods), iClassName});
    FChanged.notify_all();
}

void TInboundCalls::Close()
{
    {
        std::lock_guard lock(FLock);
        FClosed = true;
        FQueue.clear();
        FChanged.notify_all();
    }
    if (FWorker.joinable())
        FWorker.join();
}

bool TInboundCalls::Closed()
{
    std::lock_guard lock(FLock);
    return FClosed;
}

void TInboundCalls::Work()
{
    for (;;) {
        TCall call;
        {
            std::unique_lock lock(FLock);
            FChanged.wait(lock, [this] { return FClosed || !FQueue.empty(); });
            if (FClosed)
                return;
            call = std::move(FQueue.front());
            FQueue.pop_front();
        }
        try {
            Dispatch(call);
        } catch (const std::exception&) {
            // A failure of a check or error handler on the worker has nobody to go to; the
            // calls after it still come.
        }
    }
}

void TInboundCalls::Dispatch(const TCall& iCall)
{
    // The bridge stays alive while the worker runs (closing waits for it), so the checks of
    // Closed() only keep a closing bridge from starting anything new.
    const QString url = PercentDecodeUrl(iCall.URL);
    if (Closed() || !FBridge.ClaimsInboundUrl(url))
        return;
    const std::optional<TInboundCallText> call = ParseInboundCall(url, FBridge.InboundSchemeLength());
    if (!call)
        return;
    if (!iCall.Methods) {
        Report(TInboundCallFailure::TargetTypeNotFound, iCall.ClassName);
        return;
    }
    const TScriptMethod* method = iCall.Methods->Find(call->Name);
    if (!method) {
        Report(TInboundCallFailure::MethodNotFound, call->Name);
        return;
    }
    if (size_t(call->Arguments.size()) != method->Parameters.size()) {
        Report(TInboundCallFailure::ParameterCountMismatch, call->Name);
        return;
    }
    auto handOver = std::make_shared<THandOver>();
    handOver->Method = *method;
    for (qsizetype i = 0; i < call->Arguments.size(); ++i) {
        std::optional<TScriptValue> value = ScriptValueFromText(CleanArgument(call->Arguments[i]),
                                                                method->Parameters[i]);
        // A call that cannot be made is reported, like one whose method is missing: dropped
        // without a word, the page's fault would show nowhere.
        if (!value) {
            Report(TInboundCallFailure::ArgumentNotConverted,
                   QStringLiteral("%1 argument %2: %3").arg(method->Name).arg(i + 1).arg(call->Arguments[i].left(40)));
            return;
        }
        handOver->Values.push_back(std::move(*value));
    }

    std::unique_lock lock(FLock);
    if (FClosed)
        return;
    FPending = handOver;
    FBridge.QueueInboundDelivery();
    FChanged.wait(lock, [&] { return handOver->Done || FClosed; });
}

void TInboundCalls::DeliverNext()
{
    std::shared_ptr<THandOver> call;
    {
        std::lock_guard lock(FLock);
        call = std::move(FPending);
    }
    if (call)
        CallOnUiThread(*call);
}

void TInboundCalls::Report(TInboundCallFailure iFailure, const QString& iDetail)
{
    if (!Closed())
        FBridge.ReportLookupFailure(iFailure, iDetail);
}

void TInboundCalls::CallOnUiThread(THandOver& ioCall)
{
    const auto done = qScopeGuard([&] {
        std::lock_guard lock(FLock);
        ioCall.Done = true;
        FChanged.notify_all();
    });
    // The method and the handlers may destroy the bridge: look again after each.
    if (Closed())
        return;
    try {
        FBridge.BeforeInboundCall();
        if (Closed())
            return;
        ioCall.Method.Invoke(ioCall.Values);
        if (Closed())
            return;
        FBridge.AfterInboundCall();
    } catch (const std::exception& error) {
        if (!Closed())
            FBridge.ReportInboundError(error);
    }
}
