#include "app/GoogleMapsUnit.h"

#include "app/MapLayerSetting.h"
#include "app/SondravaApplication.h"
#include "app/support/PointBoundGrid.h"
#include "app/support/SplitFirst.h"
#include "app/support/WaitWithMessages.h"
#include "bridge/SG.ScriptGate.h"
#include "core/system/AppState.h"
#include "core/system/ErrorLog.h"
#include "core/text/JavaScriptLiteral.h"
#include "core/text/NumberText.h"

#include <QLineEdit>
#include <QWebEngineView>

#include <memory>

// The map commands of the toolbar, and what the page hands the window.

void TGoogleMapsForm::SearchEditButton1Click()
{
    if (Edit1->text().isEmpty())
        return;
    RunShowingFailure([this] { SearchAddress(Edit1->text()); });
}

void TGoogleMapsForm::SpeedButton1Click()
{
    MapCenterToMarkerCenter();
    GetAddressFromPos();
}

void TGoogleMapsForm::SpeedButton3Click()
{
    MapCenterToMarkerCenter();
}

void TGoogleMapsForm::SpeedButton4Click()
{
    centerMarker();
}

// Unguarded: a failure goes to the caller, which shows it to the user. The address travels
// as a string literal, so the page receives exactly the box's text and never runs it.
void TGoogleMapsForm::SearchAddress(const QString& Address)
{
    FScriptGate->CallScript(QStringLiteral("codeAddress(") + JavaScriptStringLiteral(Address) + u')', {});
}

void TGoogleMapsForm::MapCenterToMarkerCenter()
{
    RunGuarded(QStringLiteral("TGoogleMapsForm.MapCenterToMarkerCenter"),
               [&] { FScriptGate->CallScript(QStringLiteral("setMapCenterToMarkerCenter()"), {}); });
}

void TGoogleMapsForm::centerMarker()
{
    RunGuarded(QStringLiteral("TGoogleMapsForm.centerMarker"),
               [&] { FScriptGate->CallScript(QStringLiteral("centerMarker()"), {}); });
}

// Asks the page to reverse-geocode the marker and polls for the answer, 100 ms apart; every
// non-empty answer, less the text up to its first blank, goes into the box. The address is
// the point's only while the point stays: one that comes after a move is shown, not kept.
TGoogleMapsForm::TAddressAnswer TGoogleMapsForm::GetAddressFromPos(bool untilAnswered)
{
    // The page waits up to a second between two questions to the service, which answers
    // within ten: the information command waits for its answer as long.
    constexpr int ButtonPolls = 10;
    constexpr int AnswerPolls = 120;
    const quint64 pointAsked = FPointGrid->PointChanges();
    auto address = std::make_shared<QString>();
    TAddressAnswer result = TAddressAnswer::None;
    const TScriptGateResultProc addressHandler = [this, address, pointAsked, &result](const QString& answer) {
        if (answer.isEmpty())
            return;
        *address = answer;
        SplitFirst(*address, QStringLiteral(" "));
        SetPointAddress(*address);
        result = FPointGrid->PointChanges() == pointAsked ? TAddressAnswer::ForThePoint
                                                          : TAddressAnswer::ForAnEarlierPoint;
        if (result != TAddressAnswer::ForThePoint)
            FPointAddress.reset();
    };
    auto state = std::make_shared<QString>();
    const TScriptGateResultProc stateHandler = [state](const QString& answer) { *state = answer; };
    RunGuarded(QStringLiteral("TGoogleMapsForm.GetAddressFromPos"), [&] {
        FScriptGate->CallScript(QStringLiteral("codeLatLng()"), {});
        for (int poll = 0; poll < (untilAnswered ? AnswerPolls : ButtonPolls); ++poll) {
            WaitWithMessages(100);
            if (AppClosing)
                return;
            if (untilAnswered) {
                state->clear();
                FScriptGate->CallScript(QStringLiteral("getAddressState()"), stateHandler);
                if (*state == u"asking" || state->isEmpty())
                    continue;
                if (*state != u"found")
                    return;
            }
            FScriptGate->CallScript(QStringLiteral("getAddressAfter()"), addressHandler);
            if (untilAnswered)
                return;
        }
    });
    return result;
}

bool TGoogleMapsForm::AddressBelongsToPoint() const
{
    return FPointAddress && !Edit1->text().isEmpty() && FPointAddress->Text == Edit1->text()
        && FPointAddress->PointChanges == FPointGrid->PointChanges();
}

void TGoogleMapsForm::SetPointAddress(const QString& address)
{
    // Replaced as an edit, so that a text the user typed comes back with Ctrl+Z.
    if (Edit1->text() != address) {
        Edit1->selectAll();
        Edit1->insert(address);
    }
    FPointAddress = TPointAddress{Edit1->text(), FPointGrid->PointChanges()};
}

// Unguarded: a failure reaches the bridge, which reports the call as failed.
void TGoogleMapsForm::SetLatLon(float Lat, float Lon)
{
    ++FPointsReceived;
    SetCell(1, PointRow::Latitude, NumberToText(double(Lat)));
    SetCell(1, PointRow::Longitude, NumberToText(double(Lon)));
}

void TGoogleMapsForm::SetAddress(const QString& Address)
{
    RunGuarded(QStringLiteral("TGoogleMapsForm.SetAddress"), [&] { SetPointAddress(Address); });
}

// The page reports each layer the user chooses, so that the next start opens the map with it.
void TGoogleMapsForm::SetMapLayer(const QString& Layer)
{
    RunGuarded(QStringLiteral("TGoogleMapsForm.SetMapLayer"), [&] { StoreMapLayer(Layer); });
}

// The page shows a choice that the keyboard works (the candidates of a search typed into the
// address box): the map takes the keyboard, with the page's own focus where the page put it.
void TGoogleMapsForm::FocusMap()
{
    RunGuarded(QStringLiteral("TGoogleMapsForm.FocusMap"), [&] { WebBrowser1->setFocus(Qt::OtherFocusReason); });
}
