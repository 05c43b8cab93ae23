#include "SG.ScriptGate.h"

#include "InboundCalls.h"
#include "PlatformServices.h"
#include "SG.ScriptGateLog.h"
#include "ScriptMethodTable.h"

namespace {

QString WithAsciiLowerCase(QString iText)
{
    for (QChar& c : iText)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() - u'A' + u'a');
    return iText;
}

} // namespace

TScriptGate::TScriptGate(QObject* iReceiver, QObject* iWebBrowser, const QString& iScheme)
    : FReceiver(iReceiver)
    , FWebBrowser(iWebBrowser)
    , FScheme(WithAsciiLowerCase(iScheme))
    , FInbound(std::make_shared<TInboundCalls>(*this))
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
    // The gate first, so that no navigation is claimed any more; then the workers.
    FGate.reset();
    FInbound->Close();
}

void TScriptGate::CallScript(const QString& iScript, const TScriptGateResultProc& iResultProc)
{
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

QString TScriptGate::Scheme() const
{
    std::lock_guard lock(FLock);
    return FScheme;
}

void TScriptGate::SetScheme(const QString& iScheme)
{
    std::lock_guard lock(FLock);
    FScheme = iScheme;
}

TScriptGate::TCheckUrlEvent TScriptGate::OnCheckUrl() const
{
    std::lock_guard lock(FLock);
    return FOnCheckUrl;
}

void TScriptGate::SetOnCheckUrl(TCheckUrlEvent iEvent)
{
    std::lock_guard lock(FLock);
    FOnCheckUrl = std::move(iEvent);
}

TScriptGate::TNotifyEvent TScriptGate::OnBeforeCalled() const
{
    std::lock_guard lock(FLock);
    return FOnBeforeCalled;
}

void TScriptGate::SetOnBeforeCalled(TNotifyEvent iEvent)
{
    std::lock_guard lock(FLock);
    FOnBeforeCalled = std::move(iEvent);
}

TScriptGate::TNotifyEvent TScriptGate::OnAfterCalled() const
{
    std::lock_guard lock(FLock);
    return FOnAfterCalled;
}

void TScriptGate::SetOnAfterCalled(TNotifyEvent iEvent)
{
    std::lock_guard lock(FLock);
    FOnAfterCalled = std::move(iEvent);
}

TScriptGate::TCallErrorEvent TScriptGate::OnCallError() const
{
    std::lock_guard lock(FLock);
    return FOnCallError;
}

void TScriptGate::SetOnCallError(TCallErrorEvent iEvent)
{
    std::lock_guard lock(FLock);
    FOnCallError = std::move(iEvent);
}

bool TScriptGate::CheckScheme(const QString& URL)
{
    std::lock_guard lock(FLock);
    bool Done = false;
    if (const auto cached = FURLs.constFind(URL); cached != FURLs.cend()) {
        Done = cached.value();
    } else if (const TCheckUrlEvent check = FOnCheckUrl) {
        check(this, URL, Done);
        FURLs.clear();
        FURLs.insert(URL, Done);
    }
    GateLog(QStringLiteral("TScriptGate.CheckScheme.URL = ") + URL);
    return URL.startsWith(FScheme + u':') || Done;
}

void TScriptGate::CallEvent(const QString& iURL)
{
    FInbound->Start(iURL, ReceiverMethods(), FReceiver ? QString::fromLatin1(FReceiver->metaObject()->className()) : QString());
}

void TScriptGate::ReportCallError(const std::exception* E)
{
    GateLog(E ? QStringLiteral("TScriptGate.Error: ") + MessageOf(*E) : QStringLiteral("TScriptGate.Error: nil error"));
    if (const TCallErrorEvent report = OnCallError())
        report(this, E);
}

std::shared_ptr<const TScriptMethodTable> TScriptGate::ReceiverMethods() const
{
    const auto* receiver = dynamic_cast<const IScriptGateReceiver*>(FReceiver);
    return receiver ? std::make_shared<const TScriptMethodTable>(receiver->ScriptMethods()) : nullptr;
}
