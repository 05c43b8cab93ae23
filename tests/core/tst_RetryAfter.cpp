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
};

QTEST_GUILESS_MAIN(TestRetryAfter)
#include "tst_RetryAfter.moc"
