/*
 * Reads the two arguments as a float latitude and longitude and prints what GetMeshInfo gives for
 * that point with version 3; a wrong argument count prints the help.
 */
#include "lookup/Console.h"
#include "core/MeshInfo.h"
#include "core/NumberText.h"
#include "lookup/Subcommands.h"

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
    WriteOutputLine(GetMeshInfo(latitude, longitude, 3));
    return 0;
}
