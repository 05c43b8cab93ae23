#include "app/GoogleMapsUnit.h"

#include "bridge/SG.ScriptGate.h"
#include "core/system/AppState.h"
#include "core/system/ErrorLog.h"
#include "core/text/JavaScriptLiteral.h"

#include <QDesktopServices>
#include <QDir>
#include <QTableWidget>
#include <QUrl>

// What the user is told when the information command fell short. The grid's texts stay as
// they are, since the copy line carries them to a receiver that knows them: the rows that
// failed get a tooltip that says why and where more is written, and the map shows a short
// notice, so that a user who started the program from a menu learns of it too.

namespace {

// An address as a tooltip quotes it: short enough to stay one line.
QString QuotedAddress(const QString& address)
{
    constexpr qsizetype MaxShown = 40;
    return address.size() <= MaxShown ? address : address.left(MaxShown) + u'…';
}

QString ErrorLogPath()
{
    return QDir::toNativeSeparators(QDir(AppDirectory).filePath(QStringLiteral("HelperError.log")));
}

} // namespace

// Seen as a tooltip, and read by a screen reader as the cell's description.
void TGoogleMapsForm::Explain(int row, const QString& why)
{
    QTableWidgetItem* item = StringGrid1->item(row, 1);
    item->setToolTip(why);
    item->setData(Qt::AccessibleDescriptionRole, why);
}

void TGoogleMapsForm::ShowInformationFailures(const QString& address)
{
    // No address: the marker's could not be had, and the notice that said so says enough.
    if (address.isEmpty()) {
        for (int row = PointRow::AreaName; row <= PointRow::CityName; ++row)
            Explain(row,
                    QStringLiteral("マーカ位置の住所を取得できなかったため、市区町村を特定できませんでした。\n"
                                   "住所取得をやり直すか、住所を検索してください。"));
    } else if (Cell(1, PointRow::CityName).isEmpty()) {
        const QString why = QStringLiteral("住所「%1」から市区町村を特定できませんでした。\n"
                                           "都道府県名から始まる住所にするか、住所取得を使ってください。")
                                .arg(QuotedAddress(address));
        for (int row = PointRow::AreaName; row <= PointRow::CityName; ++row)
            Explain(row, why);
        ShowNotice(QStringLiteral("住所から市区町村を特定できません"));
    }
    // "error" is the text the amplification row shows for a failed request or answer.
    if (Cell(1, PointRow::Amplification) == u"error") {
        Explain(PointRow::Amplification,
                QStringLiteral("J-SHIS から地盤増幅率を取得できませんでした。\n"
                               "要求が失敗した理由は %1 に記録されます。")
                    .arg(ErrorLogPath()));
        ShowNotice(QStringLiteral("J-SHIS から地盤増幅率を取得できません（詳細は HelperError.log）"));
    }
}

// The page's notice fades by itself. A page that is not there yet (still loading) misses
// the notice and nothing else: the tooltips and the log stay.
void TGoogleMapsForm::ShowNotice(const QString& text)
{
    if (AppClosing)
        return;
    RunGuarded(QStringLiteral("TGoogleMapsForm.ShowNotice"), [&] {
        FScriptGate->CallScript(
            QStringLiteral("window.showNotice && showNotice(") + JavaScriptStringLiteral(text) + u')', {});
    });
}

// Shown in the map's attribution whenever the grid shows an amplification factor: the
// factor is J-SHIS's, and its terms ask for the credit where it is shown.
void TGoogleMapsForm::ShowAmplificationCredit()
{
    if (AppClosing)
        return;
    const QString factor = Cell(1, PointRow::Amplification);
    const bool shown = !factor.isEmpty() && factor != u"error";
    RunGuarded(QStringLiteral("TGoogleMapsForm.ShowAmplificationCredit"), [&] {
        FScriptGate->CallScript(QStringLiteral("window.showAmplificationCredit && showAmplificationCredit(%1)")
                                    .arg(shown ? QStringLiteral("true") : QStringLiteral("false")),
                                {});
    });
}

// A page call that failed (a method that threw, an argument that did not convert, a name the
// window does not know) is the page's or the window's fault, never the user's: it is logged.
void TGoogleMapsForm::ReportPageCallError(const std::exception* E)
{
    WriteErrorLog(QStringLiteral("TGoogleMapsForm.ScriptGateCallError"),
                  E ? MessageOf(*E) : QStringLiteral("nil error"));
}

// The map's links (the tiles' and the map library's sources, the J-SHIS credit) open in the
// system's browser: the map's own view shows the map and nothing else.
void TGoogleMapsForm::OpenOutside(const QUrl& url)
{
    if (url.scheme() == u"https")
        QDesktopServices::openUrl(url);
    else
        WriteErrorLog(QStringLiteral("TGoogleMapsForm.OpenOutside"),
                      QStringLiteral("not opened: %1").arg(url.toDisplayString().left(200)));
}
