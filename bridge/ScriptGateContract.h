#pragma once

#include <QString>

#include <functional>
#include <memory>

class TScriptGate;

// The result of a script as text; an empty callable when no result is wanted.
using TScriptGateResultProc = std::function<void(const QString&)>;

// What a platform gate does for its bridge: run host scripts in the browser's page.
class IScriptGate {
public:
    static constexpr char IID[] = "{281AF02F-9D97-4E6A-9B50-C38252163AE5}";
    virtual ~IScriptGate() = default;
    virtual void CallScript(const QString& iScript, const TScriptGateResultProc& iResultProc) = 0;
    virtual void Eval(const QString& iScript, const TScriptGateResultProc& iResultProc) = 0;
};

// Makes the platform's gate for a bridge; registered once in TPlatformServices.
class IScriptGateFactory {
public:
    static constexpr char IID[] = "{1F5CE7A1-C5B4-4C15-AE52-0D6D2C06AB58}";
    virtual ~IScriptGateFactory() = default;
    // The bridge holds the only reference to the gate; the gate's reference back to the
    // bridge does not own it.
    virtual std::unique_ptr<IScriptGate> CreateScriptGate(TScriptGate& iScriptGate) = 0;
};

// Base of every gate.
class TScriptGateBase : public IScriptGate {
public:
    // Wraps the script in eval("..."), escaping the double quotes that stand outside
    // single-quoted stretches, and runs that through CallScript.
    void Eval(const QString& iScript, const TScriptGateResultProc& iResultProc) override;
};

// Base of every gate factory.
class TScriptGateFactory : public IScriptGateFactory {};
