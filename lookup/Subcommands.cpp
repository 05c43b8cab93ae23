/*
 * Holds the table of subcommands, each with its name, argument synopsis, summary and handler, and
 * builds the help texts from it. FindSubcommand looks a name up in that table. HelpText lists
 * every entry in table order, followed by the exit codes and the error log, and SubcommandHelpText
 * gives the usage of one entry. UsageError writes the full help to standard error and returns the
 * usage exit code, so a handler can return its result directly.
 */
#include "lookup/Subcommands.h"

#include "lookup/Console.h"

namespace {

// The order here is the order of the help text, and FindSubcommand takes the first entry whose
// name matches.
constexpr TSubcommand Subcommands[] = {
    {u"area", u"[ADDRESS...]",
     u"Prints AreaName<TAB>AreaCode<TAB>PrefName<TAB>CityName for each address; "
     u"without addresses, for each line of standard input.",
     RunArea},
    {u"mesh", u"LAT LON",
     u"Prints the J-SHIS ground amplification factor of the point: empty outside the covered "
     u"area, \"error\" when the request failed (exit 1, the reason on standard error).",
     RunMesh},
    {u"info", u"--address ADDRESS --lat LAT --lon LON",
     u"Prints the line the window's copy button would copy after its information button. "
     u"Exit 1 when the J-SHIS request failed (the factor is then \"error\").",
     RunInfo},
    {u"point", u"[--format line|csv|tsv|json] [--timeout SECONDS] [--retries N] LAT LON",
     u"Prints what the window shows for the point after 住所取得 and 情報取得, asked of GSI's "
     u"reverse geocoder and J-SHIS: by default its copy line. Exit 1 when a service failed "
     u"(the reason on standard error).",
     RunPoint},
    {u"points", u"[--format csv|tsv|json|line] [--timeout SECONDS] [--retries N] [--give-up-after N] [FILE]",
     u"The same for every line LAT,LON[,LABEL] (or TAB-separated) of FILE or standard input, "
     u"one result line each, in order, written as soon as its point is done (also while the input "
     u"is still open), with the reason of a failure in the last column. Each service is asked at "
     u"most once a second. A time-out, a 5xx or a 429 answer is tried again (default 2 retries, "
     u"30 s each) after 1 s, 2 s, 4 s... (at most a minute); that growing wait carries over to the "
     u"next point until the service answers again. A 429 or 503 with Retry-After makes the next request to that "
     u"service wait at least as long as asked (at most 10 minutes). After a 403, or after N points "
     u"in a row that a service failed (--give-up-after, default 5; 0: never), that service is not "
     u"asked again in the run, and the later points name the reason. Exit 1 when some point failed.",
     RunPoints},
};

} // namespace

const TSubcommand* FindSubcommand(QStringView name)
{
    for (const TSubcommand& subcommand : Subcommands) {
        // The comparison is exact and case-sensitive: "Mesh" finds nothing and gives nullptr.
        if (subcommand.Name == name)
            return &subcommand;
    }
    return nullptr;
}

QString HelpText()
{
    // The usage lines name the program as sondrava-lookup, whatever name it was started under.
    QString text = QStringLiteral(
        "Usage: sondrava-lookup SUBCOMMAND [ARGUMENT...]\n"
        "   or: sondrava-lookup SUBCOMMAND --help\n"
        "   or: sondrava-lookup --help | --version\n"
        "Answers what the Sondrava window shows for an address or a point, without a window.\n"
        "\n"
        "Subcommands:\n");
    for (const TSubcommand& subcommand : Subcommands) {
        // Each entry takes two lines: the usage after two spaces, then the summary indented by six
        // and not wrapped. The arg call with several arguments fills %1 to %3 in one pass, so a
        // percent sign in a summary is not taken as a placeholder.
        text += QStringLiteral("  sondrava-lookup %1 %2\n      %3\n")
                    .arg(subcommand.Name, subcommand.Arguments, subcommand.Summary);
    }
    text += QStringLiteral("\n"
                           "Exit status:\n"
                           "  0   every answer was given\n"
                           "  1   a service request failed (mesh, info, point; points: some point), or standard\n"
                           "      input or output failed; the reason is on standard error\n"
                           "  2   the command line was not understood\n"
                           "\n"
                           "Failed service requests are also appended to HelperError.log in the current directory,\n"
                           "one entry per request however often it was tried: J-SHIS's under GetMeshInfo, the\n"
                           "reverse geocoder's under ReverseGeocoder. Text from a service or a proxy (status lines,\n"
                           "error texts) is shown on standard error, in the error column and in the log with every\n"
                           "control, line-separator and format character escaped (\\xNN, \\uNNNN) and cut at 1024\n"
                           "characters.\n");
    return text;
}

QString SubcommandHelpText(const TSubcommand& subcommand)
{
    // Points to the general help for the exit codes and the log instead of repeating them.
    return QStringLiteral("Usage: sondrava-lookup %1 %2\n%3\n\n"
                          "Exit status and the error log: sondrava-lookup --help\n")
        .arg(subcommand.Name, subcommand.Arguments, subcommand.Summary);
}

int UsageError()
{
    // The full help goes to standard error, so standard output holds only answers.
    WriteErrorText(HelpText());
    return UsageExitCode;
}
