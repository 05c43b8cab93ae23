#include "core/net/RetryAfter.h"

#include <QTest>

class TestRetryAfter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void delay_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("seconds"); // -1: no delay
        QTest::newRow("seconds") << "120" << qint64(120);
        QTest::newRow("blanks around") << " 5 " << qint64(5);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("more digits than any integer") << QString(40, u'9') << qint64(400LL * 24 * 60 * 60);
        QTest::newRow("HTTP date ahead") << "Sun, 13 Dec 2026 10:01:30 GMT" << qint64(90);
        QTest::newRow("HTTP date passed") << "Sun, 13 Dec 2026 09:00:00 GMT" << qint64(0);
        QTest::newRow("negative") << "-5" << qint64(-1);
        QTest::newRow("fraction") << "1.5" << qint64(-1);
        QTest::newRow("words") << "soon" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
    }
    void delay()
    {
        QFETCH(QString, value);
        QFETCH(qint64, seconds);
        const QDateTime now(QDate(2026, 12, 13), QTime(10, 0), Qt::UTC);
        const std::optional<std::chrono::seconds> delay = RetryAfterDelay(value, now);
        QCOMPARE(delay ? delay->count() : qint64(-1), seconds);
    }

    // A date names a whole second; a wait counted in whole seconds that ended before it would
    // ask the service too early.
    void dateWaitIsRoundedUp_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("a thousandth past the second: 89.999 s") << QTime(10, 0, 0, 1) << qint64(90);
        QTest::newRow("a thousandth before it: 90.001 s") << QTime(9, 59, 59, 999) << qint64(91);
        QTest::newRow("half a second before the date") << QTime(10, 1, 29, 500) << qint64(1);
    }
    void dateWaitIsRoundedUp()
    {
        QFETCH(QTime, now);
        QFETCH(qint64, seconds);
        const std::optional<std::chrono::seconds> delay = RetryAfterDelay(
            QStringLiteral("Sun, 13 Dec 2026 10:01:30 GMT"), QDateTime(QDate(2026, 12, 13), now, Qt::UTC));
        QCOMPARE(delay ? delay->count() : qint64(-1), seconds);
    }
};

QTEST_GUILESS_MAIN(TestRetryAfter)
#include "tst_RetryAfter.moc"
