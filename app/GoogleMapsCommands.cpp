#include "GoogleMapsUnit.h"

#include "AppState.h"
#include "ErrorLog.h"
#include "Exception.h"
#include "JavaScriptLiteral.h"
#include "NumberText.h"
#include "SG.ScriptGate.h"
#include "SplitFirst.h"

#include <QLineEdit>

#include <memory>

// The map commands of the toolbar, and what the page hands the window.

void TGoogleMapsForm::SearchEditButton1Click()
{
    if (Edit1->text().isEmpty())
        return;
    SearchAddress(Edit1->text());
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

// Unguarded: a failure goes to the application's default handling. The address travels
// as a string literal, so the page receives exactly the box's text and never runs it.
void TGoogleMapsForm::SearchAddress(const QString& Address)
{
    FScriptGate->CallScript(QStringLiteral("codeAddress(") + JavaScriptStringLiteral(Address) + u')', {});
}

void TGoogleMapsForm::MapCenterToMarkerCenter()
{
    try {
        FScriptGate->CallScript(QStringLiteral("setMapCenterToMarkerCenter()"), {});
    } catch (const std::exception& error) {
        WriteErrorLog(QStringLiteral("TGoogleMapsForm.MapCenterToMarkerCenter"), MessageOf(error));
    }
}

void TGoogleMapsForm::centerMarker()
{
    try {
        FScriptGate->CallScript(QStringLiteral("centerMarker()"), {});
    } catch (const std::exception& error) {
        WriteErrorLog(QStringLiteral("TGoogleMapsForm.centerMarker"), MessageOf(error));
    }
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
    try {
        FScriptGate->CallScript(QStringLiteral("codeLatLng()"), {});
        for (int poll = 0; poll < 10; ++poll) {
            WaitWithMessages(100);
            if (AppClosing)
                return;
            FScriptGate->CallScript(QStringLiteral("getAddressAfter()"), addressHandler);
        }
    } catch (const std::exception& error) {
        WriteErrorLog(QStringLiteral("TGoogleMapsForm.GetAddressFromPos"), MessageOf(error));
    }
}

// Unguarded: a failure reaches the bridge, which reports the call as failed.
void TGoogleMapsForm::SetLatLon(float Lat, float Lon)
{
    SetCell(1, PointRow::Latitude, NumberToText(double(Lat)));
    SetCell(1, PointRow::Longitude, NumberToText(double(Lon)));
}

void TGoogleMapsForm::SetAddress(const QString& Address)
{
    try {
        Edit1->setText(Address);
    } catch (const std::exception& error) {
        WriteErrorLog(QStringLiteral("TGoogleMapsForm.SetAddress"), MessageOf(error));
    }
}
