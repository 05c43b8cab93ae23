#include "app/GoogleMapsUnit.h"

#include "app/SondravaApplication.h"
#include "app/support/MeshInfoRequest.h"
#include "app/support/PointBoundGrid.h"
#include "bridge/SG.ScriptGate.h"
#include "core/point/PointInformation.h"
#include "core/system/AppState.h"
#include "core/system/ErrorLog.h"
#include "core/text/JavaScriptLiteral.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>

// The information and copy buttons, and what keeps the information with its point.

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
    // closing it abandons the request and writes nothing. The polling, the page's calls and
    // a search that lands late may move the point meanwhile: the answer then belongs to the
    // point before and nothing is written.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    bool pointMoved = false;
    RunGuarded(QStringLiteral("TGoogleMapsForm.SpeedButton2Click"), [&] {
        FillPointInformation(*FAreaCode, Edit1->text(), *this, [this, &pointMoved](float latitude, float longitude) {
            const quint64 pointAsked = FPointGrid->PointChanges();
            std::optional<QString> amplification;
            {
                const TUserInputBlock noInput;
                amplification = TMeshInfoRequest(latitude, longitude, 3).Wait([] { return AppClosing; });
            }
            if (amplification && FPointGrid->PointChanges() != pointAsked) {
                pointMoved = true;
                ShowPointChangedNotice();
                return std::optional<QString>();
            }
            return amplification;
        });
    });
    QGuiApplication::restoreOverrideCursor();
    // Rows emptied by a move are no failure of this request: the move's notice says enough.
    if (!pointMoved)
        ShowInformationFailures(Edit1->text());
}

void TGoogleMapsForm::SpeedButton5Click()
{
    RunShowingFailure([this] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return;
        clipboard->setText(CopyLine(*this));
        ShowNotice(QStringLiteral("コピーしました"));
    });
}

void TGoogleMapsForm::ShowPointChangedNotice()
{
    // Later, from the event loop: the point changes in the middle of a tick or a page call,
    // and the notice is a script call of its own.
    QMetaObject::invokeMethod(
        this, [this] { ShowNotice(QStringLiteral("地点が変わりました。情報取得を押してください")); },
        Qt::QueuedConnection);
}
