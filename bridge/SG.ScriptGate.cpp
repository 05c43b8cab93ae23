/*
 * Wires the bridge together. The constructor asks TPlatformServices for a gate factory and creates
 * the inbound worker. Outbound scripts pass to the gate. The IInboundCallHost overrides let the
 * worker claim URLs and report failures, and they hand each call back to the UI thread through a
 * queued DeliverInboundCall. Event handlers are copied out under FLock and called after it is
 * released.
 */
#include "bridge/SG.ScriptGate.h"

#include "bridge/PlatformServices.h"
#include "bridge/SG.ScriptGateLog.h"
#include "bridge/ScriptMethodTable.h"
#include "core/text/AsciiText.h"

#include <QMetaObject>

TScriptGate::TScriptGate(QObject* iReceiver, QObject* iWebBrowser, const QString& iScheme)
    : FReceiver(iReceiver)
    , FWebBrowser(iWebBrowser)
    , FScheme(WithAsciiLowerCase(iScheme))
    , FInbound(std::make_shared<TInboundCalls>(static_cast<IInboundCallHost&>(*this)))
{
    GateLog(QStringLiteral("TScriptGate.Create"));
    if (const auto factory = TPlatformServices::Current().SupportsPlatformService<IScriptGateFactory>()) {
        FGate = factory->CreateScriptGate(*this);
        GateLog(QStringLiteral("TScriptGate.Create.GATE_CREATED"));
    } else {
        GateLog(QStringLiteral("TScriptGate.Create.NOT_FOUND_GATE"));
    }
}

TScriptGate::~TScriptGate()
{
    Close();
}

void TScriptGate::Close()
{
    // The gate first, so that no navigation is claimed any more; then the worker.
    FGate.reset();
    FInbound->Close();
}

void TScriptGate::CallScript(const QString& iScript, const TScriptGateResultProc& iResultProc)
{
    // Without a gate the result callback still gets an empty text, so the caller is answered
    // either way.
    if (FGate)
        FGate->CallScript(iScript, iResultProc);
    else if (iResultProc)
        iResultProc(QString());
}

void TScriptGate::Eval(const QString& iScript, const TScriptGateResultProc& iResultProc)
{
    if (!FGate)
        throw TScriptGateException(QStringLiteral("No script gate: there is no page to evaluate the script in."));
    FGate->Eval(iScript, iResultProc);
}

bool TScriptGate::CheckScheme(const QString& URL)
{
    std::lock_guard lock(FLock);
    bool Done = false;
    // Only the most recent answer of the event is cached: a new URL clears the map before it is
    // inserted, so asking about A, then B, then A calls the event three times.
    if (const auto cached = FURLs.constFind(URL); cached != FURLs.cend()) {
        Done = cached.value();
    } else if (const TCheckUrlEvent check = FOnCheckUrl) {
        check(this, URL, Done);
        FURLs.clear();
        FURLs.insert(URL, Done);
    }
    GateLog(QStringLiteral("TScriptGate.CheckScheme.URL = ") + URL);
    // The comparison is case-sensitive: with the scheme "app", "app:x" matches, while "APP:x" is
    // claimed only through the event.
    return URL.startsWith(FScheme + u':') || Done;
}

void TScriptGate::CallEvent(const QString& iURL)
{
    // The method table and class name are read now, on the UI thread. The worker therefore uses
    // the receiver's methods as they were when the navigation arrived.
    FInbound->Start(iURL, ReceiverMethods(),
                    FReceiver ? QString::fromLatin1(FReceiver->metaObject()->className()) : QString());
}

void TScriptGate::DeliverInboundCall()
{
    // Held here: the call may destroy the bridge.
    const std::shared_ptr<TInboundCalls> inbound = FInbound;
    inbound->DeliverNext();
}

void TScriptGate::ReportLookupFailure(TInboundCallFailure iFailure, const QString& iDetail)
{
    switch (iFailure) {
    case TInboundCallFailure::TargetTypeNotFound: {
        const TScriptGateTargetTypeNotFound error(QStringLiteral("Target type not found:") + iDetail);
        // The error object lives only until the handler returns, as TCallErrorEvent states.
        return ReportCallError(&error);
    }
    case TInboundCallFailure::MethodNotFound: {
        const TScriptGateMethodNotFound error(QStringLiteral("Method not found: ") + iDetail);
        return ReportCallError(&error);
    }
    case TInboundCallFailure::ParameterCountMismatch: {
        const TScriptGateParameterCountMismatch error(QStringLiteral("Parameter count mismatch."));
        return ReportCallError(&error);
    }
    case TInboundCallFailure::ArgumentNotConverted: {
        const TScriptGateException error(QStringLiteral("Argument not converted: ") + iDetail);
        return ReportCallError(&error);
    }
    }
}

void TScriptGate::BeforeInboundCall()
{
    if (const TNotifyEvent before = OnBeforeCalled())
        before(this);
}

void TScriptGate::AfterInboundCall()
{
    if (const TNotifyEvent after = OnAfterCalled())
        after(this);
}

void TScriptGate::QueueInboundDelivery()
{
    // Queued rather than direct, because the worker calls this and DeliverInboundCall must run on
    // the thread of the bridge's event loop.
    QMetaObject::invokeMethod(this, "DeliverInboundCall", Qt::QueuedConnection);
}

void TScriptGate::ReportCallError(const std::exception* E)
{
    GateLog(E ? QStringLiteral("TScriptGate.Error: ") + MessageOf(*E) : QStringLiteral("TScriptGate.Error: nil error"));
    // The handler is a copy taken under the lock and called outside it, so it may set a new
    // handler.
    const TCallErrorEvent report = OnCallError();
    if (!report)
        return;
    try {
        report(this, E);
    } catch (const std::exception&) {
        // The report is where a page call's failure ends: a handler that fails in turn has
        // nowhere left to go, and must not unwind into the event loop that delivered the call.
    }
}

std::shared_ptr<const TScriptMethodTable> TScriptGate::ReceiverMethods() const
{
    // A receiver that does not implement IScriptGateReceiver gives null, which the worker reports
    // as TargetTypeNotFound.
    const auto* receiver = dynamic_cast<const IScriptGateReceiver*>(FReceiver);
    // The table is copied, so later changes to the receiver's table do not reach calls that are
    // already queued.
    return receiver ? std::make_shared<const TScriptMethodTable>(receiver->ScriptMethods()) : nullptr;
}
