/*
 * Registers a tracing gate factory in main, before the application exists, so every TScriptGate
 * built in these slots gets its gate from that factory. The gate and the factory write into the
 * global Trace, which init empties before each slot. From it the slots check when the gate is
 * created and destroyed, which scripts reach it, and what a failing factory does to the bridge's
 * constructor.
 */
#include "bridge/PlatformServices.h"
#include "bridge/SG.ScriptGate.h"

#include <QCoreApplication>
#include <QTest>

namespace {

struct TGateTrace {
    QStringList Lines;
    // Makes the factory throw instead of creating a gate.
    bool FailCreation = false;
};
TGateTrace Trace;

class TTraceGate : public TScriptGateBase {
public:
    explicit TTraceGate(TScriptGate& iScriptGate) : FScriptGate(iScriptGate)
    {
        Trace.Lines += QStringLiteral("created for ") + FScriptGate.Scheme();
    }
    ~TTraceGate() override { Trace.Lines += QStringLiteral("destroyed"); }
    void CallScript(const QString& iScript, const TScriptGateResultProc& iResultProc) override
    {
        Trace.Lines += QStringLiteral("CallScript ") + iScript + (iResultProc ? " with result" : " without result");
        if (iResultProc)
            iResultProc(QStringLiteral("answer"));
    }

private:
    // Read only in the constructor, to trace the scheme the bridge holds at that moment.
    TScriptGate& FScriptGate;
};

class TTraceGateFactory : public TScriptGateFactory {
public:
    std::unique_ptr<IScriptGate> CreateScriptGate(TScriptGate& iScriptGate) override
    {
        if (Trace.FailCreation)
            throw TException(QStringLiteral("no gate today"));
        return std::make_unique<TTraceGate>(iScriptGate);
    }
};

} // namespace

class TestScriptGateFactory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Trace is global, so without this reset one slot's lines would leak into the next.
    void init() { Trace = {}; }

    void bridgeOwnsTheGateOfTheRegisteredFactory()
    {
        {
            TScriptGate bridge(nullptr, nullptr, QStringLiteral("TarVek"));
            // The gate is created inside the bridge's constructor and already sees the lowered
            // scheme, so the scheme is stored before the factory is called.
            QCOMPARE(Trace.Lines, QStringList{"created for tarvek"});
        }
        // Leaving the scope destroys the bridge and, with it, the gate it owns.
        QCOMPARE(Trace.Lines, (QStringList{"created for tarvek", "destroyed"}));
    }

    void scriptsGoToTheGateUnchanged()
    {
        TScriptGate bridge(nullptr, nullptr, QStringLiteral("tarvek"));
        QStringList results;
        bridge.CallScript(QStringLiteral("getPosAfter()"), [&](const QString& iResult) { results += iResult; });
        bridge.CallScript(QStringLiteral("centerMarker()"), {});
        // Eval reaches the gate as one CallScript, with the script wrapped in eval("...") and its
        // double quotes escaped.
        bridge.Eval(QStringLiteral("f(\"x\")"), [&](const QString& iResult) { results += iResult; });
        QCOMPARE(
            Trace.Lines,
            (QStringList{"created for tarvek", "CallScript getPosAfter() with result",
                         "CallScript centerMarker() without result", "CallScript eval(\"f(\\\"x\\\")\") with result"}));
        QCOMPARE(results, (QStringList{"answer", "answer"}));
    }

    void failingFactoryFailsTheCreation()
    {
        Trace.FailCreation = true;
        try {
            // The factory's exception leaves the TScriptGate constructor, so no bridge is ever
            // built.
            TScriptGate bridge(nullptr, nullptr, QStringLiteral("tarvek"));
            QFAIL("created without a gate");
        } catch (const TException& error) {
            QCOMPARE(error.Message(), QStringLiteral("no gate today"));
        }
    }
};

int main(int argc, char** argv)
{
    // Registered before the application and every slot, so each bridge in the run finds the
    // factory.
    TPlatformServices::Current().AddPlatformService<IScriptGateFactory>(std::make_shared<TTraceGateFactory>());
    QCoreApplication application(argc, argv);
    TestScriptGateFactory test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_ScriptGateFactory.moc"
