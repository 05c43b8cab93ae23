#include "core/net/ServicePoliteness.h"

#include <QLocale>
#include <QTest>

// The rules by which one service is asked, on a clock that only moves when it is slept on:
// minutes of waiting are checked in no time, to the millisecond.

namespace {

using namespace std::chrono_literals;

class TManualClock : public IWaitClock {
public:
    TTimePoint Now() override { return FNow; }
    // A stop request ends the sleep at once: the clock stays where it is.
    void SleepUntil(TTimePoint time, std::stop_token stop) override
    {
        if (!stop.stop_requested())
            FNow = std::max(FNow, time);
    }
    QDateTime CurrentDateTime() override { return Date(FNow); }

    // The calendar date at a time of this clock: the clock starts at a whole second.
    static QDateTime Date(TTimePoint time)
    {
        const QDateTime start(QDate(2026, 12, 13), QTime(10, 0), Qt::UTC);
        return start.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(time - TTimePoint()).count());
    }

private:
    TTimePoint FNow{};
};

qint64 Milliseconds(IWaitClock::TTimePoint time)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(time - IWaitClock::TTimePoint()).count();
}

// One answer of the service, as a row writes it: "ok", a status ("500"), a status with
// Retry-After in seconds ("429 after 5") or as a date that many seconds ahead ("503 until 7"),
// "timeout", or "unusable" (an answer that came but holds nothing usable). A row may end an
// answer in " stop": the run is asked to stop while the request is under way.
void Answer(QString answer, IWaitClock& clock, std::stop_source& stop)
{
    if (answer.endsWith(u" stop")) {
        answer.chop(5);
        stop.request_stop();
    }
    const QStringList words = answer.split(u' ');
    if (words[0] == u"ok")
        return;
    if (words[0] == u"timeout")
        throw THttpsGet::TFailure(QStringLiteral("Operation timed out"), 0, true);
    if (words[0] == u"unusable")
        throw TException(QStringLiteral("unexpected answer"));
    QString retryAfter;
    if (words.size() == 3 && words[1] == u"after")
        retryAfter = words[2];
    if (words.size() == 3 && words[1] == u"until")
        retryAfter = QLocale::c().toString(TManualClock::Date(clock.Now()).addSecs(words[2].toInt()),
                                           QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    throw THttpsGet::TFailure(QStringLiteral("HTTP/1.1 %1").arg(words[0]), words[0].toLong(), false, retryAfter);
}

} // namespace

class TestServicePoliteness : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rules_data()
    {
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("giveUpAfter");
        QTest::addColumn<QStringList>("answers"); // of the service, request by request
        QTest::addColumn<int>("questions");
        QTest::addColumn<QList<qint64>>("starts"); // of the requests, in ms
        QTest::addColumn<QStringList>("outcomes"); // per question: "ok", "failed" or why not asked
        const QString refused = QStringLiteral("not asked: it refused an earlier request (HTTP/1.1 403)");
        QTest::newRow("a second between answers") << 2 << 5 << QStringList{"ok", "ok", "ok"} << 3
                                                  << QList<qint64>{0, 1000, 2000} << QStringList{"ok", "ok", "ok"};
        QTest::newRow("retries wait 1 s, 2 s, 4 s") << 3 << 5 << QStringList{"500", "timeout", "502", "503"} << 1
                                                    << QList<qint64>{0, 1000, 3000, 7000} << QStringList{"failed"};
        QTest::newRow("the wait carries over to the next point, an answer resets it")
            << 1 << 0 << QStringList{"500", "500", "500", "ok", "ok"} << 3 << QList<qint64>{0, 1000, 3000, 7000, 8000}
            << QStringList{"failed", "ok", "ok"};
        QTest::newRow("429 is tried again after its Retry-After")
            << 1 << 5 << QStringList{"429 after 5", "ok"} << 1 << QList<qint64>{0, 5000} << QStringList{"ok"};
        QTest::newRow("Retry-After as a date")
            << 1 << 5 << QStringList{"503 until 7", "ok"} << 1 << QList<qint64>{0, 7000} << QStringList{"ok"};
        QTest::newRow("Retry-After holds for the next point too")
            << 0 << 5 << QStringList{"503 after 9", "ok"} << 2 << QList<qint64>{0, 9000} << QStringList{"failed", "ok"};
        QTest::newRow("Retry-After shorter than the back-off") << 2 << 5 << QStringList{"500", "429 after 1", "ok"} << 1
                                                               << QList<qint64>{0, 1000, 3000} << QStringList{"ok"};
        QTest::newRow("Retry-After capped at ten minutes")
            << 1 << 5 << QStringList{"429 after 86400", "ok"} << 1 << QList<qint64>{0, 600000} << QStringList{"ok"};
        QTest::newRow("unreadable Retry-After: the back-off")
            << 1 << 5 << QStringList{"429 after soon", "ok"} << 1 << QList<qint64>{0, 1000} << QStringList{"ok"};
        QTest::newRow("403 closes the service for the run")
            << 2 << 0 << QStringList{"ok", "403"} << 4 << QList<qint64>{0, 1000}
            << QStringList{"ok", "failed", refused, refused};
        QTest::newRow("other refusals are not tried again, and keep the pace")
            << 2 << 5 << QStringList{"400", "unusable", "ok"} << 3 << QList<qint64>{0, 1000, 2000}
            << QStringList{"failed", "failed", "ok"};
        QTest::newRow("given up after N points in a row")
            << 0 << 2 << QStringList{"500", "500"} << 3 << QList<qint64>{0, 1000}
            << QStringList{"failed", "failed", "not asked any more: it failed 2 times in a row"};
        QTest::newRow("an answer starts the count again")
            << 0 << 2 << QStringList{"500", "ok", "unusable", "500"} << 5 << QList<qint64>{0, 1000, 2000, 3000}
            << QStringList{"failed", "ok", "failed", "failed", "not asked any more: it failed 2 times in a row"};
        QTest::newRow("0: never given up, the wait keeps growing")
            << 0 << 0 << QStringList{"500", "500", "500", "500", "500", "500"} << 6
            << QList<qint64>{0, 1000, 3000, 7000, 15000, 31000} << QStringList(6, QStringLiteral("failed"));
        // A stop: no further request, no wait slept, nothing more asked, however the rules stand.
        QTest::newRow("a stop during a server's wait of ten minutes")
            << 2 << 5 << QStringList{"429 after 600 stop"} << 3 << QList<qint64>{0}
            << QStringList{"stopped", "stopped", "stopped"};
        QTest::newRow("a stop after an answer")
            << 2 << 5 << QStringList{"ok stop", "ok"} << 2 << QList<qint64>{0} << QStringList{"ok", "stopped"};
        QTest::newRow("a stop during a back-off, never given up")
            << 3 << 0 << QStringList{"500", "503 stop"} << 2 << QList<qint64>{0, 1000}
            << QStringList{"stopped", "stopped"};
        QTest::newRow("a stop before the first question")
            << 2 << 5 << QStringList{"stop"} << 2 << QList<qint64>{} << QStringList{"stopped", "stopped"};
        QTest::newRow("the growing wait stops at a minute")
            << 8 << 0 << QStringList(9, QStringLiteral("500")) << 1
            << QList<qint64>{0, 1000, 3000, 7000, 15000, 31000, 63000, 123000, 183000} << QStringList{"failed"};
    }
    void rules()
    {
        QFETCH(int, retries);
        QFETCH(int, giveUpAfter);
        QFETCH(QStringList, answers);
        QFETCH(int, questions);
        QFETCH(QList<qint64>, starts);
        QFETCH(QStringList, outcomes);
        TManualClock clock;
        std::stop_source stop;
        if (answers.value(0) == u"stop")
            stop.request_stop();
        TServicePoliteness politeness({1s, retries, giveUpAfter, 1min, 10min}, clock, stop.get_token());
        QList<qint64> started;
        QStringList outcome;
        for (int question = 0; question < questions; ++question) {
            try {
                politeness.Ask([&] {
                    started.append(Milliseconds(clock.Now()));
                    Answer(answers.value(started.size() - 1, QStringLiteral("ok")), clock, stop);
                    return true;
                });
                outcome.append(QStringLiteral("ok"));
            } catch (const TServicePoliteness::TNotAsked& notAsked) {
                outcome.append(notAsked.Message());
            } catch (const TStopped&) {
                outcome.append(QStringLiteral("stopped"));
            } catch (const TException&) {
                outcome.append(QStringLiteral("failed"));
            }
        }
        QCOMPARE(started, starts);
        QCOMPARE(outcome, outcomes);
        // A stop leaves the clock where the last request started: no wait was slept after it.
        if (stop.stop_requested())
            QCOMPARE(Milliseconds(clock.Now()), starts.value(starts.size() - 1, 0));
    }

    // A closed service says so at once: the wait it had asked for before it closed is not
    // waited out first.
    void closedServiceIsNotWaitedFor_data()
    {
        QTest::addColumn<int>("giveUpAfter");
        QTest::addColumn<QString>("answer"); // the one request's
        QTest::newRow("refused (403)") << 0 << "403";
        QTest::newRow("given up while its Retry-After was pending") << 1 << "503 after 600";
    }
    void closedServiceIsNotWaitedFor()
    {
        QFETCH(int, giveUpAfter);
        QFETCH(QString, answer);
        TManualClock clock;
        std::stop_source stop;
        TServicePoliteness politeness({1s, 0, giveUpAfter, 1min, 10min}, clock, stop.get_token());
        QVERIFY_THROWS_EXCEPTION(TException, politeness.Ask([&] {
            Answer(answer, clock, stop);
            return true;
        }));
        int asked = 0;
        QVERIFY_THROWS_EXCEPTION(TServicePoliteness::TNotAsked, politeness.Ask([&] { return ++asked; }));
        QCOMPARE(asked, 0);
        QCOMPARE(Milliseconds(clock.Now()), 0);
    }
};

QTEST_GUILESS_MAIN(TestServicePoliteness)
#include "tst_ServicePoliteness.moc"
