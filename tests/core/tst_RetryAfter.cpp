/*
 * Checks RetryAfterDelay, which reads an HTTP Retry-After value against a given now and yields a
 * wait in whole seconds, or an empty optional when the value can't be read. Whole seconds and
 * dates in the three HTTP date forms, always in GMT, are accepted. A date already passed gives
 * zero, a date's wait is rounded up to the second, and any wait is capped at 400 days. One slot
 * sets the TZ environment variable around a single call.
 */
#include "core/net/RetryAfter.h"

#include <QLocale>
#include <QTest>

#include <ctime>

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
        // Forty nines overflow any integer type, yet they are not refused: the wait is capped at
        // 400 days.
        QTest::newRow("more digits than any integer") << QString(40, u'9') << qint64(400LL * 24 * 60 * 60);
        QTest::newRow("HTTP date ahead") << "Sun, 13 Dec 2026 10:01:30 GMT" << qint64(90);
        QTest::newRow("HTTP date passed") << "Sun, 13 Dec 2026 09:00:00 GMT" << qint64(0);
        QTest::newRow("RFC 850 date ahead") << "Sunday, 13-Dec-26 10:01:30 GMT" << qint64(90);
        QTest::newRow("asctime date ahead") << "Sun Dec 13 10:01:30 2026" << qint64(90);
        // asctime pads a one-digit day with a space; 2 January 2027 at 10:00 is 18 days of
        // December plus 2, so 20 days after now.
        QTest::newRow("asctime, day of one digit") << "Sat Jan  2 10:00:00 2027" << qint64(20 * 24 * 3600);
        // A two-digit year is read in this century while that is at most 50 years ahead: 76 is
        // 2076, capped at 400 days, while 77 would be 51 years ahead and so is 1977, already past.
        QTest::newRow("RFC 850, 50 years ahead at most")
            << "Monday, 13-Dec-76 10:00:00 GMT" << qint64(400LL * 24 * 60 * 60);
        QTest::newRow("RFC 850, else the century before") << "Monday, 13-Dec-77 10:00:00 GMT" << qint64(0);
        QTest::newRow("no such day") << "Tue, 31 Feb 2026 10:00:00 GMT" << qint64(-1);
        QTest::newRow("no such hour") << "Sun, 13 Dec 2026 24:00:00 GMT" << qint64(-1);
        // Only "GMT" is accepted as the zone.
        QTest::newRow("another zone") << "Sun, 13 Dec 2026 10:01:30 UTC" << qint64(-1);
        QTest::newRow("no such month") << "Sun, 13 Dez 2026 10:01:30 GMT" << qint64(-1);
        QTest::newRow("forms mixed") << "Sunday, 13 Dec 2026 10:01:30 GMT" << qint64(-1);
        QTest::newRow("negative") << "-5" << qint64(-1);
        QTest::newRow("fraction") << "1.5" << qint64(-1);
        QTest::newRow("words") << "soon" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
    }
    void delay()
    {
        QFETCH(QString, value);
        QFETCH(qint64, seconds);
        // This fixed now puts 10:01:30 GMT of the same day 90 seconds ahead.
        const QDateTime now(QDate(2026, 12, 13), QTime(10, 0), Qt::UTC);
        const std::optional<std::chrono::seconds> delay = RetryAfterDelay(value, now);
        QCOMPARE(delay ? delay->count() : qint64(-1), seconds);
    }

    // A date is in GMT whatever the local zone, also in the hour that a change to daylight
    // saving time skips there.
    void dateInAnyZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QDateTime>("now");
        // The hours that New York (8 March) and Berlin (29 March) skip in 2026.
        const QDateTime newYorkGap(QDate(2026, 3, 8), QTime(2, 30), Qt::UTC);
        const QDateTime berlinGap(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC);
        for (const char* zone : {"UTC", "America/New_York", "Europe/Berlin", "Asia/Tokyo"}) {
            for (const QDateTime& date : {newYorkGap, berlinGap}) {
                const QLocale c = QLocale::c();
                // Built with the C locale so that day and month names are English; the asctime day
                // is right-justified to two places.
                const QString forms[] = {c.toString(date, "ddd, dd MMM yyyy hh:mm:ss 'GMT'"),
                                         c.toString(date, "dddd, dd-MMM-yy hh:mm:ss 'GMT'"),
                                         c.toString(date, "ddd MMM ")
                                             + QString::number(date.date().day()).rightJustified(2)
                                             + c.toString(date, " hh:mm:ss yyyy")};
                for (const QString& form : forms)
                    QTest::addRow("%s, %s", zone, qPrintable(form)) << QByteArray(zone) << form << date.addSecs(-90);
            }
        }
    }
    void dateInAnyZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, value);
        QFETCH(QDateTime, now);
        const QByteArray before = qgetenv("TZ");
        // TZ is set only around the call and restored before the comparison, so a failing case
        // leaves the zone unchanged for the next; tzset makes the C library read TZ again.
        qputenv("TZ", zone);
        tzset();
        const std::optional<std::chrono::seconds> delay = RetryAfterDelay(value, now);
        qputenv("TZ", before);
        tzset();
        QCOMPARE(delay ? delay->count() : qint64(-1), qint64(90));
    }

    // A date names a whole second; a wait counted in whole seconds that ended before it would
    // ask the service too early.
    void dateWaitIsRoundedUp_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<qint64>("seconds");
        // A wait of 89.999 s rounds up to 90 and one of 90.001 s to 91, so the wait never ends
        // before the named second.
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
