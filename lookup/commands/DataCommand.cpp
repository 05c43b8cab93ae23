/*
 * Runs the data subcommand on the offline store. The arguments may hold an optional --data-dir
 * FOLDER anywhere, then exactly one action: import FILE..., list, remove with two arguments, or
 * check. The action runs against the folder that OfflineStoreFolder derives from the option, which
 * may be empty. Import draws progress through TImportProgressLine and clears it before the summary
 * is printed. A std::exception other than TConsoleError becomes one line on standard error and
 * exit code 1. An unknown action, or a wrong count of arguments, falls through to the usage text.
 */
#include "core/base/Exception.h"
#include "core/offline/OfflineStore.h"
#include "core/offline/StoreImport.h"
#include "core/offline/StoreListing.h"
#include "lookup/commands/Subcommands.h"
#include "lookup/console/Console.h"
#include "lookup/console/ProgressLine.h"

#include <QCoreApplication>

namespace {

// For a person at a terminal, over the line before: "12.3 of 30.5 MiB, 2,400,000 rows,
// 180,000 rows/s, 0:14 left".
class TImportProgressLine {
public:
    // Called from the import callback with bytes read, total bytes and rows so far. When the line
    // is not shown, it returns before anything is computed or formatted.
    void Show(qint64 bytesDone, qint64 bytesTotal, qint64 rows)
    {
        if (!FLine.Shown())
            return;
        const double seconds = FLine.Seconds();
        // A total of 0 passes a fraction of 0 rather than dividing by zero. For example, 12.3 of
        // 30.5 MiB gives a fraction of about 0.403.
        const qint64 left = FLine.SecondsLeft(bytesTotal > 0 ? double(bytesDone) / double(bytesTotal) : 0);
        // Bytes become MiB with one decimal, so 12,897,484 bytes print as 12.3. Rows per second is
        // rows divided by elapsed seconds, or 0 before any time has passed. A left of 98 seconds
        // prints as 1:38, with the seconds padded to two digits.
        FLine.Show(QCoreApplication::translate("sondrava-lookup", "%1 of %2 MiB, %3 rows, %4 rows/s, %5:%6 left")
                       .arg(double(bytesDone) / 1048576, 0, 'f', 1)
                       .arg(double(bytesTotal) / 1048576, 0, 'f', 1)
                       .arg(rows)
                       .arg(seconds > 0 ? qint64(double(rows) / seconds) : 0)
                       .arg(left / 60)
                       .arg(left % 60, 2, 10, QLatin1Char('0')));
    }

    void Clear() { FLine.Clear(); }

private:
    TProgressLine FLine;
};

// The message names the action, for example "sondrava-lookup data import: ...", and the caller
// returns the failure code as its exit status.
int Fail(const QString& action, const QString& message)
{
    WriteErrorText(QStringLiteral("sondrava-lookup data %1: %2\n").arg(action, message));
    return FailureExitCode;
}

} // namespace

int RunData(const QStringList& arguments)
{
    QStringList rest = arguments;
    QString folderOption;
    // Only the first --data-dir is taken out of the arguments. The loop stops there, so the action
    // is always the first word that is not that pair.
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i] != u"--data-dir")
            continue;
        // A --data-dir with no value after it, or with an empty value, is a usage error.
        if (i + 1 >= rest.size() || rest[i + 1].isEmpty() || !folderOption.isEmpty())
            return UsageError();
        folderOption = rest[i + 1];
        // Removing the pair leaves the action and its arguments. For example, ["list",
        // "--data-dir", "/x"] becomes ["list"].
        rest.remove(i, 2);
        break;
    }
    if (rest.isEmpty())
        return UsageError();
    const QString action = rest.takeFirst();
    const QString folder = OfflineStoreFolder(folderOption);
    try {
        if (action == u"import") {
            if (rest.isEmpty())
                return UsageError();
            TImportProgressLine progress;
            const QStringList summary = ImportIntoStore(
                folder, rest, [&](qint64 done, qint64 total, qint64 rows) { progress.Show(done, total, rows); });
            // The progress line is cleared before the summary, so the first summary line does not
            // land on top of it.
            progress.Clear();
            for (const QString& line : summary)
                WriteOutputLine(line);
            WriteOutputLine(QStringLiteral("stored in %1").arg(OfflineStorePath(folder)));
            return SuccessExitCode;
        }
        if (action == u"list" && rest.isEmpty()) {
            const QStringList lines = ListStore(folder);
            // An empty listing is still an answer on standard output, naming the folder that was
            // looked in, and the exit code stays 0.
            if (lines.isEmpty())
                WriteOutputLine(QStringLiteral("no offline store in %1").arg(folder));
            for (const QString& line : lines)
                WriteOutputLine(line);
            return SuccessExitCode;
        }
        if (action == u"remove" && rest.size() == 2) {
            // The two remaining arguments are passed in the order given.
            RemoveFromStore(folder, rest[0], rest[1]);
            WriteOutputLine(QStringLiteral("removed %1 %2").arg(rest[0], rest[1]));
            return SuccessExitCode;
        }
        if (action == u"check" && rest.isEmpty()) {
            const QStringList problems = CheckStore(folder);
            for (const QString& problem : problems)
                WriteErrorText(QStringLiteral("sondrava-lookup data check: %1\n").arg(problem));
            // Each problem goes to standard error. If there is any problem, nothing is written to
            // standard output and the exit code is 1.
            if (!problems.isEmpty())
                return FailureExitCode;
            WriteOutputLine(QStringLiteral("%1: ok").arg(OfflineStorePath(folder)));
            return SuccessExitCode;
        }
    } catch (const TConsoleError&) {
        // Console errors are not reported as a data failure. They leave this function unchanged
        // for the caller to handle.
        throw;
    } catch (const std::exception& failure) {
        return Fail(action, MessageOf(failure));
    }
    return UsageError();
}
