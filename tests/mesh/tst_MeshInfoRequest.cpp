#include "FakeJshis.h"
#include "app/support/MeshInfoRequest.h"
#include "core/system/AppState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <array>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The threads of this process, where the system lists them; 0 elsewhere.
qsizetype ThreadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

// The request on a thread of its own while the waiting thread goes on handling its events.
class TestMeshInfoRequest : public QObject {
    Q_OBJECT
private:
    QString Log() const
    {
        QFile file(FLogDirectory.filePath(QStringLiteral("HelperError.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TFakeJshis FServer;
    QTemporaryDir FLogDirectory;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(FServer.Start(), qPrintable(FServer.Error()));
        AppDirectory = FLogDirectory.path();
        qputenv("SONDRAVA_JSHIS_URL", FServer.BaseUrl().toUtf8());
        qputenv("SONDRAVA_CA_FILE", FServer.CertificateFile().toUtf8());
    }

    void init()
    {
        QFile::remove(FLogDirectory.filePath(QStringLiteral("HelperError.log")));
        QVERIFY(FServer.SetScenario(QStringLiteral("arv")));
    }

    void outcome_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("logged"); // part of the one log entry, empty for none
        QTest::newRow("value") << "arv"
                               << "1.29"
                               << "";
        QTest::newRow("failed request is logged by the waiter") << "500"
                                                                << "error"
                                                                << "> GetMeshInfo:HTTP/1.";
        QTest::newRow("unusable value is logged by the waiter") << "two-lines"
                                                                << "error"
                                                                << "> GetMeshInfo:the jshis:ARV text holds";
    }
    void outcome()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, result);
        QFETCH(QString, logged);
        QVERIFY(FServer.SetScenario(scenario));
        TMeshInfoRequest request(35, 135, 3);
        QCOMPARE(request.Wait([] { return false; }), std::optional<QString>(result));
        QCOMPARE(FServer.Requests().size(), 1);
        if (logged.isEmpty()) {
            QCOMPARE(Log(), QString());
        } else {
            QCOMPARE(Log().count(QStringLiteral("> ")), 1);
            QVERIFY2(Log().contains(logged), qPrintable(Log()));
        }
    }

    void outOfRangeAsksNothing()
    {
        TMeshInfoRequest request(19.99f, 135, 3);
        QCOMPARE(request.Wait([] { return false; }), std::optional<QString>(QString()));
        QCOMPARE(FServer.Requests().size(), 0);
    }

    void eventsGoOnWhileTheServiceStalls()
    {
        QVERIFY(FServer.SetScenario(QStringLiteral("silent")));
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(20);
        // Stops once the service holds the request (however slowly it got there) and events
        // have gone on meanwhile.
        bool stop = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] { stop = ticks >= 5 && FServer.Requests().size() == 1; });
        watch.start(50);
        std::optional<QString> answer = QStringLiteral("not asked");
        {
            TMeshInfoRequest request(35, 135, 3, {.Request = 3s});
            answer = request.Wait([&] { return stop; });
        }
        QCOMPARE(answer, std::nullopt);
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
        // The abandoned request times out on its own thread later and logs nothing.
        QTest::qWait(3500);
        QCOMPARE(Log(), QString());
    }

    void severalRequestsAtOnce()
    {
        std::array<std::unique_ptr<TMeshInfoRequest>, 4> requests;
        for (auto& request : requests)
            request = std::make_unique<TMeshInfoRequest>(35, 135, 3);
        for (auto& request : requests)
            QCOMPARE(request->Wait([] { return false; }), std::optional<QString>(QStringLiteral("1.29")));
        QCOMPARE(FServer.Requests().size(), 4);
    }

    // The program's end asks whether some request's thread may still be inside the TLS
    // library: the answer is yes until that thread has ended.
    void talkingUntilTheThreadHasEnded()
    {
        QTRY_VERIFY(!TMeshInfoRequest::AnyTalking());
        const qsizetype threadsBefore = ThreadCount();
        QVERIFY(FServer.SetScenario(QStringLiteral("held")));
        std::optional<QString> answer;
        {
            TMeshInfoRequest request(35, 135, 3);
            QTimer::singleShot(0, [&] {
                QTRY_COMPARE(FServer.Requests().size(), 1);
                QVERIFY(TMeshInfoRequest::AnyTalking());
                QVERIFY(FServer.Release());
            });
            answer = request.Wait([] { return false; });
        }
        QCOMPARE(answer, std::optional<QString>(QStringLiteral("1.29")));
        QTRY_VERIFY(!TMeshInfoRequest::AnyTalking());
        if (threadsBefore > 0)
            QCOMPARE(ThreadCount(), threadsBefore);
    }

    void requestAbandonedBeforeAnyWait()
    {
        QVERIFY(FServer.SetScenario(QStringLiteral("500")));
        {
            TMeshInfoRequest request(35, 135, 3);
        }
        QTRY_COMPARE(FServer.Requests().size(), 1);
        QTest::qWait(300);
        QCOMPARE(Log(), QString());
    }
};

QTEST_GUILESS_MAIN(TestMeshInfoRequest)
#include "tst_MeshInfoRequest.moc"
