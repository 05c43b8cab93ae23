#include "FakeJshis.h"
#include "WindowTesting.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// The real program, with its own main and event loop, on an X display of the test's own,
// closed the way a window manager's close button closes it (WM_DELETE_WINDOW) at many
// moments of its work. Every close must end the process within 2 s and log nothing.
class TestWindowClosing : public QObject {
    Q_OBJECT
private:
    // Runs the X helper on the test's display; gives its output, or nothing on failure.
    std::optional<QString> X11Window(const QStringList& arguments)
    {
        QProcess helper;
        helper.setProcessEnvironment(DisplayEnvironment());
        helper.start(QStringLiteral(SONDRAVA_X11_WINDOW), arguments);
        if (!helper.waitForFinished(40000) || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
            return std::nullopt;
        return QString::fromLatin1(helper.readAllStandardOutput().trimmed());
    }

    QProcessEnvironment DisplayEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), FDisplay);
        return environment;
    }

    QProcess FXvfb;
    QString FDisplay;
    TFakeJshis FJshis;

private Q_SLOTS:
    void initTestCase()
    {
        // A display of our own: other window tests may be showing windows on the shared one.
        FXvfb.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(FXvfb.waitForStarted(10000));
        while (!FXvfb.canReadLine())
            QVERIFY(FXvfb.waitForReadyRead(10000));
        FDisplay = u':' + QString::fromLatin1(FXvfb.readLine().trimmed());
        QVERIFY2(FJshis.Start(), qPrintable(FJshis.Error()));
        // Information requests never get an answer: a close can only land during one.
        QVERIFY(FJshis.SetScenario(QStringLiteral("silent")));
    }

    void cleanupTestCase()
    {
        FXvfb.terminate();
        FXvfb.waitForFinished(5000);
    }

    // Steps before the close: "wait MS", "click X Y" (inside the window), "type TEXT",
    // "request" (until the J-SHIS stand-in holds the information request).
    void closeEndsTheProgram_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("informationRequests"); // -1: as many as got there before the close
        const QString addressButton = QStringLiteral("click 329 16");
        const QString addressBox = QStringLiteral("click 140 16");
        const QString informationButton = QStringLiteral("click 593 16");
        QTest::newRow("as soon as the window shows") << QStringList{} << 0;
        QTest::newRow("while the map page loads") << QStringList{"wait 150"} << 0;
        // The polling starts a second after the window shows and comes about every 1.2 s:
        // these moments fall across a whole cycle, its ticks' waits and script calls too.
        for (int moment = 1200; moment <= 2500; moment += 100)
            QTest::addRow("polling, at %d ms", moment) << QStringList{QStringLiteral("wait %1").arg(moment)} << 0;
        QTest::newRow("during the address polls") << QStringList{"wait 1500", addressButton, "wait 300"} << 0;
        QTest::newRow("at the end of the address polls") << QStringList{"wait 1500", addressButton, "wait 950"} << 0;
        QTest::newRow("as an information request starts")
            << QStringList{"wait 3000", addressBox, "type a", informationButton} << -1;
        QTest::newRow("during an information request")
            << QStringList{"wait 3000", addressBox, "type a", informationButton, "request", "wait 300"} << 1;
    }
    void closeEndsTheProgram()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, informationRequests);
        QVERIFY(FJshis.SetScenario(QStringLiteral("silent")));
        QTemporaryDir work;
        QProcess program;
        QProcessEnvironment environment = DisplayEnvironment();
        environment.insert(QStringLiteral("SONDRAVA_JSHIS_URL"), FJshis.BaseUrl());
        environment.insert(QStringLiteral("SONDRAVA_CA_FILE"), FJshis.CertificateFile());
        // What is timed is the program's own ending, not a sanitizer's leak scan of its whole
        // memory after it (up to a second here); the other window tests check for leaks.
        if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(work.path());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(SONDRAVA_PROGRAM), QStringList());
        QVERIFY(program.waitForStarted(10000));
        const auto killIfRunning = qScopeGuard([&program] {
            program.kill();
            program.waitForFinished(5000);
        });

        const QString window = X11Window({QStringLiteral("find"), QString::number(program.processId()),
                                          QStringLiteral("30000")})
                                   .value_or(QString());
        QVERIFY2(!window.isEmpty(), "the program showed no window");
        for (const QString& step : steps) {
            const QStringList words = step.split(u' ');
            if (words[0] == QLatin1String("wait"))
                QTest::qWait(words[1].toInt());
            else if (words[0] == QLatin1String("request"))
                QTRY_COMPARE_WITH_TIMEOUT(FJshis.Requests().size(), 1, 15000);
            else
                QVERIFY2(X11Window(QStringList{words[0], window} + words.mid(1)), qPrintable(step));
        }
        QVERIFY(X11Window({QStringLiteral("close"), window}));
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(program.waitForFinished(2000), "the program still runs 2 s after its window was closed");
        qInfo("ended %lld ms after the close", clock.elapsed());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(ReadErrorLog(work.path()), QString());
        if (informationRequests >= 0)
            QCOMPARE(FJshis.Requests().size(), informationRequests);
    }
};

QTEST_GUILESS_MAIN(TestWindowClosing)
#include "tst_WindowClosing.moc"
