#include "CommaLocale.h"
#include "ErrorLogEntries.h"
#include "FakeJshis.h"
#include "core/jshis/MeshInfo.h"
#include "core/system/AppState.h"
#include "core/text/NumberText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <curl/curl.h>

#include <array>
#include <clocale>
#include <cmath>
#include <limits>
#include <thread>

#include <sys/stat.h>

namespace {

const QString TokyoTarget = QStringLiteral(
    "/map/api/sstrct/V3/meshinfo.gml?position=139.691696166992,35.6894989013672&epsg=4326");
const QString WholeTarget = QStringLiteral("/map/api/sstrct/V3/meshinfo.gml?position=135,35&epsg=4326");

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList LogEntries()
{
    return ErrorLogEntries(AppDirectory);
}

QString SystemCaBundle()
{
    CURL* handle = curl_easy_init();
    char* path = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CAINFO, &path);
    const QString result = path ? QString::fromLocal8Bit(path) : QString();
    curl_easy_cleanup(handle);
    return result;
}

} // namespace

class TestMeshInfo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(FServer.Start(), qPrintable(FServer.Error()));
        QVERIFY(FLogDirectory.isValid());
        AppDirectory = FLogDirectory.path();
    }

    void init()
    {
        QFile::remove(AppDirectory + QStringLiteral("/HelperError.log"));
        qputenv("SONDRAVA_JSHIS_URL", FServer.BaseUrl().toUtf8());
        qputenv("SONDRAVA_CA_FILE", FServer.CertificateFile().toUtf8());
        QVERIFY(FServer.SetScenario(QStringLiteral("arv")));
    }

    void requestTarget_data()
    {
        QTest::addColumn<float>("latitude");
        QTest::addColumn<float>("longitude");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("target");
        const QString base = FServer.BaseUrl();
        QTest::newRow("single-precision digits") << 35.6895f << 139.6917f << 3 << base << TokyoTarget;
        QTest::newRow("whole numbers") << 35.0f << 135.0f << 3 << base << WholeTarget;
        QTest::newRow("version 1") << 35.0f << 135.0f << 1 << base
                                   << QStringLiteral("/map/api/sstrct/V1/meshinfo.gml?position=135,35&epsg=4326");
        QTest::newRow("server with trailing slash") << 35.0f << 135.0f << 3 << base + u'/' << WholeTarget;
    }

    void requestTarget()
    {
        QFETCH(float, latitude);
        QFETCH(float, longitude);
        QFETCH(int, version);
        QFETCH(QString, server);
        QFETCH(QString, target);
        qputenv("SONDRAVA_JSHIS_URL", server.toUtf8());
        QCOMPARE(GetMeshInfo(latitude, longitude, version), QStringLiteral("1.29"));
        const QJsonArray requests = FServer.Requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0][QStringLiteral("target")].toString(), target);
        QCOMPARE(LogEntries(), QStringList());
    }

    void decimalPointWhateverTheLocale()
    {
        TCommaLocale commaLocale;
        QVERIFY2(commaLocale.Build(), qPrintable(commaLocale.Error()));
        QVERIFY(commaLocale.UseInThisProcess());
        const QString arv = GetMeshInfo(35.6895f, 139.6917f, 3);
        std::setlocale(LC_ALL, "C");
        qunsetenv("LOCPATH"); // the programs that later tests start run in their usual locale
        QCOMPARE(arv, QStringLiteral("1.29"));
        QCOMPARE(FServer.Requests()[0][QStringLiteral("target")].toString(), TokyoTarget);
    }

    void requestNamesTheProgram()
    {
        GetMeshInfo(35, 135, 3);
        const QJsonObject headers = FServer.Requests()[0][QStringLiteral("headers")].toObject();
        QCOMPARE(headers.value(QStringLiteral("User-Agent")).toString(), QStringLiteral("Sondrava/" SONDRAVA_VERSION));
    }

    void outcome_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("logMessage"); // null: no entry
        const QString error = QStringLiteral("error");
        QTest::newRow("value among its neighbours") << "arv"
                                                    << "1.29" << QString();
        QTest::newRow("byte order mark") << "bom"
                                         << "1.29" << QString();
        QTest::newRow("tags on two lines (LF)")
            << "two-lines" << error << "the jshis:ARV text holds the control character U+000A";
        QTest::newRow("tags on two lines (CR)")
            << "two-lines-cr" << error << "the jshis:ARV text holds the control character U+000D";
        QTest::newRow("value with blanks: no plain decimal")
            << "spaces" << error << "the jshis:ARV text is not a decimal number";
        QTest::newRow("empty element") << "empty-element"
                                       << "" << QString();
        QTest::newRow("closing tag first")
            << "closing-first" << error << "the answer closes jshis:ARV before it opens it";
        QTest::newRow("closing tag first, then a whole element")
            << "closing-first-then-element" << error << "the answer closes jshis:ARV before it opens it";
        QTest::newRow("no element") << "no-element" << error << QString();
        QTest::newRow("empty body") << "empty-body" << error << "HTTP/1.1 200 OK (no body)";
        QTest::newRow("204") << "204" << error << "HTTP/1.1 204 No Content (no body)";
        QTest::newRow("header over the transport's limit") << "huge-header" << error << "response header too large";
        QTest::newRow("closing tag missing") << "opening-only" << error << QString();
        QTest::newRow("element with attributes") << "attributes" << error << QString();
        QTest::newRow("body of 4 MiB") << "at-limit"
                                       << "1.29" << QString();
        QTest::newRow("body over 4 MiB") << "huge" << error << "response too large";
        QTest::newRow("not UTF-8") << "invalid-utf8" << error << "text is not valid UTF-8";
        QTest::newRow("404") << "404" << error << "HTTP/1.1 404 Not Found";
        QTest::newRow("500") << "500" << error << "HTTP/1.1 500 Internal Server Error";
        QTest::newRow("503 without body") << "503" << error << "HTTP/1.1 503 Service Unavailable";
        QTest::newRow("redirect not followed") << "302" << error << "HTTP/1.1 302 Found";
        QTest::newRow("300 with a body") << "300" << error << "HTTP/1.1 300 Multiple Choices";
    }

    void outcome()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, result);
        QFETCH(QString, logMessage);
        QVERIFY(FServer.SetScenario(scenario));
        QCOMPARE(GetMeshInfo(35, 135, 3), result);
        QCOMPARE(FServer.Requests().size(), 1);
        QCOMPARE(LogEntries(),
                 logMessage.isNull() ? QStringList() : QStringList(QStringLiteral("GetMeshInfo:") + logMessage));
    }

    // What the service writes between the tags goes into the grid and the copy line only when
    // it is a plain decimal above 0: then it can neither forge a field nor break the line.
    void serviceText_data()
    {
        QTest::addColumn<QString>("arv");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("logMessage"); // null: no entry
        const QString error = QStringLiteral("error");
        QTest::newRow("ordinary number") << "1.29"
                                         << "1.29" << QString();
        QTest::newRow("whole number") << "2"
                                      << "2" << QString();
        const QString notDecimal = QStringLiteral("the jshis:ARV text is not a decimal number");
        const QString notAboveZero = QStringLiteral("the jshis:ARV text is not above 0");
        QTest::newRow("ten digits on each side") << "9999999999.0000000001"
                                                 << "9999999999.0000000001" << QString();
        QTest::newRow("leading zeros") << "01.50"
                                       << "01.50" << QString();
        QTest::newRow("no value sign") << "-" << error << notDecimal;
        QTest::newRow("words") << "欠測" << error << notDecimal;
        QTest::newRow("NaN") << "NaN" << error << notDecimal;
        QTest::newRow("infinity") << "inf" << error << notDecimal;
        QTest::newRow("negative") << "-1.29" << error << notDecimal;
        QTest::newRow("plus sign") << "+1.29" << error << notDecimal;
        QTest::newRow("exponent") << "1.29e0" << error << notDecimal;
        QTest::newRow("point without decimals") << "1." << error << notDecimal;
        QTest::newRow("point without a whole part") << ".5" << error << notDecimal;
        QTest::newRow("eleven whole digits") << "12345678901" << error << notDecimal;
        QTest::newRow("eleven decimals") << "1.29000000001" << error << notDecimal;
        QTest::newRow("full-width digits") << "１.２９" << error << notDecimal;
        QTest::newRow("zero") << "0" << error << notAboveZero;
        QTest::newRow("zero with decimals") << "0.0000000000" << error << notAboveZero;
        QTest::newRow("32 characters") << QString(32, u'9') << error << notDecimal;
        QTest::newRow("a forged field") << "1.29,エリアコード=999" << error << "the jshis:ARV text holds \",\"";
        QTest::newRow("comma decimal") << "1,29" << error << "the jshis:ARV text holds \",\"";
        QTest::newRow("equals sign") << "=1.29" << error << "the jshis:ARV text holds \"=\"";
        QTest::newRow("CR LF") << "1.29\r\nX=1" << error << "the jshis:ARV text holds the control character U+000D";
        QTest::newRow("escape sequence") << "\x1b[2J1.29" << error
                                         << "the jshis:ARV text holds the control character U+001B";
        QTest::newRow("NUL") << QStringLiteral("1.29") + QChar(0) << error
                             << "the jshis:ARV text holds the control character U+0000";
        QTest::newRow("line separator") << QString::fromUtf16(u"1.29\u2028") << error
                                        << "the jshis:ARV text holds the control character U+2028";
        QTest::newRow("right-to-left override")
            << QString::fromUtf16(u"\u202e92.1") << error << "the jshis:ARV text holds the control character U+202E";
        QTest::newRow("33 characters") << QString(33, u'9') << error
                                       << "the jshis:ARV text is too long (33 characters)";
        QTest::newRow("4 KiB of digits") << QString(4096, u'7') << error
                                         << "the jshis:ARV text is too long (4096 characters)";
    }

    void serviceText()
    {
        QFETCH(QString, arv);
        QFETCH(QString, result);
        QFETCH(QString, logMessage);
        QVERIFY(FServer.SetArv(arv));
        QCOMPARE(GetMeshInfo(35, 135, 3), result);
        QCOMPARE(FServer.Requests().size(), 1);
        QCOMPARE(LogEntries(),
                 logMessage.isNull() ? QStringList() : QStringList(QStringLiteral("GetMeshInfo:") + logMessage));
    }

    void rangeBounds_data()
    {
        QTest::addColumn<float>("latitude");
        QTest::addColumn<float>("longitude");
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("asked");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float infinity = std::numeric_limits<float>::infinity();
        QTest::newRow("latitude 20") << 20.0f << 135.0f << 3 << true;
        QTest::newRow("latitude 46") << 46.0f << 135.0f << 3 << true;
        QTest::newRow("longitude 122") << 35.0f << 122.0f << 3 << true;
        QTest::newRow("longitude 154") << 35.0f << 154.0f << 3 << true;
        QTest::newRow("version 1") << 35.0f << 135.0f << 1 << true;
        QTest::newRow("latitude 19.99") << 19.99f << 135.0f << 3 << false;
        QTest::newRow("latitude 46.01") << 46.01f << 135.0f << 3 << false;
        QTest::newRow("longitude 121.99") << 35.0f << 121.99f << 3 << false;
        QTest::newRow("longitude 154.01") << 35.0f << 154.01f << 3 << false;
        QTest::newRow("latitude NaN") << nan << 135.0f << 3 << false;
        QTest::newRow("longitude NaN") << 35.0f << nan << 3 << false;
        QTest::newRow("latitude infinite") << infinity << 135.0f << 3 << false;
        QTest::newRow("version 0") << 35.0f << 135.0f << 0 << false;
        QTest::newRow("version 4") << 35.0f << 135.0f << 4 << false;
    }

    void rangeBounds()
    {
        QFETCH(float, latitude);
        QFETCH(float, longitude);
        QFETCH(int, version);
        QFETCH(bool, asked);
        QCOMPARE(GetMeshInfo(latitude, longitude, version), asked ? QStringLiteral("1.29") : QString());
        QCOMPARE(FServer.Requests().size(), asked ? 1 : 0);
        QCOMPARE(LogEntries(), QStringList());
    }

    void failedConnection_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<QString>("messagePattern");
        const QString base = FServer.BaseUrl();
        QTest::newRow("certificate not trusted") << base << QString() << "certificate";
        QTest::newRow("host name not in certificate")
            << QStringLiteral("https://localhost:%1").arg(FServer.Port()) << FServer.CertificateFile() << "host name";
        QTest::newRow("CA file missing") << base << "/nonexistent/ca.pem"
                                         << "/nonexistent/ca\\.pem";
        QTest::newRow("plain http refused") << QStringLiteral("http://127.0.0.1:%1").arg(FServer.Port())
                                            << FServer.CertificateFile() << "\"http\" not supported";
        QTest::newRow("nothing listening") << "https://127.0.0.1:1" << FServer.CertificateFile() << "connect";
    }

    void failedConnection()
    {
        QFETCH(QString, server);
        QFETCH(QString, caFile);
        QFETCH(QString, messagePattern);
        qputenv("SONDRAVA_JSHIS_URL", server.toUtf8());
        if (caFile.isNull())
            qunsetenv("SONDRAVA_CA_FILE");
        else
            qputenv("SONDRAVA_CA_FILE", caFile.toUtf8());
        QCOMPARE(GetMeshInfo(35, 135, 3), QStringLiteral("error"));
        QCOMPARE(FServer.Requests().size(), 0);
        const QStringList entries = LogEntries();
        QCOMPARE(entries.size(), 1);
        QVERIFY2(entries[0].startsWith(QStringLiteral("GetMeshInfo:")), qPrintable(entries[0]));
        QVERIFY2(entries[0].contains(QRegularExpression(messagePattern, QRegularExpression::CaseInsensitiveOption)),
                 qPrintable(entries[0]));
    }

    // Each case ends by one time-out and not by the other: the generous bound fails when
    // the wrong one (or a much longer one) ends the request.
    void timeOuts_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("connectMs");
        QTest::addColumn<int>("requestMs");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("logPattern"); // empty: no entry
        QTest::addColumn<int>("requests");
        QTest::newRow("stalled answer ends at the request time-out")
            << "silent" << 10000 << 3000 << "error"
            << "^GetMeshInfo:Operation timed out after \\d+ milliseconds" << 1;
        QTest::newRow("slow answer is waited for beyond the connect time-out") << "slow" << 3000 << 20000 << "1.29"
                                                                               << "" << 1;
        QTest::newRow("stalled TLS handshake ends at the connect time-out")
            << "stalled-handshake" << 1000 << 60000 << "error"
            << "^GetMeshInfo:SSL connection timeout$" << 0;
    }
    void timeOuts()
    {
        QFETCH(QString, scenario);
        QFETCH(int, connectMs);
        QFETCH(int, requestMs);
        QFETCH(QString, result);
        QFETCH(QString, logPattern);
        QFETCH(int, requests);
        QVERIFY(FServer.SetScenario(scenario));
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(GetMeshInfo(35, 135, 3, {std::chrono::milliseconds(connectMs), std::chrono::milliseconds(requestMs)}),
                 result);
        QVERIFY2(elapsed.elapsed() < 8000, qPrintable(QStringLiteral("took %1 ms").arg(elapsed.elapsed())));
        QCOMPARE(FServer.Requests().size(), requests);
        const QStringList entries = LogEntries();
        if (logPattern.isEmpty()) {
            QCOMPARE(entries, QStringList());
        } else {
            QCOMPARE(entries.size(), 1);
            QVERIFY2(entries[0].contains(QRegularExpression(logPattern, QRegularExpression::CaseInsensitiveOption)),
                     qPrintable(entries[0]));
        }
    }

    void callsFromSeveralThreads()
    {
        std::array<QString, 4> results;
        std::array<std::thread, 4> threads;
        for (size_t i = 0; i < threads.size(); ++i)
            threads[i] = std::thread([&results, i] { results[i] = GetMeshInfo(35, 135, 3); });
        for (std::thread& thread : threads)
            thread.join();
        for (const QString& result : results)
            QCOMPARE(result, QStringLiteral("1.29"));
        QCOMPARE(FServer.Requests().size(), 4);
    }

    // Only a regular file of at most 1 MiB is read as the CA file; anything else fails the
    // request at once with a message naming it. Run as the tool, so that a hang fails.
    void caFileMustBeASmallRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("logPattern"); // %1: the file's path; empty: no entry
        QTest::newRow("FIFO") << "fifo"
                              << "error"
                              << "^GetMeshInfo:cannot read %1: not a regular file$";
        QTest::newRow("endless device") << "/dev/zero"
                                        << "error"
                                        << "^GetMeshInfo:cannot read %1: not a regular file$";
        QTest::newRow("directory") << "directory"
                                   << "error"
                                   << "^GetMeshInfo:cannot read %1: not a regular file$";
        QTest::newRow("over 1 MiB") << "over"
                                    << "error"
                                    << "^GetMeshInfo:cannot read %1: larger than 1048576 bytes$";
        QTest::newRow("exactly 1 MiB") << "at-limit"
                                       << "1.29"
                                       << "";
    }
    void caFileMustBeASmallRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, result);
        QFETCH(QString, logPattern);
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString caFile = kind.startsWith(u'/') ? kind : work.filePath(kind);
        if (kind == u"fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(caFile).constData(), 0600), 0);
        } else if (kind == u"directory") {
            QVERIFY(QDir(work.path()).mkdir(kind));
        } else if (!kind.startsWith(u'/')) {
            // The server's certificate, padded after its end with lines that PEM readers skip.
            const QByteArray certificate = ReadAll(FServer.CertificateFile());
            const qsizetype size = THttpsGet::MaxCaFileSize + (kind == u"over" ? 1 : 0);
            QByteArray padding;
            while (certificate.size() + padding.size() < size)
                padding += QByteArray(qMin<qsizetype>(79, size - certificate.size() - padding.size() - 1), '#') + '\n';
            QFile file(caFile);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(certificate + padding) == size);
        }
        QProcess lookup;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SONDRAVA_CA_FILE"), caFile);
        lookup.setProcessEnvironment(environment);
        lookup.setWorkingDirectory(work.path());
        lookup.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        lookup.start(QStringLiteral(SONDRAVA_LOOKUP),
                     {QStringLiteral("mesh"), QStringLiteral("35"), QStringLiteral("135")});
        QVERIFY2(lookup.waitForFinished(15000), "the lookup hangs");
        QCOMPARE(QString::fromUtf8(lookup.readAllStandardOutput()), result + u'\n');
        QCOMPARE(FServer.Requests().size(), result == u"error" ? 0 : 1);
        QFile log(work.filePath(QStringLiteral("HelperError.log")));
        const QString entries = log.open(QIODevice::ReadOnly)
            ? QString::fromUtf8(log.readAll()).remove(QRegularExpression(QStringLiteral("^\\d{8}-\\d{6}> ")))
            : QString();
        if (logPattern.isEmpty())
            QCOMPARE(entries, QString());
        else
            QVERIFY2(entries.contains(QRegularExpression(logPattern.arg(QRegularExpression::escape(caFile)))),
                     qPrintable(entries));
    }

    // The extra CA file must add to the system's trusted certificates, not replace them.
    // A private mount namespace lets a bundle of our own stand in for the system's.
    void systemCertificatesStayTrusted()
    {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        const QString systemBundle = SystemCaBundle();
        if (unshare.isEmpty() || systemBundle.isEmpty() || !QFile::exists(systemBundle))
            QSKIP("needs unshare and a system CA bundle file");
        TFakeJshis otherServer;
        QVERIFY2(otherServer.Start(), qPrintable(otherServer.Error()));
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString bundle = work.filePath(QStringLiteral("system-and-other.pem"));
        {
            QFile file(bundle);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ReadAll(systemBundle) + '\n' + ReadAll(otherServer.CertificateFile()));
        }
        const auto lookUp = [&](const QString& server, bool otherTrustedBySystem) {
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("SONDRAVA_JSHIS_URL"), server);
            environment.insert(QStringLiteral("SONDRAVA_CA_FILE"), FServer.CertificateFile());
            process.setProcessEnvironment(environment);
            process.setWorkingDirectory(work.path());
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const QString mountAndRun = QStringLiteral(R"(mount --bind "$1" "$2" || exit 99; exec "$3" mesh 35 135)");
            if (otherTrustedBySystem)
                process.start(unshare,
                              {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), mountAndRun,
                               QStringLiteral("sh"), bundle, systemBundle, QStringLiteral(SONDRAVA_LOOKUP)});
            else
                process.start(QStringLiteral(SONDRAVA_LOOKUP),
                              {QStringLiteral("mesh"), QStringLiteral("35"), QStringLiteral("135")});
            process.waitForFinished(30000);
            // The tool always answers with a line, "error" included (with exit 1); no line
            // means the commands around it (unshare, mount) did not let it run.
            const QString answer = QString::fromUtf8(process.readAllStandardOutput().trimmed());
            return answer.isEmpty() ? QStringLiteral("exit %1").arg(process.exitCode()) : answer;
        };
        QCOMPARE(lookUp(otherServer.BaseUrl(), false), QStringLiteral("error"));
        const QString withSystemTrust = lookUp(otherServer.BaseUrl(), true);
        if (withSystemTrust.startsWith(QStringLiteral("exit ")))
            QSKIP("cannot mount in a private namespace (needs root)");
        QCOMPARE(withSystemTrust, QStringLiteral("1.29"));
        QCOMPARE(lookUp(FServer.BaseUrl(), true), QStringLiteral("1.29"));
    }

private:
    TFakeJshis FServer;
    QTemporaryDir FLogDirectory;
};

QTEST_GUILESS_MAIN(TestMeshInfo)
#include "tst_MeshInfo.moc"
