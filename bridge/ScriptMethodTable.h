#pragma once

#include "bridge/ScriptValue.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// A method that the page may call: its name, the kinds of its parameters in order,
// and how to call it with converted values (which throws when a value does not fit).
struct TScriptMethod {
    QString Name;
    std::vector<TScriptParamKind> Parameters;
    std::function<void(const std::vector<TScriptValue>&)> Invoke;
};

// The methods a receiver offers to the page, in the order in which they are looked up.
class TScriptMethodTable {
public:
    void Add(TScriptMethod iMethod) { FMethods.push_back(std::move(iMethod)); }

    // Adds a member function of iReceiver. Its parameters may be qint32, bool, float,
    // double and QString (also by const reference); a return value is dropped.
    template <typename Receiver, typename Result, typename... Params>
    void Add(const QString& iName, Receiver* iReceiver, Result (Receiver::*iMethod)(Params...))
    {
        Add(TScriptMethod{iName,
                          {TScriptParam<std::decay_t<Params>>::Kind...},
                          [iReceiver, iMethod](const std::vector<TScriptValue>& iValues) {
                              CallWith(iReceiver, iMethod, iValues, std::index_sequence_for<Params...>());
                          }});
    }

    // The first method whose name equals iName, ignoring the case of A to Z; or null.
    const TScriptMethod* Find(const QString& iName) const;

private:
    template <typename Receiver, typename Result, typename... Params, std::size_t... Index>
    static void CallWith(Receiver* iReceiver, Result (Receiver::*iMethod)(Params...),
                         const std::vector<TScriptValue>& iValues, std::index_sequence<Index...>)
    {
        // Converted one by one, in parameter order, before the call.
        std::tuple<std::decay_t<Params>...> arguments{TScriptParam<std::decay_t<Params>>::From(iValues.at(Index))...};
        (iReceiver->*iMethod)(std::get<Index>(arguments)...);
    }

    std::vector<TScriptMethod> FMethods;
};

// Implemented by an object whose methods the page may call through a script bridge.
class IScriptGateReceiver {
public:
    virtual ~IScriptGateReceiver() = default;
    // Read on the UI thread each time the page calls; the entries' invokers are called
    // there too.
    virtual const TScriptMethodTable& ScriptMethods() const = 0;
};
