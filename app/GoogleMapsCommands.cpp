#include "app/GoogleMapsUnit.h"

#include "app/MapLayerSetting.h"
#include "app/SondravaApplication.h"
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

// Asks the page to reverse-geocode the marker and polls for the answer ten times, 100 ms
// apart; every non-empty answer, less the text up to its first blank, goes into the box.
void TGoogleMapsForm::GetAddressFromPos()
{
    auto address = std::make_shared<QString>();
    const TScriptGateResultProc addressHandler = [this, address](const QString& answer) {
        if (answer.isEmpty())
            return;
        *address = answer;
        SplitFirst(*address, QStringLiteral(" "));
        Edit1->setText(*address);
    };
    RunGuarded(QStringLiteral("TGoogleMapsForm.GetAddressFromPos"), [&] {
        FScriptGate->CallScript(QStringLiteral("codeLatLng()"), {});
        for (int poll = 0; poll < 10; ++poll) {
            WaitWithMessages(100);
            if (AppClosing)
                return;
            FScriptGate->CallScript(QStringLiteral("getAddressAfter()"), addressHandler);
        }
    });
}

// Unguarded: a failure reaches the bridge, which reports the call as failed.
void TGoogleMapsForm::SetLatLon(float Lat, float Lon)
{
    SetCell(1, PointRow::Latitude, NumberToText(double(Lat)));
    SetCell(1, PointRow::Longitude, NumberToText(double(Lon)));
}

void TGoogleMapsForm::SetAddress(const QString& Address)
{
    RunGuarded(QStringLiteral("TGoogleMapsForm.SetAddress"), [&] { Edit1->setText(Address); });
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
