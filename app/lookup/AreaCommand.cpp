#include "AreaCode.h"
#include "Console.h"
#include "Subcommands.h"

namespace {

QString AnswerLine(TAreaCode& resolver, const QString& address)
{
    // Every line is answered on its own: a blank one names no area rather than
    // repeating the area of the line before, as the resolver would keep it.
    if (IsBlankText(address))
        return QStringLiteral("\t\t\t");
    resolver.setAddress(address);
    return resolver.AreaName() + u'\t' + resolver.AreaCode() + u'\t' + resolver.PrefName() + u'\t'
        + resolver.CityName();
}

} // namespace

int RunArea(const QStringList& addresses)
{
    TAreaCode resolver;
    if (!addresses.isEmpty()) {
        for (const QString& address : addresses)
            WriteOutputLine(AnswerLine(resolver, address));
        return 0;
    }
    QString address;
    while (ReadInputLine(address))
        WriteOutputLine(AnswerLine(resolver, address));
    return 0;
}
