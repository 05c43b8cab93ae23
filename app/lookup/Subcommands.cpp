/*
 * Keeps the tool's subcommands in one fixed table that both the lookup by name and the usage text
 * walk, so a row added there is found and listed at once.
 */
#include "Subcommands.h"

#include "Console.h"

namespace {

constexpr TSubcommand Subcommands[] = {
    {u"area", u"[ADDRESS...]",
     u"Prints AreaName<TAB>AreaCode<TAB>PrefName<TAB>CityName for each address; "
     u"without addresses, for each line of standard input.",
     RunArea},
    {u"mesh", u"LAT LON",
     u"Prints the J-SHIS ground amplification factor of the point (empty outside the covered "
     u"area, \"error\" when the request fails; failures go to HelperError.log).",
     RunMesh},
    {u"info", u"--address ADDRESS --lat LAT --lon LON",
     u"Prints the line the window's copy button would copy after its information button.",
     RunInfo},
};

} // namespace

// Compares the name exactly, case included; the first row with that name wins, and an unknown name
// gives null, which main answers with the usage text.
const TSubcommand* FindSubcommand(QStringView name)
{
    for (const TSubcommand& subcommand : Subcommands) {
        if (subcommand.Name == name)
            return &subcommand;
    }
    return nullptr;
}

int UsageError()
{
    QString text = QStringLiteral("usage: sondrava-lookup SUBCOMMAND [ARGUMENT...]\n");
    for (const TSubcommand& subcommand : Subcommands) {
        text += QStringLiteral("  sondrava-lookup %1 %2\n      %3\n")
                    .arg(subcommand.Name, subcommand.Arguments, subcommand.Summary);
    }
    WriteErrorText(text);
    return UsageExitCode;
}
