#include "FakeJshis.h"
#include "FakeProxy.h"
#include "PageScript.h"
#include "WindowTesting.h"
#include "app/GoogleMapsUnit.h"
#include "app/MapPageScheme.h"
#include "app/SondravaApplication.h"
#include "app/WindowProcess.h"
#include "core/system/AppState.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <memory>

// The information and copy buttons in the real window, against a local J-SHIS stand-in.
class TestWindowInformation : public QObject {
    Q_OBJECT
private:
    // Records a test failure when `ClickButton` cannot press the named button.
    void Click(const char* name) { QVERIFY(ClickButton(FForm.get(), name)); }

    // The point, and its address as the page hands it over for that point (after a search or
    // a typed point): the address belongs to the point, and 情報取得 takes it as it is.
    void SetPoint(const QString& address, const QString& latitude, const QString& longitude)
    {
        // Writes the latitude and longitude cells first and then the address, as the page hands
        // them over, so the address belongs to this point.
        FForm->SetCell(1, 0, latitude);
        FForm->SetCell(1, 1, longitude);
        FForm->SetAddress(address);
    }

    // Column 1 of rows 0 to 7, indexed by row; `mid(2, 5)` is therefore rows 2 to 6, the rows a
    // lookup fills.
    QStringList Values() const
    {
        QStringList values;
        for (int row = 0; row < 8; ++row)
            values << FForm->Cell(1, row);
        return values;
    }

    QString Log() const { return ReadErrorLog(FWork.path()); }

    // The tooltips under test sit on these value-column items of `StringGrid1`.
    QTableWidgetItem* ValueItem(int row) const
    {
        return FForm->findChild<QTableWidget*>(QStringLiteral("StringGrid1"))->item(row, 1);
    }

    // The map page once it can show notices, and the texts of the notices on show.
    QWebEnginePage* MapPage() const { return FForm->findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"))->page(); }
    // Polls every 100 ms for up to 20 s until the page defines `showNotice`, and returns false on
    // timeout. Tests that read notices wait here first.
    bool WaitForMapPage() const
    {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            if (RunInPage(MapPage(), QStringLiteral("typeof showNotice === 'function'")).toBool())
                return true;
            QTest::qWait(100);
        }
        return false;
    }
    // Returns the `textContent` of each `.notice` inside `#notices`, in document order.
    QStringList Notices() const
    {
        return RunInPage(MapPage(),
                         QStringLiteral("Array.from(document.querySelectorAll('#notices .notice'),"
                                        " function (e) { return e.textContent; })"))
            .toStringList();
    }

    TFakeJshis FServer;
    QTemporaryDir FWork;
    std::unique_ptr<TGoogleMapsForm> FForm;

private Q_SLOTS:
    // The server URL and CA file are set for the whole process before any form exists. Making the
    // temporary directory current places HelperError.log where `Log` reads it.
    void initTestCase()
    {
        QVERIFY2(FServer.Start(), qPrintable(FServer.Error()));
        qputenv("SONDRAVA_JSHIS_URL", FServer.BaseUrl().toUtf8());
        qputenv("SONDRAVA_CA_FILE", FServer.CertificateFile().toUtf8());
        QVERIFY(QDir::setCurrent(FWork.path()));
    }

    void init()
    {
        AppClosing = false;
        QFile::remove(FWork.filePath(QStringLiteral("HelperError.log")));
        // Every test starts from the "arv" scenario, whatever the previous one left set.
        QVERIFY(FServer.SetScenario(QStringLiteral("arv")));
        FForm = std::make_unique<TGoogleMapsForm>();
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    }
    void cleanup()
    {
        FForm.reset();
        // Unsetting `https_proxy` keeps the proxy of `informationThroughTheProxy` from reaching
        // later tests.
        qunsetenv("https_proxy");
    }

    // An empty or out-of-range latitude, such as "" or 1e39, is rejected as a Single before any
    // request: rows 2 to 5 still come from the address, the factor stays "old factor" and the
    // reason is logged. A point outside the covered area makes no request and empties the factor
    // without logging. A 500 answer writes "error" and logs the HTTP status under `GetMeshInfo`.
    void informationCommand_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("values"); // rows 2..6 afterwards
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("logged"); // a pattern of the whole log; empty: no log
        const QStringList before = {"old area", "old code", "old pref", "old city", "old factor"};
        QTest::newRow("address and point")
            << "東京都新宿区西新宿二丁目"
            << "35.6894989013672"
            << " 139.691696166992"
            << "arv" << QStringList{"東京都２３区", "350", "東京都", "新宿区", "1.29"} << 1 << "";
        QTest::newRow("town written without its district")
            << "東京都日の出町平井"
            << "35.7421"
            << "139.2570"
            << "arv" << QStringList{"東京都多摩西部", "352", "東京都", "西多摩郡日の出町", "1.29"} << 1 << "";
        QTest::newRow("partial name gives no area") << "東京都あああ"
                                                    << "35.6894989013672"
                                                    << " 139.691696166992"
                                                    << "arv" << QStringList{"", "", "", "", "1.29"} << 1 << "";
        // 情報取得 asks the page for the marker's address, which the unreachable service cannot
        // give: no area, only the point's amplification.
        QTest::newRow("empty address, no address for the marker: the amplification only")
            << ""
            << "35"
            << "135"
            << "arv" << QStringList{"", "", "", "", "1.29"} << 1 << "";
        QTest::newRow("no latitude yet")
            << "東京都新宿区"
            << ""
            << "139"
            << "arv" << QStringList{"東京都２３区", "350", "東京都", "新宿区", "old factor"} << 0
            << "^\\d{8}-\\d{6}> TGoogleMapsForm\\.SpeedButton2Click:'' は Single 型の値として有効な浮動小数点値ではありません$";
        QTest::newRow("latitude beyond single")
            << "東京都新宿区"
            << "1e39"
            << "139"
            << "arv" << QStringList{"東京都２３区", "350", "東京都", "新宿区", "old factor"} << 0
            << "^\\d{8}-\\d{6}> TGoogleMapsForm\\.SpeedButton2Click:'1e39' は Single 型の値として有効な浮動小数点値ではありません$";
        QTest::newRow("point outside the covered area")
            << "東京都新宿区"
            << "19.99"
            << "139"
            << "arv" << QStringList{"東京都２３区", "350", "東京都", "新宿区", ""} << 0 << "";
        QTest::newRow("service fails") << "東京都新宿区"
                                       << "35"
                                       << "139"
                                       << "500" << QStringList{"東京都２３区", "350", "東京都", "新宿区", "error"} << 1
                                       << "^\\d{8}-\\d{6}> GetMeshInfo:HTTP/1\\.[01] 500[^>]*$";
    }
    // Sets the point before the old row texts, so a lookup must overwrite them. Row 7 carries a
    // marker to show that the lookup never writes past row 6. The point cells must come out
    // unchanged.
    void informationCommand()
    {
        QFETCH(QString, address);
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        QFETCH(QString, scenario);
        QFETCH(QStringList, values);
        QFETCH(int, requests);
        QFETCH(QString, logged);
        QVERIFY(WaitForMapPage());
        // The point first: rows written before it would belong to the point before.
        SetPoint(address, latitude, longitude);
        const QStringList before = {"old area", "old code", "old pref", "old city", "old factor"};
        for (int row = 2; row <= 6; ++row)
            FForm->SetCell(1, row, before[row - 2]);
        FForm->SetCell(1, 7, QStringLiteral("row 7"));
        QVERIFY(FServer.SetScenario(scenario));

        Click("SpeedButton2");

        QCOMPARE(Values().mid(2, 5), values);
        QCOMPARE(Values().mid(0, 2), QStringList({latitude, longitude}));
        QCOMPARE(FForm->Cell(1, 7), QStringLiteral("row 7"));
        QCOMPARE(FServer.Requests().size(), requests);
        if (logged.isEmpty())
            QCOMPARE(Log(), QString());
        else
            QVERIFY2(QRegularExpression(logged).match(Log()).hasMatch(), qPrintable(Log()));
    }

    // Behind a proxy that wants credentials: they come from the proxy address, the request
    // goes through one tunnel to the server and the factor arrives as without a proxy.
    void informationThroughTheProxy()
    {
        // The credentials go only into the proxy URL. There must be exactly one tunnel, to the
        // server's local port, answered 200, carrying the single request the server sees.
        TFakeProxy proxy;
        QVERIFY2(proxy.Start(), qPrintable(proxy.Error()));
        QVERIFY(proxy.RequireCredentials(QStringLiteral("someone:s3cret")));
        qputenv("https_proxy", proxy.Url(QStringLiteral("someone:s3cret")).toUtf8());
        SetPoint(QStringLiteral("東京都新宿区"), QStringLiteral("35"), QStringLiteral("139"));

        Click("SpeedButton2");

        QCOMPARE(Values().mid(2, 5), QStringList({"東京都２３区", "350", "東京都", "新宿区", "1.29"}));
        const QJsonArray tunnels = proxy.Tunnels();
        QCOMPARE(tunnels.size(), 1);
        QCOMPARE(tunnels[0][QStringLiteral("target")].toString(), QStringLiteral("127.0.0.1:%1").arg(FServer.Port()));
        QCOMPARE(tunnels[0][QStringLiteral("status")].toInt(), 200);
        QCOMPARE(FServer.Requests().size(), 1);
        QCOMPARE(Log(), QString());
    }

    // The factor cell is emptied between the two lookups, so "1.29" proves the second lookup wrote
    // it. After the blank address, rows 2 and 3 keep the earlier area while rows 4 and 5 are
    // emptied.
    void blankAddressKeepsThePreviousArea()
    {
        SetPoint(QStringLiteral("東京都新宿区"), QStringLiteral("35"), QStringLiteral("139"));
        Click("SpeedButton2");
        FForm->SetCell(1, 6, QString());
        SetPoint(QStringLiteral("   "), QStringLiteral("35"), QStringLiteral("139"));
        Click("SpeedButton2");
        QCOMPARE(Values().mid(2, 5), QStringList({"東京都２３区", "350", "", "", "1.29"}));
    }

    // A failed lookup leaves the grid's texts as they are and says why: a tooltip on each row
    // that failed, naming the log and its folder where the log has more, and a notice on the
    // map. A success clears what an earlier failure said.
    void failuresAreShown_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("noMunicipality");
        QTest::addColumn<bool>("noAmplification");
        QTest::addColumn<bool>("logged");    // a failed request, whose reason the log has
        QTest::addColumn<QString>("quoted"); // the address as the tooltip quotes it
        QTest::newRow("J-SHIS down") << "東京都新宿区"
                                     << "500" << false << true << true << "東京都新宿区";
        QTest::newRow("answer without the value") << "東京都新宿区"
                                                  << "no-element" << false << true << false << "東京都新宿区";
        QTest::newRow("unknown address") << "東京都あああ"
                                         << "arv" << true << false << false << "東京都あああ";
        QTest::newRow("both") << "東京都あああ"
                              << "503" << true << true << true << "東京都あああ";
        QTest::newRow("success") << "東京都新宿区"
                                 << "arv" << false << false << false << "東京都新宿区";
        // A pasted page as the address: the tooltip quotes its first 40 characters.
        QTest::newRow("unknown address longer than a tooltip line")
            << QStringLiteral("東京都") + QString(97, u'あ') << "arv" << true << false << false
            << QStringLiteral("東京都") + QString(37, u'あ') + u'…';
    }
    // Every area and factor tooltip first says "from an earlier lookup", so a success must clear
    // them. Area rows quote the address, and the long row's 3 + 97 characters shrink to 40
    // followed by '…'. The factor tooltip names the log by its native path. A GetMeshInfo entry
    // appears only for failed requests (500, 503), not for an answer without the value.
    void failuresAreShown()
    {
        QFETCH(QString, address);
        QFETCH(QString, scenario);
        QFETCH(bool, noMunicipality);
        QFETCH(bool, noAmplification);
        QFETCH(bool, logged);
        QFETCH(QString, quoted);
        QVERIFY(WaitForMapPage());
        for (int row = PointRow::AreaName; row <= PointRow::Amplification; ++row)
            ValueItem(row)->setToolTip(QStringLiteral("from an earlier lookup"));
        QVERIFY(FServer.SetScenario(scenario));
        SetPoint(address, QStringLiteral("35"), QStringLiteral("139"));

        Click("SpeedButton2");

        QCOMPARE(Values()[PointRow::Amplification], noAmplification ? QStringLiteral("error") : QStringLiteral("1.29"));
        const QString areaWhy = QStringLiteral("住所「%1」から市区町村を特定できませんでした。\n"
                                               "都道府県名から始まる住所にするか、住所取得を使ってください。")
                                    .arg(quoted);
        for (int row = PointRow::AreaName; row <= PointRow::CityName; ++row)
            QCOMPARE(ValueItem(row)->toolTip(), noMunicipality ? areaWhy : QString());
        const QString logPath = QDir::toNativeSeparators(FWork.filePath(QStringLiteral("HelperError.log")));
        QCOMPARE(ValueItem(PointRow::Amplification)->toolTip(),
                 noAmplification ? QStringLiteral("J-SHIS から地盤増幅率を取得できませんでした。\n"
                                                  "要求が失敗した理由は %1 に記録されます。")
                                       .arg(logPath)
                                 : QString());
        // The log the tooltip names holds the reason of a failed request.
        QCOMPARE(Log().contains(QStringLiteral("> GetMeshInfo:")), logged);

        const QStringList notices = Notices();
        QCOMPARE(notices.contains(QStringLiteral("住所から市区町村を特定できません")), noMunicipality);
        QCOMPARE(notices.contains(QStringLiteral("J-SHIS から地盤増幅率を取得できません（詳細は HelperError.log）")),
                 noAmplification);
    }

    // A fresh form's copy asks exactly one question, which the answerer answers with "CopyAnyway".
    // The map then shows the confirmation notice.
    void copyIsConfirmedOnTheMap()
    {
        QVERIFY(WaitForMapPage());
        QVERIFY(!Notices().contains(QStringLiteral("コピーしました")));
        const TQuestionAnswerer answerer(QStringLiteral("CopyAnyway"));
        Click("SpeedButton5");
        QCOMPARE(answerer.Questions().size(), 1);
        QVERIFY(Notices().contains(QStringLiteral("コピーしました")));
    }

    void copyPutsTheGridOnTheDesktopClipboard()
    {
        SetPoint(QStringLiteral("東京都千代田区丸の内一丁目"), QStringLiteral("35.6812362670898"),
                 QStringLiteral(" 139.767120361328"));
        Click("SpeedButton2");
        // Written after the lookup, this text must stay out of the copy, which ends at the
        // amplification row.
        FForm->SetCell(1, 7, QStringLiteral("never copied"));
        Click("SpeedButton5");
        const QString line = QStringLiteral(
            "緯度=35.6812362670898,経度= 139.767120361328,エリア名=東京都２３区,エリアコード=350,"
            "都道府県=東京都,市区町村=千代田区,地盤増幅率=1.29");
        QCOMPARE(QGuiApplication::clipboard()->text(), line);
        // The copied line takes the cells as they are, including the longitude's leading blank,
        // and must reach the desktop clipboard as well as Qt's.
        QCOMPARE(ClipboardOfTheDesktop(), line);
    }

    // While the service keeps the answer back, the window goes on painting with the wait
    // cursor and drops the user's input; a close abandons the request, writes nothing and
    // logs nothing.
    void closeDuringAStalledRequest()
    {
        // The "silent" scenario keeps the answer back, so the click is still waiting when both
        // timers fire.
        QVERIFY(FServer.SetScenario(QStringLiteral("silent")));
        SetPoint(QStringLiteral("東京都新宿区"), QStringLiteral("35"), QStringLiteral("139"));
        FForm->SetCell(1, 6, QStringLiteral("old factor"));
        TPaintCount paints(FForm.get());
        Qt::CursorShape cursorDuringTheWait = Qt::ArrowCursor;
        int paintsBefore = -1;
        // At 300 ms, during the wait, this records the override cursor and paint count and changes
        // row 7 to cause a repaint. It also sets the clipboard, then clicks copy and types into
        // the box. The later checks show that the click and the typing were dropped.
        QTimer::singleShot(300, FForm.get(), [&] {
            cursorDuringTheWait = QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape()
                                                                    : Qt::ArrowCursor;
            paintsBefore = paints.Count();
            FForm->SetCell(1, 7, QStringLiteral("repainted"));
            QGuiApplication::clipboard()->setText(QStringLiteral("before"));
            QTest::mouseClick(FForm->findChild<QWidget*>(QStringLiteral("SpeedButton5")), Qt::LeftButton);
            QTest::keyClicks(FForm->findChild<QWidget*>(QStringLiteral("Edit1")), QStringLiteral("x"));
        });
        // Closing at 800 ms must end the wait; the click has to return within 2 s.
        QTimer::singleShot(800, FForm.get(), [&] { FForm->close(); });
        QElapsedTimer clock;
        clock.start();
        Click("SpeedButton2");
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(AppClosing);
        QCOMPARE(cursorDuringTheWait, Qt::WaitCursor);
        QVERIFY2(paintsBefore >= 0 && paints.Count() > paintsBefore, qPrintable(QString::number(paints.Count())));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(FForm->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text(), QStringLiteral("東京都新宿区"));
        // Rows 2 to 5 stay as empty as on a fresh form and the old factor survives, so the
        // abandoned request wrote nothing.
        QCOMPARE(Values().mid(2, 5), QStringList({"", "", "", "", "old factor"}));
        QCOMPARE(FServer.Requests().size(), 1);
        QCOMPARE(Log(), QString());
    }

    // On an empty grid, once the copy's question is answered, every label is still copied with an
    // empty value.
    void copyOfAnEmptyGrid()
    {
        const TQuestionAnswerer answerer(QStringLiteral("CopyAnyway"));
        Click("SpeedButton5");
        QCOMPARE(ClipboardOfTheDesktop(),
                 QStringLiteral("緯度=,経度=,エリア名=,エリアコード=,都道府県=,市区町村=,地盤増幅率="));
    }
};

int main(int argc, char** argv)
{
    // `PrepareWindowProcess` runs before the application object is constructed.
    PrepareWindowProcess();
    TSondravaApplication application(argc, argv);
    TestWindowInformation test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowInformation.moc"
