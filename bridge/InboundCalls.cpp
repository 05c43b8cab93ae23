#include "bridge/InboundCalls.h"

#include "bridge/InboundCallText.h"
#include "bridge/ScriptMethodTable.h"

#include <QScopeGuard>

#include <thread>
#include <vector>

struct TInboundCalls::THandOver {
    TScriptMethod Method;
    std::vector<TScriptValue> Values;
    bool Done = false;
};

void TInboundCalls::Start(const QString& iURL, std::shared_ptr<const TScriptMethodTable> iMethods,
                          const QString& iClassName)
{
    {
        std::lock_guard lock(FLock);
        ++FWorkers;
    }
    try {
        std::thread(&TInboundCalls::Run, shared_from_this(), iURL, std::move(iMethods), iClassName).detach();
    } catch (...) {
        std::lock_guard lock(FLock);
        --FWorkers;
        FChanged.notify_all();
        throw;
    }
}

void TInboundCalls::Close()
{
    std::unique_lock lock(FLock);
    FClosed = true;
    FChanged.notify_all();
    FChanged.wait(lock, [this] { return FWorkers == 0; });
}

bool TInboundCalls::Closed()
{
    std::lock_guard lock(FLock);
    return FClosed;
}

void TInboundCalls::Run(const QString& iURL, const std::shared_ptr<const TScriptMethodTable>& iMethods,
                        const QString& iClassName)
{
    try {
        Dispatch(iURL, iMethods, iClassName);
    } catch (const std::exception&) {
        // A failure of a check or error handler on a worker has nobody to go to.
    }
    std::lock_guard lock(FLock);
    --FWorkers;
    FChanged.notify_all();
}

void TInboundCalls::Dispatch(const QString& iURL, const std::shared_ptr<const TScriptMethodTable>& iMethods,
                             const QString& iClassName)
{
    // The bridge stays alive while a worker runs (closing waits for them), so the
    // checks of Closed() only keep a closing bridge from starting anything new.
    const QString url = PercentDecodeUrl(iURL);
    if (Closed() || !FBridge.ClaimsInboundUrl(url))
        return;
    const std::optional<TInboundCallText> call = ParseInboundCall(url, FBridge.InboundSchemeLength());
    if (!call)
        return;
    if (!iMethods) {
        Report(TInboundCallFailure::TargetTypeNotFound, iClassName);
        return;
    }
    const TScriptMethod* method = iMethods->Find(call->Name);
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
        if (!value)
            return;
        handOver->Values.push_back(std::move(*value));
    }

    std::unique_lock lock(FLock);
    if (FClosed)
        return;
    FPending.push_back(handOver);
    FBridge.QueueInboundDelivery();
    FChanged.wait(lock, [&] { return handOver->Done || FClosed; });
}

void TInboundCalls::DeliverNext()
{
    std::shared_ptr<THandOver> call;
    {
        std::lock_guard lock(FLock);
        if (FPending.empty())
            return;
        call = std::move(FPending.front());
        FPending.pop_front();
    }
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
