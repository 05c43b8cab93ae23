/*
 * Holds the table of subcommands: each entry has a name, an argument synopsis, an English summary
 * and a run function. All help text is built from that table. FindSubcommand looks a name up in
 * the table. HelpText joins the usage lines, one entry per table row, then the exit status, log,
 * encoding and profile sections. SubcommandHelpText gives the usage of one entry, and UsageError
 * writes the full help to standard error and returns 2. Texts are marked with QT_TRANSLATE_NOOP so
 * they are collected for translation, and they are translated only when printed, always in the
 * "sondrava-lookup" context.
 */
#include "lookup/commands/Subcommands.h"

#include "lookup/console/Console.h"

#include <QCoreApplication>

namespace {

// The order here is the order in help, and FindSubcommand returns the first entry whose name
// matches. Summaries stay untranslated source pointers, because the table is constexpr and
// translation needs the running application.
constexpr TSubcommand Subcommands[] = {
    {u"area", u"[ADDRESS...] | [--input-encoding utf-8|cp932]",
     QT_TRANSLATE_NOOP(
         "sondrava-lookup",
         "Prints AreaName<TAB>AreaCode<TAB>PrefName<TAB>CityName for each address; "
         "without addresses, for each line of standard input, UTF-8 or CP932 (see Input encodings in --help)."),
     RunArea},
    {u"mesh", u"LAT LON",
     QT_TRANSLATE_NOOP("sondrava-lookup",
                       "Prints the J-SHIS ground amplification factor of the point: empty outside the covered "
                       "area, \"error\" when the request failed (exit 1, the reason on standard error)."),
     RunMesh},
    {u"info", u"--address ADDRESS --lat LAT --lon LON",
     QT_TRANSLATE_NOOP("sondrava-lookup",
                       "Prints the line the window's copy button would copy after its information button. "
                       "Exit 1 when the J-SHIS request failed (the factor is then \"error\")."),
     RunInfo},
    {u"point", u"[--format line|csv|tsv|json] [--bom] [--timeout SECONDS] [--retries N] [PROFILE OPTIONS] LAT LON",
     QT_TRANSLATE_NOOP("sondrava-lookup",
                       "Prints what the window shows for the point after 住所取得 and 情報取得, asked of GSI's "
                       "reverse geocoder and J-SHIS: by default its copy line (with --profile: JSON). Exit 1 when a "
                       "service failed (the reason on standard error)."),
     RunPoint},
    {u"points",
     u"[--format csv|tsv|json|line] [--bom] [--input-encoding utf-8|cp932] [--timeout SECONDS] [--retries N] "
     u"[--give-up-after N] [PROFILE OPTIONS] [FILE]",
     QT_TRANSLATE_NOOP(
         "sondrava-lookup",
         "The same for every line LAT,LON[,LABEL] (or TAB-separated) of FILE or standard input, "
         "one result line each, in order, written as soon as its point is done (also while the input "
         "is still open), with the reason of a failure in the last column. Each service is asked at "
         "most once a second. A time-out, a 5xx or a 429 answer is tried again (default 2 retries, "
         "30 s each) after 1 s, 2 s, 4 s... (at most a minute); that growing wait carries over to the "
         "next point until the service answers again. A 429 or 503 with Retry-After makes the next request to that "
         "service wait at least as long as asked (at most 10 minutes). After a 403, or after N points "
         "in a row that a service failed (--give-up-after, default 5; 0: never), that service is not "
         "asked again in the run, and the later points name the reason. Exit 1 when some point failed. "
         "SIGINT or SIGTERM ends it after the line being written, with the lines written so far "
         "flushed (exit 130 or 143); a second one ends it at once."),
     RunPoints},
};

// The text in the user's language: English as written here, or its translation.
QString Translated(const char* text)
{
    // The context must match the one in QT_TRANSLATE_NOOP, or no translation is found. Without a
    // translation, Qt returns the text unchanged.
    return QCoreApplication::translate("sondrava-lookup", text);
}

} // namespace

// Compares the whole name, case-sensitively. An unknown name gives nullptr. The pointer refers to
// the static table, so it stays valid for the whole run.
const TSubcommand* FindSubcommand(QStringView name)
{
    for (const TSubcommand& subcommand : Subcommands) {
        if (subcommand.Name == name)
            return &subcommand;
    }
    return nullptr;
}

QString HelpText()
{
    QString text = Translated(
        QT_TRANSLATE_NOOP("sondrava-lookup",
                          "Usage: sondrava-lookup SUBCOMMAND [ARGUMENT...]\n"
                          "   or: sondrava-lookup SUBCOMMAND --help\n"
                          "   or: sondrava-lookup --help | --version\n"
                          "Answers what the Sondrava window shows for an address or a point, without a window.\n"
                          "\n"
                          "Subcommands:\n"));
    for (const TSubcommand& subcommand : Subcommands) {
        // Each entry becomes two lines: "  sondrava-lookup mesh LAT LON", then the translated
        // summary indented six spaces. All three values are filled in one arg call, so a "%1"
        // inside a summary is not substituted again.
        text += QStringLiteral("  sondrava-lookup %1 %2\n      %3\n")
                    .arg(subcommand.Name, subcommand.Arguments, Translated(subcommand.Summary));
    }
    // A blank line separates each section of the help from the next.
    text += u'\n';
    // The codes listed here must stay equal to those in ExitCodes.h: 0, 1, 2, and 128 plus the
    // signal (130, 143).
    text += Translated(
        QT_TRANSLATE_NOOP("sondrava-lookup",
                          "Exit status:\n"
                          "  0   every answer was given\n"
                          "  1   a service request failed (mesh, info, point; points: some point), or standard\n"
                          "      input or output failed; the reason is on standard error\n"
                          "  2   the command line was not understood\n"
                          "  130 points was stopped by SIGINT (143: SIGTERM) after its last whole line\n"));
    text += u'\n';
    text += Translated(
        QT_TRANSLATE_NOOP("sondrava-lookup",
                          "Failed service requests are also appended to HelperError.log in the current directory,\n"
                          "one entry per request however often it was tried: J-SHIS's under GetMeshInfo, the\n"
                          "reverse geocoder's under ReverseGeocoder. Text from a service or a proxy (status lines,\n"
                          "error texts) is shown on standard error, in the error column and in the log with every\n"
                          "control, line-separator and format character escaped (\\xNN, \\uNNNN) and cut at 1024\n"
                          "characters.\n"));
    text += u'\n';
    text += Translated(
        QT_TRANSLATE_NOOP("sondrava-lookup",
                          "Input encodings of area and points:\n"
                          "  Lines are read one by one as they come: a line of valid UTF-8 is UTF-8 (a byte order\n"
                          "  mark before the first line is dropped), any other line is CP932 (Shift_JIS as\n"
                          "  Japanese Windows and its spreadsheets save it) when it is valid CP932; a line that is\n"
                          "  neither is answered as an error naming its number. --input-encoding utf-8 or cp932\n"
                          "  reads every line in that encoding only.\n"
                          "Output for spreadsheets (point and points):\n"
                          "  --bom                 writes a UTF-8 byte order mark first, by which a spreadsheet\n"
                          "                        (Excel) knows the CSV is UTF-8 instead of reading it as CP932.\n"));
    text += u'\n';
    text += Translated(QT_TRANSLATE_NOOP(
        "sondrava-lookup",
        "Profile options of point and points:\n"
        "  --profile             adds, before the error column, the site's seismic profile from\n"
        "                        J-SHIS: メッシュコード (the 250 m mesh, JIS X 0410, computed\n"
        "                        locally); from the shallow-structure model 表層地盤増幅率 (ARV),\n"
        "                        AVS30 (m/s), 微地形区分コード and 微地形区分 (landform code and\n"
        "                        name); from the hazard model 30年震度5弱以上確率,\n"
        "                        30年震度5強以上確率, 30年震度6弱以上確率 and 30年震度6強以上確率\n"
        "                        (probabilities of JMA intensity 5-lower, 5-upper, 6-lower and\n"
        "                        6-upper or more within 30 years), as J-SHIS writes them. The copy\n"
        "                        line has no room for them: --format line is refused with --profile.\n"
        "  --ground-model MODEL  shallow-structure model (default V4: the 250 m mesh data of the\n"
        "                        2020 national seismic hazard maps)\n"
        "  --hazard-model MODEL  hazard model as YEAR/CASE/EARTHQUAKES (default Y2020/AVR/TTL_MTTL:\n"
        "                        the 2020 map, average case, all earthquakes)\n"
        "  --no-cache            neither reads nor writes the disk cache\n"
        "The 地盤増幅率 column stays the window's (model V3, asked per point). For the profile,\n"
        "J-SHIS is asked once per 250 m mesh and model in a run, and not at all for a point\n"
        "outside its area; all its requests share one budget and the rules above (each of a\n"
        "point's up to three questions counts toward --give-up-after). No data for a mesh\n"
        "(e.g. at sea) leaves its columns empty without error. A value that fails its check\n"
        "(numbers above 0, probabilities from 0 to 1, a landform name without control\n"
        "characters) is left empty with the reason in the error column. Answers are kept for\n"
        "30 days in $XDG_CACHE_HOME/Sondrava/jshis (~/.cache/Sondrava/jshis), at most 128 MiB:\n"
        "a second run over the same sites asks J-SHIS nothing for the profile. Failures are\n"
        "never kept.\n"
        "Where the values are shown or published, credit them with the models used, by default:\n"
        "  出典：防災科研 J-SHIS（表層地盤 V4、確率論的地震動予測地図 Y2020/AVR/TTL_MTTL）\n"));
    return text;
}

QString SubcommandHelpText(const TSubcommand& subcommand)
{
    // The translated template holds all three places, so a translation can reorder them. The
    // summary is translated separately, as its own entry.
    return Translated(QT_TRANSLATE_NOOP("sondrava-lookup",
                                        "Usage: sondrava-lookup %1 %2\n%3\n\n"
                                        "Exit status and the error log: sondrava-lookup --help\n"))
        .arg(subcommand.Name, subcommand.Arguments, Translated(subcommand.Summary));
}

int UsageError()
{
    // A usage error prints the full help, not the one subcommand's, and returns UsageExitCode (2).
    WriteErrorText(HelpText());
    return UsageExitCode;
}
