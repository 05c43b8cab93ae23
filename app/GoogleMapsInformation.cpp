#include "app/GoogleMapsUnit.h"

#include "core/AppState.h"
#include "core/ErrorLog.h"
#include "core/MeshInfoRequest.h"
#include "core/PointInformation.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>

// The information and copy buttons.

namespace {

// Drops the user's input to the whole application while it lives. Unlike leaving input out
// of the event handling, this lets a window manager's close through at once: Qt holds a
// close request back with the input.
class TUserInputBlock : public QObject {
public:
    TUserInputBlock() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        return event->isInputEvent() && event->spontaneous();
    }
};

} // namespace

void TGoogleMapsForm::SpeedButton2Click()
{
    if (Edit1->text().isEmpty())
        return;
    // While the service answers the window keeps painting and polling but takes no input;
    // closing it abandons the request and writes nothing.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    RunGuarded(QStringLiteral("TGoogleMapsForm.SpeedButton2Click"), [&] {
        FillPointInformation(*FAreaCode, Edit1->text(), *this, [](float latitude, float longitude) {
            const TUserInputBlock noInput;
            return TMeshInfoRequest(latitude, longitude, 3).Wait([] { return AppClosing; });
        });
    });
    QGuiApplication::restoreOverrideCursor();
    ShowInformationFailures(Edit1->text());
}

void TGoogleMapsForm::SpeedButton5Click()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->setText(CopyLine(*this));
    ShowNotice(QStringLiteral("コピーしました"));
}
