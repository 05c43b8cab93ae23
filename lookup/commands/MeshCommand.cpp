/*
 * Runs mesh LAT LON. Both texts must parse as float; otherwise the conversion message goes to
 * standard error with exit 2. The result from LookUpMeshInfo is always printed, even empty or
 * "error". A non-empty failure reason adds a line on standard error and exit 1.
 */
#include "core/text/NumberText.h"
#include "lookup/commands/MeshAnswer.h"
#include "lookup/commands/Subcommands.h"
#include "lookup/console/Console.h"

int RunMesh(const QStringList& arguments)
{
    if (arguments.size() != 2)
        return UsageError();
    float latitude = 0;
    float longitude = 0;
    try {
        latitude = TextToNumber<float>(arguments[0]);
        longitude = TextToNumber<float>(arguments[1]);
    } catch (const TConvertError& error) {
        WriteErrorText(QStringLiteral("sondrava-lookup mesh: ") + error.Message() + u'\n');
        return UsageExitCode;
    }
    const TMeshAnswer answer = LookUpMeshInfo(latitude, longitude);
    WriteOutputLine(answer.Result);
    if (answer.Failure.isEmpty())
        return SuccessExitCode;
    WriteErrorText(QStringLiteral("sondrava-lookup mesh: ") + answer.Failure + u'\n');
    return FailureExitCode;
}
