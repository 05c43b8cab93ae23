#include "core/area/AreaCode.h"
#include "core/text/BlankText.h"
#include "lookup/commands/Subcommands.h"
#include "lookup/console/Console.h"

namespace {

const QString NoArea = QStringLiteral("\t\t\t");

QString AnswerLine(TAreaCode& resolver, const QString& address)
{
    // Every line is answered on its own: a blank one names no area rather than
    // repeating the area of the line before, as the resolver would keep it.
    if (IsBlankText(address))
        return NoArea;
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
        return SuccessExitCode;
    }
    QString address;
    qint64 lineNumber = 0;
    for (TInputLine read; (read = ReadInputLine(address)) != TInputLine::End;) {
        ++lineNumber;
        if (read == TInputLine::Line) {
            WriteOutputLine(AnswerLine(resolver, address));
            continue;
        }
        // Still one answer per line, so that answers and addresses stay paired.
        WriteErrorText(
            QStringLiteral("sondrava-lookup area: line %1 is longer than %2 bytes; answered with empty fields\n")
                .arg(lineNumber)
                .arg(MaxInputLineSize));
        WriteOutputLine(NoArea);
    }
    return SuccessExitCode;
}
