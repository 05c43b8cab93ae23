/*
 * Looks up a receiver's script methods by name, and the first match wins.
 */
#include "bridge/ScriptMethodTable.h"

#include "core/text/AsciiText.h"

const TScriptMethod* TScriptMethodTable::Find(const QString& iName) const
{
    // This is a linear scan: a later entry whose name differs only in case is never found.
    for (const TScriptMethod& method : FMethods)
        if (SameIgnoringAsciiCase(method.Name, iName))
            return &method;
    return nullptr;
}
