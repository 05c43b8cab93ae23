#include "bridge/webengine/SG.ScriptGate.WebEngine.h"

#include "bridge/CommaText.h"
#include "bridge/PlatformServices.h"
#include "bridge/webengine/ScriptGatePage.h"
#include "bridge/webengine/ScriptGateScheme.h"
#include "core/text/JavaScriptLiteral.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QVariantMap>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <optional>

namespace {

QString JavaScriptArrayLiteral(const QStringList& iItems)
{
    QStringList literals;
    literals.reserve(iItems.size());
    for (const QString& item : iItems)
        literals << JavaScriptStringLiteral(item);
    return u'[' + literals.join(u',') + u']';
}

// The page looks the name up as a global function and calls it with the arguments as
// strings; a name it does not define, or a call whose result nobody wants, runs the
// whole script as a global statement instead. Script errors come back as text.
QString PageScript(const QString& iScript, bool iWantResult)
{
    const TScriptCall call = SplitScriptCall(iScript);
    return QStringLiteral("(function(){var n=%1,a=%2,f=window[n];"
                          "if(typeof f!=='function'||a===null){"
                          "try{(0,eval)(%3);return{ran:true};}catch(e){return{error:String(e)};}}"
                          "var v;try{v=f.apply(window,a);}catch(e){return{failed:true};}"
                          "try{return{value:v==null?'':String(v)};}catch(e){return{value:''};}})()")
        .arg(JavaScriptStringLiteral(call.Name),
             iWantResult ? JavaScriptArrayLiteral(call.Arguments) : QStringLiteral("null"),
             JavaScriptStringLiteral(iScript));
}

// Runs the script and waits for its answer; throws when none comes in time. Gives nothing
// when the application ended the wait: it is on its way out, and a call cut short by that
// is no failure.
std::optional<QVariantMap> RunInPage(QWebEnginePage* iPage, const QString& iScript, std::chrono::milliseconds iTimeout)
{
    struct TPending {
        std::optional<QVariant> Answer;
        bool GaveUp = false;
        QEventLoop* Loop = nullptr;
    };
    // Shared with the callback, which may come after the wait gave up.
    auto pending = std::make_shared<TPending>();
    QEventLoop loop;
    pending->Loop = &loop;
    iPage->runJavaScript(iScript, [pending](const QVariant& iAnswer) {
        if (!pending->Loop)
            return;
        pending->Answer = iAnswer;
        pending->Loop->quit();
    });
    const auto giveUp = [pending] {
        pending->GaveUp = true;
        pending->Loop->quit();
    };
    QTimer::singleShot(iTimeout, &loop, giveUp);
    // An event posted while the handler of another posted event runs a loop like this one can
    // be left waiting until that handler returns, and the browser's own work, the answer with
    // it, comes as posted events: when a page call's handler calls the page while a call
    // waits, neither would be answered. The wait hands posted events on itself meanwhile.
    QTimer handOn;
    QObject::connect(&handOn, &QTimer::timeout, &loop, [] { QCoreApplication::sendPostedEvents(); });
    handOn.start(std::chrono::milliseconds(10));
    QObject::connect(iPage, &QObject::destroyed, &loop, giveUp);
    // Once the application was told to exit, this returns at once (or as soon as it is told).
    if (!pending->Answer)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    pending->Loop = nullptr;
    if (!pending->Answer && !pending->GaveUp)
        return std::nullopt;
    if (!pending->Answer)
        throw TException(QStringLiteral("The page did not answer the script within %1 ms.").arg(iTimeout.count()));
    if (pending->Answer->typeId() != QMetaType::QVariantMap)
        throw TException(QStringLiteral("The page gave no answer to the script."));
    return pending->Answer->toMap();
}

} // namespace

void RegisterScriptGateWebEngine(const QByteArray& iScheme, std::chrono::milliseconds iScriptTimeout)
{
    RegisterScriptGateUrlScheme(iScheme);
    TPlatformServices::Current().AddPlatformService<IScriptGateFactory>(
        std::make_shared<TScriptGateFactoryWebEngine>(iScriptTimeout));
}

TScriptGateWebEngine::TScriptGateWebEngine(TScriptGate& iScriptGate, std::chrono::milliseconds iScriptTimeout)
    : FScriptGate(iScriptGate)
    , FWebBrowser(qobject_cast<QWebEngineView*>(iScriptGate.WebBrowser()))
    , FScriptTimeout(iScriptTimeout)
{
    if (!FWebBrowser)
        return;
    FPage = qobject_cast<TScriptGatePage*>(FWebBrowser->page());
    if (!FPage) {
        FPage = new TScriptGatePage(FWebBrowser->page()->profile(), FWebBrowser);
        FWebBrowser->setPage(FPage);
    }
    InstallScriptGateSchemeHandler(FPage->profile(), iScriptGate.Scheme().toLatin1());
    FPage->SetBeforeNavigate([this](const QString& iURL, bool& ioCancel) { DoBeforeNavigate(iURL, ioCancel); });
}

TScriptGateWebEngine::~TScriptGateWebEngine()
{
    if (FPage)
        FPage->SetBeforeNavigate({});
}

namespace {

// Runs iStep on the bridge's thread once the engine's notification has returned: scripts
// cannot run inside it, and a failure must unwind through neither the browser engine nor
// Qt's event dispatch. A failure of iStep is reported as a failed page call.
void RunForPageLater(TScriptGate* iBridge, std::function<void()> iStep)
{
    QMetaObject::invokeMethod(
        iBridge,
        [iBridge, iStep = std::move(iStep)] {
            try {
                iStep();
            } catch (const std::exception& error) {
                TOpenScriptGate(*iBridge).ReportCallError(&error);
            }
        },
        Qt::QueuedConnection);
}

} // namespace

void TScriptGateWebEngine::DoBeforeNavigate(const QString& iURL, bool& ioCancel)
{
    TScriptGate* bridge = &FScriptGate.ScriptGate();
    bool claimed = false;
    try {
        claimed = FScriptGate.CheckScheme(iURL);
    } catch (const std::exception&) {
        // Not claimed; the bridge's error report hears of it.
        RunForPageLater(bridge, [error = std::current_exception()] { std::rethrow_exception(error); });
        return;
    }
    if (!claimed)
        return;
    ioCancel = true;
    RunForPageLater(bridge, [bridge, iURL] { TOpenScriptGate(*bridge).CallEvent(iURL); });
}

QWebEnginePage* TScriptGateWebEngine::Page() const
{
    if (!FWebBrowser)
        throw TException(QStringLiteral("The script gate has no browser to run the script in."));
    return FWebBrowser->page();
}

void TScriptGateWebEngine::CallScript(const QString& iScript, const TScriptGateResultProc& iResultProc)
{
    QWebEnginePage* page = Page();
    if (page->url().isEmpty()) {
        // Nothing was ever loaded: there is no document to run the script in.
        if (iResultProc)
            iResultProc(QString());
        return;
    }
    const std::optional<QVariantMap> ranAnswer = RunInPage(page, PageScript(iScript, bool(iResultProc)),
                                                           FScriptTimeout);
    if (!ranAnswer)
        return;
    const QVariantMap& answer = *ranAnswer;
    if (const auto error = answer.constFind(QStringLiteral("error")); error != answer.cend())
        throw TException(error->toString());
    const auto value = answer.constFind(QStringLiteral("value"));
    if (value == answer.cend())
        return;
    try {
        iResultProc(value->toString());
    } catch (const std::exception&) {
        // The gate's contract: a result callable that fails is called once more with an
        // empty text, and its failure goes no further.
        iResultProc(QString());
    }
}

void TScriptGateWebEngine::Eval(const QString& iScript, const TScriptGateResultProc& iResultProc)
{
    CallScript(QStringLiteral("eval(") + iScript + u')', iResultProc);
}

std::unique_ptr<IScriptGate> TScriptGateFactoryWebEngine::CreateScriptGate(TScriptGate& iScriptGate)
{
    return std::make_unique<TScriptGateWebEngine>(iScriptGate, FScriptTimeout);
}
