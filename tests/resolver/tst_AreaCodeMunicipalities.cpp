/*
 * Loads the municipality address list from the data directory once, then checks it against
 * TAreaCode and the JMA table in three ways: each written address resolves to the area the list
 * records, every city code in the JMA table is reached by some address, and exactly six
 * municipality codes have no area. initTestCase must run first, because it points AppDirectory at
 * a temporary directory and fills FAddresses, which every test reads.
 */
#include "MunicipalityAddresses.h"
#include "core/area/AreaCode.h"
#include "core/base/Exception.h"
#include "core/system/AppState.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

// Every municipality of Japan, addressed as people write it, against JMA's own table.
class TestAreaCodeMunicipalities : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FLogDir.isValid());
        // AppDirectory is pointed at FLogDir, which QTemporaryDir deletes along with the test
        // object.
        AppDirectory = FLogDir.path();
        try {
            FAddresses = MunicipalityAddresses(QStringLiteral(SONDRAVA_DATA_DIR));
        } catch (const std::exception& error) {
            // Any exception from loading fails the run with its message instead of escaping the
            // test runner.
            QFAIL(qPrintable(MessageOf(error)));
        }
        // A floor on the row count, so a truncated or misread list fails here rather than letting
        // the later tests pass on a handful of rows.
        QVERIFY(FAddresses.size() > 1900);
        // Towns and villages are written without their district as well.
        QVERIFY(std::any_of(FAddresses.cbegin(), FAddresses.cend(), [](const TMunicipalityAddress& address) {
            return address.Address == u"東京都日の出町一丁目" && address.Place == u"西多摩郡日の出町一丁目";
        }));
    }

    void everyAddressResolvesToItsJmaArea()
    {
        // A way of writing that two municipalities share (北海道泊村 of 古宇郡 and of 国後郡,
        // without their districts) names neither of them.
        QHash<QString, QString> municipalityOf;
        QSet<QString> shared;
        for (const TMunicipalityAddress& address : FAddresses) {
            // value() falls back to the row's own Code5, so a form seen for the first time always
            // matches itself. Only a second row with the same form but a different Code5 lands in
            // shared, as 北海道泊村 does with its two codes.
            if (municipalityOf.value(address.Municipality, address.Code5) != address.Code5)
                shared.insert(address.Municipality);
            municipalityOf.insert(address.Municipality, address.Code5);
        }
        // Exactly one shared form is allowed, so any new collision in the data fails here.
        QCOMPARE(shared, QSet<QString>{u"北海道泊村"_s});

        TAreaCode resolver;
        QStringList failures;
        for (const TMunicipalityAddress& address : FAddresses) {
            resolver.setAddress(address.Address);
            // Nara is one row for the whole prefecture; elsewhere the row names the place.
            const bool placeFits = address.Prefecture == u"奈良県"
                ? resolver.CityName() == u"奈良県全域"
                : !resolver.CityName().isEmpty() && address.Place.startsWith(resolver.CityName());
            // || binds tighter than ?:, so rows without an area or with a shared form must leave
            // all four fields empty. Every other row must match code, name, prefecture and
            // placeFits, so a CityName of 西多摩郡日の出町 fits the place 西多摩郡日の出町一丁目.
            const bool right = address.AreaCode.isEmpty() || shared.contains(address.Municipality)
                ? QStringList{resolver.AreaName(), resolver.AreaCode(), resolver.PrefName(), resolver.CityName()}
                    == QStringList{"", "", "", ""}
                : resolver.AreaCode() == address.AreaCode && resolver.AreaName() == address.AreaName
                    && resolver.PrefName() == address.Prefecture && placeFits;
            if (!right) {
                // Failures are collected instead of failing at the first one, so a single run
                // reports every wrong row.
                failures.append(u"%1: %2 %3 %4 %5, JMA says %6 %7"_s.arg(
                    address.Address, resolver.AreaName(), resolver.AreaCode(), resolver.PrefName(), resolver.CityName(),
                    address.AreaCode, address.AreaName));
            }
        }
        // The message gives the full count but lists only the first 30 failures, which keeps the
        // output readable.
        QVERIFY2(failures.isEmpty(),
                 qPrintable(u"%1 of %2 wrong:\n"_s.arg(failures.size()).arg(FAddresses.size())
                            + failures.mid(0, 30).join(u'\n')));
    }

    void everyJmaCityIsAddressed()
    {
        // Split-off parts of cities are reached only through town names; none may be missed.
        QSet<QString> addressed;
        for (const TMunicipalityAddress& address : FAddresses) {
            if (!address.JmaCityCode.isEmpty())
                addressed.insert(address.JmaCityCode);
        }
        // Every non-empty line of the table contributes its fourth comma-separated field (section
        // 3) as a listed city code.
        QFile jma(QStringLiteral(SONDRAVA_DATA_DIR) + u'/' + JmaTableFile.toString());
        QVERIFY(jma.open(QIODevice::ReadOnly));
        QSet<QString> listed;
        for (const QString& line : QString::fromUtf8(jma.readAll()).split(u'\n', Qt::SkipEmptyParts))
            listed.insert(line.section(u',', 3, 3));
        // Set equality works in both directions: no address may point at an unlisted code, and no
        // listed code may go without an address.
        QCOMPARE(addressed, listed);
        // Naming two codes keeps the test from passing with both sets empty or with these two
        // dropped from both.
        QVERIFY(addressed.contains(u"4220202"_s) && addressed.contains(u"4621502"_s));
    }

    void onlyTheNorthernTerritoriesHaveNoArea()
    {
        QSet<QString> withoutArea;
        for (const TMunicipalityAddress& address : FAddresses) {
            if (address.AreaCode.isEmpty())
                withoutArea.insert(address.Code5);
        }
        // The set must be exact, so a seventh municipality losing its area fails as surely as one
        // of these six gaining one.
        QCOMPARE(withoutArea, (QSet<QString>{u"01695"_s, u"01696"_s, u"01697"_s, u"01698"_s, u"01699"_s, u"01700"_s}));
    }

private:
    QTemporaryDir FLogDir;
    QList<TMunicipalityAddress> FAddresses;
};

QTEST_GUILESS_MAIN(TestAreaCodeMunicipalities)
#include "tst_AreaCodeMunicipalities.moc"
