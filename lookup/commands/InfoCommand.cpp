/*
 * Runs info, which needs --address, --lat and --lon, each exactly once and in any order. It fills
 * column 1 of a TPointGrid the way the window's information button does and prints that grid's
 * copy line. The coordinates are stored as the given texts. FillPointInformation gets a callback
 * that asks J-SHIS through LookUpMeshInfo and keeps the failure reason. A TConvertError exits with
 * 2. A failed request still prints the line, then exits with 1.
 */
#include "core/point/PointInformation.h"
#include "core/text/NumberText.h"
#include "lookup/commands/MeshAnswer.h"
#include "lookup/commands/Subcommands.h"
#include "lookup/console/Console.h"

#include <optional>

namespace {

struct TInfoArguments {
    QString Address;
    QString Latitude;
    QString Longitude;
};

// Reads option and value pairs. An unknown option or a repeated one returns nullopt at once. The
// size check after the loop catches what the pairing misses: with 5 arguments the loop stops after
// two pairs, and 4 distinct arguments pass the loop but are not 6.
std::optional<TInfoArguments> ParseArguments(const QStringList& arguments)
{
    TInfoArguments parsed;
    bool seen[3] = {false, false, false};
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2) {
        const QString& option = arguments[i];
        const QString& value = arguments[i + 1];
        if (option == u"--address" && !seen[0]) {
            parsed.Address = value;
            seen[0] = true;
        } else if (option == u"--lat" && !seen[1]) {
            parsed.Latitude = value;
            seen[1] = true;
        } else if (option == u"--lon" && !seen[2]) {
            parsed.Longitude = value;
            seen[2] = true;
        } else {
            return std::nullopt;
        }
    }
    if (arguments.size() != 6)
        return std::nullopt;
    return parsed;
}

} // namespace

int RunInfo(const QStringList& arguments)
{
    const std::optional<TInfoArguments> parsed = ParseArguments(arguments);
    if (!parsed)
        return UsageError();
    // The coordinates stay the texts the caller gave, as the window's grid keeps the page's texts.
    TPointGrid grid;
    grid.SetCell(1, PointRow::Latitude, parsed->Latitude);
    grid.SetCell(1, PointRow::Longitude, parsed->Longitude);
    QString failure;
    // Like the window's command, an empty address asks nothing.
    if (!parsed->Address.isEmpty()) {
        TAreaCode areaCode;
        try {
            // The callback always returns the result, even "error", so the grid shows it. failure
            // holds the reason from the last call, and stays empty when that call succeeded.
            FillPointInformation(areaCode, parsed->Address, grid, [&failure](float latitude, float longitude) {
                const TMeshAnswer answer = LookUpMeshInfo(latitude, longitude);
                failure = answer.Failure;
                return std::optional<QString>(answer.Result);
            });
        } catch (const TConvertError& error) {
            // A TConvertError from filling the grid is treated as a command-line mistake, so it
            // gets the usage exit code.
            WriteErrorText(QStringLiteral("sondrava-lookup info: ") + error.Message() + u'\n');
            return UsageExitCode;
        }
    }
    // The copy line is printed before any failure is reported, so standard output gets a line even
    // when J-SHIS failed.
    WriteOutputLine(CopyLine(grid));
    if (failure.isEmpty())
        return SuccessExitCode;
    WriteErrorText(QStringLiteral("sondrava-lookup info: ") + failure + u'\n');
    return FailureExitCode;
}
