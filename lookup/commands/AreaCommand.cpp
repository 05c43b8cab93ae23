#include "core/area/AreaCode.h"
#include "core/text/BlankText.h"
#include "core/text/InputLineText.h"
#include "lookup/commands/Subcommands.h"
#include "lookup/console/Console.h"

#include <QCoreApplication>

namespace {

const QString NoArea = QStringLiteral("\t\t\t");

// What TInputLineDecoder::Expected() says, listed for the translation of the message that
// names it: the decoder's own text stays English for the error column of points.
[[maybe_unused]] constexpr const char* ExpectedTexts[] = {
    QT_TRANSLATE_NOOP("sondrava-lookup", "UTF-8 or CP932 text"),
    QT_TRANSLATE_NOOP("sondrava-lookup", "UTF-8 text"),
    QT_TRANSLATE_NOOP("sondrava-lookup", "CP932 text"),
};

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

// Why a line of standard input gets empty fields, or nothing when it is answered.
QString AnswerLineOfInput(TAreaCode& resolver, TInputLineDecoder& decoder, TInputLine read, const QByteArray& bytes,
                          qint64 lineNumber, QString& refused)
{
    if (read == TInputLine::TooLong) {
        refused = QCoreApplication::translate("sondrava-lookup",
                                              "sondrava-lookup area: line %1 is longer than %2 bytes; "
                                              "answered with empty fields\n")
                      .arg(lineNumber)
                      .arg(MaxInputLineSize);
        return NoArea;
    }
    const std::optional<QString> address = decoder.Decode(bytes);
    if (!address) {
        refused = QCoreApplication::translate("sondrava-lookup",
                                              "sondrava-lookup area: line %1 is not %2; answered with "
                                              "empty fields\n")
                      .arg(lineNumber)
                      .arg(QCoreApplication::translate("sondrava-lookup", decoder.Expected().toUtf8().constData()));
        return NoArea;
    }
    return AnswerLine(resolver, *address);
}

} // namespace

int RunArea(const QStringList& arguments)
{
    QStringList addresses = arguments;
    TInputEncoding encoding = TInputEncoding::Detected;
    bool encodingGiven = false;
    if (!addresses.isEmpty() && addresses.first() == u"--input-encoding") {
        const std::optional<TInputEncoding> named = addresses.size() > 1 ? InputEncodingNamed(addresses[1])
                                                                         : std::nullopt;
        if (!named)
            return UsageError();
        encoding = *named;
        encodingGiven = true;
        addresses.remove(0, 2);
    }
    TAreaCode resolver;
    if (!addresses.isEmpty()) {
        // Addresses on the command line are text already: an encoding names none of them.
        if (encodingGiven)
            return UsageError();
        for (const QString& address : addresses)
            WriteOutputLine(AnswerLine(resolver, address));
        return SuccessExitCode;
    }
    TInputLineDecoder decoder(encoding);
    QByteArray bytes;
    qint64 lineNumber = 0;
    for (TInputLine read; (read = ReadInputLine(bytes)) != TInputLine::End;) {
        ++lineNumber;
        // Still one answer per line, so that answers and addresses stay paired.
        QString refused;
        const QString answer = AnswerLineOfInput(resolver, decoder, read, bytes, lineNumber, refused);
        if (!refused.isEmpty())
            WriteErrorText(refused);
        WriteOutputLine(answer);
    }
    return SuccessExitCode;
}
