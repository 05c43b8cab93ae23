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
#include <QMessageBox>
#include <QPushButton>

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

// The area is looked up from the box's text, the amplification from the grid's point: the two
// must name one place. A text that is not the point's (none, one typed and never searched,
// one left from before the point moved) gives way to the marker's address, as 住所取得 gets
// it, and the user is told; a typed text stays in the box's undo.
std::optional<TGoogleMapsForm::TPointAddressState> TGoogleMapsForm::BringAddressToPoint()
{
    if (AddressBelongsToPoint())
        return TPointAddressState{};
    const bool typed = !Edit1->text().isEmpty() && (!FPointAddress || FPointAddress->Text != Edit1->text());
    switch (GetAddressFromPos(true)) {
    case TAddressAnswer::None:
        // The amplification belongs to the point whatever its address: it is still asked.
        return TPointAddressState{false,
                                  QStringLiteral("マーカ位置の住所を取得できないため、地盤増幅率だけを取得しました")};
    case TAddressAnswer::ForAnEarlierPoint:
        ShowNotice(QStringLiteral("住所の取得中に地点が変わりました。もう一度情報取得を押してください"));
        return std::nullopt;
    case TAddressAnswer::ForThePoint:
        break;
    }
    return TPointAddressState{true,
                              typed ? QStringLiteral("入力した住所は検索されていないため、マーカ位置の住所で"
                                                     "情報を取得しました（入力は Ctrl+Z で戻せます）")
                                    : QStringLiteral("マーカ位置の住所を取得して情報を取得しました")};
}

void TGoogleMapsForm::SpeedButton2Click()
{
    const std::optional<TPointAddressState> pointAddress = BringAddressToPoint();
    if (!pointAddress)
        return;
    // No address is looked up at all rather than one that is not the point's.
    const QString address = pointAddress->Known ? Edit1->text() : QString();
    // While the service answers the window keeps painting and polling but takes no input;
    // closing it abandons the request and writes nothing. The polling, the page's calls and
    // a search that lands late may move the point meanwhile: the answer then belongs to the
    // point before and nothing is written.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    bool pointMoved = false;
    RunGuarded(QStringLiteral("TGoogleMapsForm.SpeedButton2Click"), [&] {
        FillPointInformation(*FAreaCode, address, *this, [this, &pointMoved](float latitude, float longitude) {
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
    // The resolver keeps its last area for an empty address: rows it wrote from that belong
    // to the point before, and go.
    if (!pointAddress->Known) {
        for (int row = PointRow::AreaName; row <= PointRow::CityName; ++row)
            if (!Cell(1, row).isEmpty())
                SetCell(1, row, QString());
    }
    // Rows emptied by a move are no failure of this request: the move's notice says enough.
    if (pointMoved)
        return;
    if (!pointAddress->Notice.isEmpty())
        ShowNotice(pointAddress->Notice);
    ShowInformationFailures(address);
}

void TGoogleMapsForm::SpeedButton5Click()
{
    RunShowingFailure([this] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return;
        // The question waits for the user while the window goes on: a point that moves
        // meanwhile makes another line than the one asked about.
        const QString line = CopyLine(*this);
        if (!ConfirmIncompleteCopy())
            return;
        if (CopyLine(*this) != line) {
            ShowNotice(QStringLiteral("地点が変わったため、コピーしませんでした"));
            return;
        }
        clipboard->setText(line);
        ShowNotice(QStringLiteral("コピーしました"));
    });
}

// The line goes into a receiver's settings, where an empty value or "error" would pass for
// data: the user says whether that is what they want.
bool TGoogleMapsForm::ConfirmIncompleteCopy()
{
    QStringList missing;
    for (int row = PointRow::AreaName; row <= PointRow::Amplification; ++row) {
        const QString value = Cell(1, row);
        if (value.isEmpty() || value == u"error")
            missing << Cell(0, row);
    }
    if (missing.isEmpty())
        return true;
    QMessageBox question(QMessageBox::Question, QStringLiteral("Sondrava"),
                         missing.join(u'、') + QStringLiteral("が取得できていません。このままコピーしますか？"),
                         QMessageBox::NoButton, this);
    question.setObjectName(QStringLiteral("CopyQuestion"));
    QPushButton* copy = question.addButton(QStringLiteral("コピーする"), QMessageBox::AcceptRole);
    QPushButton* keep = question.addButton(QStringLiteral("コピーしない"), QMessageBox::RejectRole);
    copy->setObjectName(QStringLiteral("CopyAnyway"));
    keep->setObjectName(QStringLiteral("DoNotCopy"));
    question.setDefaultButton(keep);
    question.setEscapeButton(keep);
    question.exec();
    return question.clickedButton() == copy;
}

void TGoogleMapsForm::ShowPointChangedNotice()
{
    // Later, from the event loop: the point changes in the middle of a tick or a page call,
    // and the notice is a script call of its own.
    QMetaObject::invokeMethod(
        this, [this] { ShowNotice(QStringLiteral("地点が変わりました。情報取得を押してください")); },
        Qt::QueuedConnection);
}
