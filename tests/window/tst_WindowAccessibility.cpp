#include "FakeGsi.h"
#include "FakeJshis.h"
#include "WindowStandIns.h"
#include "WindowTesting.h"
#include "app/GoogleMapsUnit.h"
#include "app/MapPageScheme.h"
#include "app/SondravaApplication.h"
#include "app/WindowProcess.h"
#include "core/system/AppState.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <algorithm>
#include <memory>

// With an assistive technology active (this test runs with Qt's switch that says so), the map
// page is read too: the browser engine builds the page's accessibility tree, and the marker,
// the layer control and the notices are in it beside the window's own controls.
class TestWindowAccessibility : public QObject {
    Q_OBJECT
private:
    // The names and descriptions of everything below that interface, depth first. The page's
    // nodes are classes of the browser engine's library, which exports no type information
    // for them: the sanitizer's check of their dynamic type cannot be made.
    __attribute__((no_sanitize("vptr"))) static void Collect(QAccessibleInterface* node, int depth, QStringList& texts)
    {
        if (!node || !node->isValid() || depth > 40 || texts.size() > 5000)
            return;
        texts << node->text(QAccessible::Name) + u'|' + node->text(QAccessible::Description);
        for (int child = 0; child < node->childCount(); ++child)
            Collect(node->child(child), depth + 1, texts);
    }
    QStringList Texts()
    {
        QStringList texts;
        Collect(QAccessible::queryAccessibleInterface(FForm.get()), 0, texts);
        return texts;
    }
    static bool Names(const QStringList& texts, const QString& name)
    {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const QString& text) { return text.startsWith(name + u'|'); });
    }

    TFakeGsi FGsi;
    TFakeJshis FJshis;
    QTemporaryDir FWork;
    std::unique_ptr<TGoogleMapsForm> FForm;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(StartWindowStandIns(FGsi, FJshis, FWork.path()), qPrintable(FJshis.Error()));
        // What a screen reader's connection does to Qt's side, which this display has no bus for.
        QAccessible::setActive(true);
    }

    void init()
    {
        AppClosing = false;
        QVERIFY(FJshis.SetScenario(QStringLiteral("arv")));
        FForm = std::make_unique<TGoogleMapsForm>();
        auto* browser = FForm->findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
        TPageLoadWatch mapPage(browser, MapPageUrl());
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        QVERIFY(mapPage.Wait());
        QTRY_COMPARE_WITH_TIMEOUT(FForm->Cell(1, 0), QStringLiteral("35.681236"), 10000);
    }
    void cleanup() { FForm.reset(); }

    void browserEngineIsToldAtItsStart()
    {
        QVERIFY2(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ').contains("--force-renderer-accessibility"),
                 qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").constData());
    }

    void mapPageIsInTheTree()
    {
        QTRY_VERIFY2_WITH_TIMEOUT(Names(Texts(), QStringLiteral("マーカ")), qPrintable(Texts().join(u'\n')), 10000);
        const QStringList texts = Texts();
        QVERIFY2(Names(texts, QStringLiteral("標準地図")), qPrintable(texts.join(u'\n'))); // the layer control
        QVERIFY2(Names(texts, QStringLiteral("拡大")), qPrintable(texts.join(u'\n')));
        QVERIFY2(Names(texts, QStringLiteral("住所")), qPrintable(texts.join(u'\n'))); // and the window's own
    }

    // A failed row says why to the screen reader as it says it to the mouse.
    void failureIsTheCellsDescription()
    {
        QVERIFY(FJshis.SetScenario(QStringLiteral("500")));
        FForm->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QString());
        QVERIFY(ClickButton(FForm.get(), "SpeedButton2"));
        QTableWidgetItem* factor = FForm->findChild<QTableWidget*>(QStringLiteral("StringGrid1"))->item(6, 1);
        QCOMPARE(factor->text(), QStringLiteral("error"));
        QVERIFY(!factor->toolTip().isEmpty());
        QCOMPARE(factor->data(Qt::AccessibleDescriptionRole).toString(), factor->toolTip());
        QVERIFY2(Texts().contains(QStringLiteral("error|") + factor->toolTip()), qPrintable(Texts().join(u'\n')));
    }
};

int main(int argc, char** argv)
{
    PrepareWindowProcess();
    TSondravaApplication application(argc, argv);
    TestWindowAccessibility test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowAccessibility.moc"
