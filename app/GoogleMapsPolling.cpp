#include "app/GoogleMapsUnit.h"

#include "app/support/SplitFirst.h"
#include "app/support/TimerEx.h"
#include "app/support/WaitWithMessages.h"
#include "bridge/SG.ScriptGate.h"
#include "core/system/ErrorLog.h"

#include <memory>

// The latitude and longitude rows follow the marker: each tick asks the page for the
// marker's position and re-arms the timer when done, so polls never pile up.

void TGoogleMapsForm::TimerExTimer(QObject* /*Sender*/)
{
    FTimer->Enabled = false;
    GetMarkerPos();
    FTimer->Enabled = true;
}

void TGoogleMapsForm::GetMarkerPos()
{
    // The page takes its snapshot of the marker at the first call and hands it over at the
    // second; a point the page reports in between (a click, a typed point, a search) is newer
    // than the snapshot, which then gives way: written, it would take the grid back to the
    // point before until the next tick.
    const quint64 pointsBefore = FPointsReceived;
    // The answer reads "(latitude, longitude)"; the texts go into the grid as they stand.
    auto position = std::make_shared<QString>();
    const TScriptGateResultProc positionHandler = [this, position, pointsBefore](const QString& answer) {
        if (FPointsReceived != pointsBefore)
            return;
        *position = answer;
        SplitFirst(*position, QStringLiteral("("));
        SetCell(1, PointRow::Latitude, SplitFirst(*position, QStringLiteral(",")));
        SetCell(1, PointRow::Longitude, SplitFirst(*position, QStringLiteral(")")));
    };
    RunGuarded(QStringLiteral("TGoogleMapsForm.GetMarkerPos"), [&] {
        FScriptGate->CallScript(QStringLiteral("getMarkerPos()"), {});
        WaitWithMessages(100);
        FScriptGate->CallScript(QStringLiteral("getPosAfter()"), positionHandler);
    });
}
