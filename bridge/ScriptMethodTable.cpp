#include "ScriptMethodTable.h"

namespace {

char16_t FoldedAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? char16_t(u - u'A' + u'a') : u;
}

bool SameNameIgnoringAsciiCase(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (FoldedAsciiLetter(a[i]) != FoldedAsciiLetter(b[i]))
            return false;
    return true;
}

} // namespace

const TScriptMethod* TScriptMethodTable::Find(const QString& iName) const
{
    for (const TScriptMethod& method : FMethods)
        if (SameNameIgnoringAsciiCase(method.Name, iName))
            return &method;
    return nullptr;
}
