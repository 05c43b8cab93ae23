#include "lookup/Subcommands.h"

#include "lookup/Console.h"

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
    {u"point", u"[--format line|csv|tsv|json] [--timeout SECONDS] [--retries N] LAT LON",
     u"Prints what the window shows for the point after 住所取得 and 情報取得, asked of GSI's "
     u"reverse geocoder and J-SHIS: by default its copy line. Exit 1 when a service failed "
     u"(the reason on standard error).",
     RunPoint},
    {u"points", u"[--format csv|tsv|json|line] [--timeout SECONDS] [--retries N] [FILE]",
     u"The same for every line LAT,LON[,LABEL] (or TAB-separated) of FILE or standard input, "
     u"one result line each, in order, with the reason of a failure in the last column. At most "
     u"one request a second to each service; time-outs and 5xx answers are tried again "
     u"(default 2 retries, 30 s each). Exit 1 when some point failed.",
     RunPoints},
};

} // namespace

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
