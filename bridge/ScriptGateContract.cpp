/*
 * Builds the eval wrapper that each TScriptGateBase gate shares.
 */
#include "bridge/ScriptGateContract.h"

void TScriptGateBase::Eval(const QString& iScript, const TScriptGateResultProc& iResultProc)
{
    QString script = QStringLiteral("eval(\"");
    bool inSingleQuotes = false;
    for (const QChar c : iScript) {
        // Example: a"b'c"d' becomes eval("a\"b'c"d'"), because only the first double quote lies
        // outside single quotes.
        if (c == u'"' && !inSingleQuotes)
            script += u'\\';
        else if (c == u'\'')
            inSingleQuotes = !inSingleQuotes;
        script += c;
    }
    script += QStringLiteral("\")");
    CallScript(script, iResultProc);
}
