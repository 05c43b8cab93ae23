#include "GoogleMapsUnit.h"

#include "ErrorLog.h"
#include "Exception.h"
#include "PointInformation.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

// The information and copy buttons.

void TGoogleMapsForm::SpeedButton2Click()
{
    if (Edit1->text().isEmpty())
        return;
    // The request blocks the window until it ends; show that it is busy.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        FillPointInformation(*FAreaCode, Edit1->text(), *this);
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
