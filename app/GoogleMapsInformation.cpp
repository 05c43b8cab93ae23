#include "GoogleMapsUnit.h"

#include "AppState.h"
#include "ErrorLog.h"
#include "Exception.h"
#include "MeshInfoRequest.h"
#include "PointInformation.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

// The information and copy buttons.

void TGoogleMapsForm::SpeedButton2Click()
{
    if (Edit1->text().isEmpty())
        return;
    // While the service answers the window keeps painting and polling but takes no input,
    // as during a script call; closing it abandons the request and writes nothing.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        FillPointInformation(*FAreaCode, Edit1->text(), *this, [](float latitude, float longitude) {
            return TMeshInfoRequest(latitude, longitude, 3).Wait([] { return AppClosing; });
        });
    } catch (const std::exception& error) {
        WriteErrorLog(QStringLiteral("TGoogleMapsForm.SpeedButton2Click"), MessageOf(error));
    }
    QGuiApplication::restoreOverrideCursor();
}

void TGoogleMapsForm::SpeedButton5Click()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->setText(CopyLine(*this));
}
