#include "FakeJshis.h"

#include "core/net/HttpsGet.h"

#include <QTest>

#include <thread>

// A stop request cuts the HTTPS client short: before a request nothing is sent, during one
// the transfer is aborted (not left to its time-out), and a client whose stop is never
// requested works as ever.

using namespace std::chrono_literals;

class TestHttpsGet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY2(FServer.Start(), qPrintable(FServer.Error())); }

    void stop_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("stop"); // "before" the request, "during" it or "never"
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("requests"); // that the stand-in saw
        QTest::newRow("stopped before the request") << "arv"
                                                    << "before"
                                                    << "stopped" << 0;
        QTest::newRow("stopped while the server keeps silent") << "silent"
                                                               << "during"
                                                               << "stopped" << 1;
        QTest::newRow("stopped while the answer is held back") << "held"
                                                               << "during"
                                                               << "stopped" << 1;
        QTest::newRow("never stopped") << "arv"
                                       << "never"
                                       << "answered" << 1;
    }
    void stop()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, stop);
        QFETCH(QString, outcome);
        QFETCH(int, requests);
        QVERIFY(FServer.SetScenario(scenario));
        std::stop_source source;
        if (stop == u"before")
            source.request_stop();
        // The time-outs are far beyond the stop: a transfer that ran into them was not aborted.
        THttpsGet client({{30s, 60s}, FServer.CertificateFile()}, source.get_token());
        QString result;
        std::jthread asking([&] {
            try {
                client.Get(FServer.BaseUrl()
                           + QStringLiteral("/map/api/sstrct/V3/meshinfo.gml?position=135,35&epsg=4326"));
                result = QStringLiteral("answered");
            } catch (const TStopped&) {
                result = QStringLiteral("stopped");
            } catch (const std::exception& failure) {
                result = MessageOf(failure);
            }
        });
        if (stop == u"during") {
            // The stop comes once the request is under way: the stand-in has it.
            QTRY_VERIFY_WITH_TIMEOUT(!FServer.Requests().isEmpty(), 30000);
            source.request_stop();
        }
        asking.join();
        QCOMPARE(result, outcome);
        QCOMPARE(FServer.Requests().size(), requests);
        if (scenario == u"held")
            QVERIFY(FServer.Release());
    }

private:
    TFakeJshis FServer;
};

QTEST_GUILESS_MAIN(TestHttpsGet)
#include "tst_HttpsGet.moc"
