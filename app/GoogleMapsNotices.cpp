#include "app/GoogleMapsUnit.h"

#include "bridge/SG.ScriptGate.h"
#include "core/system/AppState.h"
#include "core/system/ErrorLog.h"
#include "core/text/JavaScriptLiteral.h"

#include <QDir>
#include <QTableWidget>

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

void TGoogleMapsForm::ShowInformationFailures(const QString& address)
{
    if (Cell(1, PointRow::CityName).isEmpty()) {
        const QString why = QStringLiteral("住所「%1」から市区町村を特定できませんでした。\n"
                                           "都道府県名から始まる住所にするか、住所取得を使ってください。")
                                .arg(QuotedAddress(address));
        for (int row = PointRow::AreaName; row <= PointRow::CityName; ++row)
            StringGrid1->item(row, 1)->setToolTip(why);
        ShowNotice(QStringLiteral("住所から市区町村を特定できません"));
    }
    // "error" is the text the amplification row shows for a failed request or answer.
    if (Cell(1, PointRow::Amplification) == u"error") {
        StringGrid1->item(PointRow::Amplification, 1)
            ->setToolTip(QStringLiteral("J-SHIS から地盤増幅率を取得できませんでした。\n"
                                        "要求が失敗した理由は %1 に記録されます。")
                             .arg(ErrorLogPath()));
        ShowNotice(QStringLiteral("地盤増幅率を取得できません（詳細は HelperError.log）"));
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
