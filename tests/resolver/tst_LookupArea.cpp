/*
 * Runs the lookup executable as a child process with its area subcommand and compares its standard
 * output byte for byte with answer lines. Each answer line has four tab-separated fields (area
 * name, area code, prefecture, city), one line per input address, in input order. Every test
 * starts the process through Start, feeds addresses as arguments or on standard input, closes
 * standard input, waits up to 30 s and checks exit status, standard error, standard output and
 * exit code. The data tables cover plain lookups, line ends, over-long lines, standard output that
 * cannot be written, per-line input encodings, answers given line by line, and usage errors.
 */
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray Shinjuku = "東京都２３区\t350\t東京都\t新宿区\n";
const QByteArray Sapporo = "石狩地方中部\t101\t北海道\t札幌市\n";
const QByteArray Uku = "長崎県五島\t737\t長崎県\t佐世保市宇久町\n";
const QByteArray HinodeTown = "東京都多摩西部\t352\t東京都\t西多摩郡日の出町\n";
const QByteArray Miyake = "三宅島\t357\t東京都\t三宅村\n";
// The answer for anything that resolves to nothing is four empty fields, so the output keeps one
// line per input line.
const QByteArray NoArea = "\t\t\t\n";
// 64 × 1024 = 65536 bytes, the limit named in the too-long message.
constexpr qsizetype LineLimit = 64 * 1024;

} // namespace

class TestLookupArea : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function; all of them share this one working directory.
    void init() { QVERIFY(FWorkDir.isValid()); }

    void answers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        // With addresses given as arguments, standard input is ignored, so 北海道札幌市 gets no answer.
        // 新宿区西新宿 has no prefecture and gets NoArea.
        QTest::newRow("addresses as arguments")
            << QStringList{"area", "東京都新宿区西新宿", "新宿区西新宿", "長崎県佐世保市宇久町平"}
            << QByteArray("北海道札幌市\n") << Shinjuku + NoArea + Uku;
        // A blank argument is still answered with a line of its own rather than skipped.
        QTest::newRow("blank argument has no area of its own")
            << QStringList{"area", "東京都新宿区", "  "} << QByteArray() << Shinjuku + NoArea;
        QTest::newRow("standard input, CR LF and LF")
            << QStringList{"area"} << QByteArray("東京都新宿区\r\n北海道札幌市中央区\n長崎県佐世保市宇久町\r\n")
            << Shinjuku + Sapporo + Uku;
        QTest::newRow("last line without line end")
            << QStringList{"area"} << QByteArray("北海道札幌市\n東京都新宿区") << Sapporo + Shinjuku;
        // The empty line, the spaces-and-tab line and the Latin-letter Tokyo each give NoArea.
        QTest::newRow("empty and blank lines") << QStringList{"area"} << QByteArray("東京都新宿区\n\r\n \t\nTokyo\n")
                                               << Shinjuku + NoArea + NoArea + NoArea;
        // No input yields no output at all, not even an empty answer line.
        QTest::newRow("no input") << QStringList{"area"} << QByteArray() << QByteArray();
        // 日の出町 written without its district and 三宅島三宅村 both resolve; a made-up name and a bare
        // district give NoArea.
        QTest::newRow("other written forms, partial names")
            << QStringList{"area"}
            << QByteArray("東京都日の出町平井\n東京都三宅島三宅村阿古\n東京都あああ\n東京都西多摩郡\n")
            << HinodeTown + Miyake + NoArea + NoArea;
    }
    void answers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        QProcess lookup;
        Start(lookup, arguments);
        lookup.write(input);
        // Closing the write channel gives the child end of input; without it, the child would keep
        // waiting and waitForFinished would time out.
        lookup.closeWriteChannel();
        QVERIFY(lookup.waitForFinished(30000));
        QCOMPARE(lookup.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lookup.readAllStandardError(), QByteArray());
        QCOMPARE(lookup.readAllStandardOutput(), output);
        QCOMPARE(lookup.exitCode(), 0);
        // The run must also leave no HelperError.log in the working directory that Start gives the
        // child.
        QVERIFY(!QDir(FWorkDir.path()).exists(u"HelperError.log"_s));
    }

    // Line ends of every kind, lines over the limit, and standard output that cannot be
    // written: each ends with the exit code and message it should, never a silent loss.
    void streams_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("output"); // "pipe", "/dev/full", "closed" or "broken pipe"
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("answers");
        QTest::addColumn<QString>("errors"); // a pattern of standard error, empty for none
        const QByteArray shinjuku = "東京都新宿区";
        // Anchored at both ends, so standard error must be exactly this one line; %1 is the
        // one-based line number.
        const QString tooLong = QStringLiteral("^sondrava-lookup area: line %1 is longer than 65536 bytes; "
                                               "answered with empty fields\n$");
        QTest::newRow("CR-only line ends") << QByteArray("東京都新宿区\r北海道札幌市\r長崎県佐世保市宇久町\r") << "pipe"
                                           << 0 << Shinjuku + Sapporo + Uku << "";
        // Traced line by line: 新宿区 (CR LF), 札幌市 (CR), 宇久町 (LF), an empty line (CR LF), another
        // empty line (CR), then 新宿区 at end of input. That gives Shinjuku, Sapporo, Uku, NoArea,
        // NoArea, Shinjuku.
        QTest::newRow("mixed line ends") << QByteArray(
            "東京都新宿区\r\n北海道札幌市\r長崎県佐世保市宇久町\n\r\n\r東京都新宿区")
                                         << "pipe" << 0 << Shinjuku + Sapporo + Uku + NoArea + NoArea + Shinjuku << "";
        // The UTF-8 bytes of 新宿区 plus the x padding make exactly 65536 bytes before CR LF, and the
        // line is still answered.
        QTest::newRow("a line at the limit") << shinjuku + QByteArray(LineLimit - shinjuku.size(), 'x') + "\r\n"
                                             << "pipe" << 0 << Shinjuku << "";
        QTest::newRow("a line over the limit, the stream goes on")
            << "東京都新宿区\n" + shinjuku + QByteArray(LineLimit - shinjuku.size() + 1, 'x') + "\r\n北海道札幌市\n"
            << "pipe" << 0 << Shinjuku + NoArea + Sapporo << tooLong.arg(2);
        // Four MiB with no line end at all is one over-long line, answered once.
        QTest::newRow("a long line without line end")
            << QByteArray(4 * 1024 * 1024, 'x') << "pipe" << 0 << NoArea << tooLong.arg(1);
        QTest::newRow("output to a full device")
            << QByteArray("東京都新宿区\n") << "/dev/full" << 1 << QByteArray()
            << "^sondrava-lookup: cannot write standard output: No space left on device\n$";
        QTest::newRow("output closed") << QByteArray("東京都新宿区\n") << "closed" << 1 << QByteArray()
                                       << "^sondrava-lookup: cannot write standard output: Bad file descriptor\n$";
        // SIGPIPE is ignored in the child, so writing to the readerless pipe fails with EPIPE
        // instead of killing the process. A kill would fail the NormalExit check.
        QTest::newRow("broken pipe, SIGPIPE ignored")
            << QByteArray("東京都新宿区\n").repeated(20000) << "broken pipe" << 1 << QByteArray()
            << "^sondrava-lookup: cannot write standard output: Broken pipe\n$";
    }
    void streams()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, answers);
        QFETCH(QString, errors);
        QProcess lookup;
        if (output == u"/dev/full") {
            // Writes to this device fail with ENOSPC; standard output goes to the file, so nothing
            // reaches readAllStandardOutput.
            lookup.setStandardOutputFile(output);
        } else if (output != u"pipe") {
            // Set up in the child between fork and exec, after QProcess's own channels.
            int brokenPipe[2] = {-1, -1};
            if (output == u"broken pipe") {
                // O_CLOEXEC keeps both ends from leaking through exec. dup2 does not copy the
                // flag, so only the child's new standard output stays open.
                QCOMPARE(::pipe2(brokenPipe, O_CLOEXEC), 0);
                ::close(brokenPipe[0]); // nobody will ever read it
            }
            // The array is captured by copy, so the child sees its values after this scope ends.
            // For "closed", the write end is still -1 and standard output is simply closed, giving
            // EBADF.
            lookup.setChildProcessModifier([brokenPipe] {
                if (brokenPipe[1] < 0) {
                    ::close(STDOUT_FILENO);
                    return;
                }
                ::dup2(brokenPipe[1], STDOUT_FILENO);
                ::signal(SIGPIPE, SIG_IGN);
            });
            Start(lookup, {u"area"_s});
            // The parent's copy of the write end is closed once the child holds its own, so the
            // child's descriptor is the only one left.
            if (brokenPipe[1] >= 0)
                ::close(brokenPipe[1]);
        }
        // Only "pipe" and "/dev/full" reach here unstarted; the other branch has already started
        // the process.
        if (lookup.state() == QProcess::NotRunning)
            Start(lookup, {u"area"_s});
        lookup.write(input);
        lookup.closeWriteChannel();
        QVERIFY(lookup.waitForFinished(30000));
        QCOMPARE(lookup.exitStatus(), QProcess::NormalExit);
        const QString errorText = QString::fromUtf8(lookup.readAllStandardError());
        // An empty pattern means standard error must be empty; otherwise the pattern must match
        // it.
        if (errors.isEmpty())
            QCOMPARE(errorText, QString());
        else
            QVERIFY2(errorText.contains(QRegularExpression(errors)), qPrintable(errorText));
        QCOMPARE(lookup.readAllStandardOutput(), answers);
        QCOMPARE(lookup.exitCode(), exitCode);
    }

    // Lists as Japanese Windows and its spreadsheets save them: each line read on its own, as
    // UTF-8 when it is valid UTF-8, else as CP932 when it is valid CP932, else refused by number.
    void inputEncodings_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("errors");
        // CP932: 東京都新宿区表町 (表 = 95 5C, a trail byte that is "\" in ASCII), 長崎県佐世保市宇久町,
        // 北海道札幌市.
        const QByteArray shinjukuCp932("\x93\x8c\x8b\x9e\x93\x73\x90\x56\x8f\x68\x8b\xe6\x95\x5c\x92\xac");
        const QByteArray ukuCp932("\x92\xb7\x8d\xe8\x8c\xa7\x8d\xb2\x90\xa2\x95\xdb\x8e\x73\x89\x46\x8b\x76\x92\xac");
        const QByteArray sapporoCp932("\x96\x6b\x8a\x43\x93\xb9\x8e\x44\x96\x79\x8e\x73");
        const QByteArray invalid("\x80\xff"); // neither UTF-8 nor CP932
        // A byte order mark at the start of the input is dropped before the first line is looked
        // up.
        QTest::newRow("UTF-8 with a byte order mark, CR LF")
            << QStringList{"area"} << QByteArray("\xef\xbb\xbf東京都新宿区\r\n北海道札幌市\r\n") << Shinjuku + Sapporo
            << QByteArray();
        QTest::newRow("CP932, CR LF") << QStringList{"area"} << shinjukuCp932 + "\r\n" + ukuCp932 + "\r\n"
                                      << Shinjuku + Uku << QByteArray();
        // The second line has no line end and is still answered under the forced encoding.
        QTest::newRow("CP932 forced") << QStringList{"area", "--input-encoding", "CP932"}
                                      << sapporoCp932 + "\n" + shinjukuCp932 << Sapporo + Shinjuku << QByteArray();
        QTest::newRow("lines of both encodings and one of neither, each on its own")
            << QStringList{"area"} << "東京都新宿区\n" + invalid + "\n" + sapporoCp932 + "\n"
            << Shinjuku + NoArea + Sapporo
            << QByteArray("sondrava-lookup area: line 2 is not UTF-8 or CP932 text; answered with empty fields\n");
        // Dropping the last byte leaves a lead byte with no trail byte, which is valid in neither
        // encoding.
        QTest::newRow("a character cut off by the line end")
            << QStringList{"area"} << sapporoCp932.chopped(1) + "\n" + sapporoCp932 << NoArea + Sapporo
            << QByteArray("sondrava-lookup area: line 1 is not UTF-8 or CP932 text; answered with empty fields\n");
        // With UTF-8 forced, a CP932 line gets the shorter message and no fallback.
        QTest::newRow("UTF-8 forced refuses CP932")
            << QStringList{"area", "--input-encoding", "utf-8"} << sapporoCp932 + "\n東京都新宿区\n"
            << NoArea + Shinjuku
            << QByteArray("sondrava-lookup area: line 1 is not UTF-8 text; answered with empty fields\n");
        QTest::newRow("a byte order mark after the first line is no line's start")
            << QStringList{"area"} << QByteArray("東京都新宿区\n\xef\xbb\xbf北海道札幌市\n") << Shinjuku + NoArea
            << QByteArray();
    }
    void inputEncodings()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, errors);
        QProcess lookup;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Pins the child's locale so the outcome does not vary with the host machine's locale
        // settings.
        environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        lookup.setProcessEnvironment(environment);
        Start(lookup, arguments);
        lookup.write(input);
        lookup.closeWriteChannel();
        QVERIFY(lookup.waitForFinished(30000));
        QCOMPARE(lookup.readAllStandardError(), errors);
        QCOMPARE(lookup.readAllStandardOutput(), output);
        QCOMPARE(lookup.exitCode(), 0);
    }

    void answersEachLineBeforeTheNextArrives()
    {
        QProcess lookup;
        Start(lookup, {u"area"_s});
        // Each answer must arrive while the next line is still unwritten, so a child that held
        // output until end of input would time out. A bare CR must be answered at once, and the LF
        // that follows it must not count as an empty line, or a NoArea line would arrive first.
        for (const auto& [address, answer] :
             {std::pair{"東京都新宿区西新宿\n", Shinjuku}, std::pair{"北海道札幌市\r\n", Sapporo},
              std::pair{"東京都新宿区\r", Shinjuku}, std::pair{"\n北海道札幌市\n", Sapporo}}) {
            lookup.write(address);
            QByteArray received;
            // The loop stops at a complete line or after a 30 s wait for data; after a timeout the
            // partial text fails the comparison.
            while (!received.endsWith('\n') && lookup.waitForReadyRead(30000))
                received += lookup.readAllStandardOutput();
            QCOMPARE(received, answer);
        }
        lookup.closeWriteChannel();
        QVERIFY(lookup.waitForFinished(30000));
        QCOMPARE(lookup.exitCode(), 0);
    }

    void badUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no subcommand") << QStringList{};
        QTest::newRow("unknown subcommand") << QStringList{"bogus", "東京都"};
        QTest::newRow("subcommands are case-sensitive") << QStringList{"Area", "東京都"};
        QTest::newRow("an encoding that is none of the two") << QStringList{"area", "--input-encoding", "latin1"};
        QTest::newRow("an encoding without its name") << QStringList{"area", "--input-encoding"};
        // The encoding option applies only to standard input, so combining it with address
        // arguments is a usage error.
        QTest::newRow("an encoding for addresses on the command line")
            << QStringList{"area", "--input-encoding", "cp932", "東京都"};
    }
    void badUsage()
    {
        QFETCH(QStringList, arguments);
        QProcess lookup;
        Start(lookup, arguments);
        lookup.closeWriteChannel();
        QVERIFY(lookup.waitForFinished(30000));
        QCOMPARE(lookup.exitStatus(), QProcess::NormalExit);
        // Every bad usage must exit with 2, write nothing to standard output, and print the usage
        // text on standard error.
        QCOMPARE(lookup.exitCode(), 2);
        QCOMPARE(lookup.readAllStandardOutput(), QByteArray());
        const QByteArray usage = lookup.readAllStandardError();
        QVERIFY2(usage.startsWith("Usage: sondrava-lookup SUBCOMMAND") && usage.contains("area [ADDRESS...]"),
                 usage.constData());
    }

private:
    void Start(QProcess& lookup, const QStringList& arguments)
    {
        // Set before start, so the child runs in the shared temporary directory.
        lookup.setWorkingDirectory(FWorkDir.path());
        lookup.start(QStringLiteral(SONDRAVA_LOOKUP), arguments);
        QVERIFY(lookup.waitForStarted());
    }

    QTemporaryDir FWorkDir;
};

QTEST_GUILESS_MAIN(TestLookupArea)
#include "tst_LookupArea.moc"
