/*
 * Checks which model texts GroundModelOf and HazardModelOf accept, what models the defaults are,
 * and how JshisMeshInfoUrl joins a server, an API path, a model, a format and a query into a URL.
 * A ground model is V and a number from 1. A hazard model is a four-digit year, AVR or MAX, and an
 * earthquake code. Anything with path tricks, query marks, line breaks or the other kind's form is
 * refused. urls() sets or unsets SONDRAVA_JSHIS_URL for each row, so the server part comes from
 * the environment at the moment of the call.
 */
#include "core/jshis/JshisApi.h"

#include <QTest>

// The models the two APIs can be asked for, and the URLs that ask them.
class TestJshisApi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void models_data()
    {
        QTest::addColumn<bool>("hazard");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("V4") << false << "V4" << true;
        QTest::newRow("V1") << false << "V1" << true;
        // Version numbers are not limited to one digit, but V0 is refused.
        QTest::newRow("a later V10") << false << "V10" << true;
        QTest::newRow("V0") << false << "V0" << false;
        QTest::newRow("lower case") << false << "v4" << false;
        QTest::newRow("version number alone") << false << "4" << false;
        // Dot segments and slashes after the version are refused, so a model text cannot climb out
        // of the API path.
        QTest::newRow("a path") << false << "V4/../../x" << false;
        QTest::newRow("empty ground") << false << "" << false;
        QTest::newRow("hazard as ground") << false << "Y2020/AVR/TTL_MTTL" << false;
        // Y2020/AVR/TTL_MTTL is refused as a ground model and accepted here; only the function
        // asked decides which form counts.
        QTest::newRow("2020 average") << true << "Y2020/AVR/TTL_MTTL" << true;
        QTest::newRow("2014 maximum") << true << "Y2014/MAX/TTL_MTTL" << true;
        QTest::newRow("another earthquake code") << true << "Y2020/AVR/PLE_NANKAI2" << true;
        // Only AVR and MAX pass as the middle part.
        QTest::newRow("unknown case") << true << "Y2020/MEAN/TTL_MTTL" << false;
        QTest::newRow("two-digit year") << true << "Y20/AVR/TTL_MTTL" << false;
        QTest::newRow("missing earthquake code") << true << "Y2020/AVR" << false;
        // A trailing slash, "..", a query or a line feed anywhere make the text invalid.
        QTest::newRow("trailing slash") << true << "Y2020/AVR/TTL_MTTL/" << false;
        QTest::newRow("dot segments") << true << "Y2020/AVR/.." << false;
        QTest::newRow("query in it") << true << "Y2020/AVR/TTL?x=1" << false;
        QTest::newRow("line break") << true << "Y2020/AVR/TTL_MTTL\n" << false;
        QTest::newRow("ground as hazard") << true << "V4" << false;
    }
    void models()
    {
        QFETCH(bool, hazard);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // A valid model keeps the text as its Path unchanged, and its Api follows the function
        // that made it.
        const std::optional<TJshisModel> model = hazard ? HazardModelOf(text) : GroundModelOf(text);
        QCOMPARE(model.has_value(), valid);
        if (model) {
            QCOMPARE(model->Path, text);
            QCOMPARE(model->Api, hazard ? TJshisApi::Hazard : TJshisApi::ShallowStructure);
        }
    }

    void defaults()
    {
        // The default models equal V4 and Y2024/AVR/TTL_MTTL read through the same functions.
        QCOMPARE(DefaultGroundModel(), GroundModelOf(u"V4").value());
        QCOMPARE(DefaultHazardModel(), HazardModelOf(u"Y2024/AVR/TTL_MTTL").value());
    }

    void urls_data()
    {
        QTest::addColumn<QString>("server"); // SONDRAVA_JSHIS_URL, empty for none
        QTest::addColumn<TJshisModel>("model");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("url");
        QTest::newRow("ground by mesh code")
            << "" << DefaultGroundModel() << "geojson" << JshisMeshCodeQuery("5339461132")
            << "https://www.j-shis.bosai.go.jp/map/api/sstrct/V4/meshinfo.geojson?meshcode=5339461132";
        QTest::newRow("hazard by mesh code")
            << "" << DefaultHazardModel() << "geojson" << JshisMeshCodeQuery("5339461132")
            << "https://www.j-shis.bosai.go.jp/map/api/pshm/Y2024/AVR/TTL_MTTL/meshinfo.geojson?meshcode=5339461132";
        QTest::newRow("the 2020 edition by name")
            << "" << HazardModelOf(u"Y2020/AVR/TTL_MTTL").value() << "geojson" << JshisMeshCodeQuery("5339461132")
            << "https://www.j-shis.bosai.go.jp/map/api/pshm/Y2020/AVR/TTL_MTTL/meshinfo.geojson?meshcode=5339461132";
        // The position is written longitude first, then latitude, and ends with epsg=4326.
        QTest::newRow("ground by position, longitude first")
            << "" << GroundModelOf(u"V3").value() << "gml" << JshisPositionQuery(35.681236, 139.767125)
            << "https://www.j-shis.bosai.go.jp/map/api/sstrct/V3/meshinfo.gml?position=139.767125,35.681236&epsg=4326";
        // Whole degrees are written without a decimal point.
        QTest::newRow("whole degrees without decimals")
            << "" << GroundModelOf(u"V3").value() << "gml" << JshisPositionQuery(35, 135)
            << "https://www.j-shis.bosai.go.jp/map/api/sstrct/V3/meshinfo.gml?position=135,35&epsg=4326";
        // The server from the environment loses its trailing slash, so no double slash comes
        // before map/api.
        QTest::newRow("another server, its slash dropped")
            << "https://127.0.0.1:8443/" << HazardModelOf(u"Y2014/MAX/TTL_MTTL").value() << "geojson"
            << JshisMeshCodeQuery("3036500632")
            << "https://127.0.0.1:8443/map/api/pshm/Y2014/MAX/TTL_MTTL/meshinfo.geojson?meshcode=3036500632";
    }
    void urls()
    {
        QFETCH(QString, server);
        QFETCH(TJshisModel, model);
        QFETCH(QString, format);
        QFETCH(QString, query);
        QFETCH(QString, url);
        // Each row sets or clears the variable itself, since an earlier row's value would
        // otherwise carry over.
        if (server.isEmpty())
            qunsetenv("SONDRAVA_JSHIS_URL");
        else
            qputenv("SONDRAVA_JSHIS_URL", server.toUtf8());
        QCOMPARE(JshisMeshInfoUrl(model, format, query), url);
    }
};

QTEST_APPLESS_MAIN(TestJshisApi)
#include "tst_JshisApi.moc"
