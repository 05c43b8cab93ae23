#pragma once

#include "bridge/ScriptMethodTable.h"
#include "core/point/PointGrid.h"

#include <QWidget>

#include <memory>
#include <optional>

class QCloseEvent;
class TAreaCode;
class TPointBoundGrid;
class TScriptGate;
class TTimerEx;
class QLineEdit;
class QShowEvent;
class QTableWidget;
class QToolButton;
class QWebEngineView;

// The main window: the map on the left, the point's key/value grid on the right.
// The map page may call SetLatLon, SetAddress, SetMapLayer and FocusMap, and nothing else of
// the window.
class TGoogleMapsForm : public QWidget, public IPointGrid, public IScriptGateReceiver {
    Q_OBJECT
public:
    // The window's size in device-independent pixels, on every screen.
    static constexpr QSize WindowSize{640, 300};

    explicit TGoogleMapsForm(QWidget* parent = nullptr);
    ~TGoogleMapsForm() override;

    // StringGrid1's cells. Rows 2 to 6 belong to the point of rows 0 and 1: a change of
    // the point empties them (TPointBoundGrid) and the map says so.
    QString Cell(int column, int row) const override;
    void SetCell(int column, int row, const QString& text) override;

    // What the page hands the window through the bridge.
    void SetLatLon(float Lat, float Lon);
    void SetAddress(const QString& Address);
    void SetMapLayer(const QString& Layer);
    void FocusMap();
    const TScriptMethodTable& ScriptMethods() const override { return FScriptMethods; }

Q_SIGNALS:
    // The window has agreed to close; emitted inside the close, before any handler that the
    // close interrupted goes on.
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildKeyboard();
    void DescribeControls();
    QToolButton* MakeSpeedButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                                 const QString& icon, const QRect& geometry);

    void FollowScreens();
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool& CanClose);
    void FormDestroy();

    void SearchEditButton1Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();

    void SearchAddress(const QString& Address);
    void MapCenterToMarkerCenter();
    void centerMarker();
    // What came of asking the marker's address: none, one for the point the grid holds (put in
    // the box and kept as the point's), or one that came after the point had moved on.
    enum class TAddressAnswer { None, ForThePoint, ForAnEarlierPoint };
    // The 住所取得 button polls ten times; the information command until the page has answered.
    TAddressAnswer GetAddressFromPos(bool untilAnswered = false);

    // Whether the address box holds the text last set for the point the grid holds now (by
    // 住所取得, a search, a chosen place or a typed point), neither edited nor moved away from.
    bool AddressBelongsToPoint() const;
    // Puts a text in the box as the address of the grid's point, undoably (Ctrl+Z).
    void SetPointAddress(const QString& address);
    // Before the information is asked: the box gets the marker's address when its text does
    // not belong to the point. Gives whether the box now holds the point's address and what
    // the user is to be told once the information is there (empty: nothing); nothing when the
    // point moved meanwhile (the user was told).
    struct TPointAddressState {
        bool Known = true;
        QString Notice;
    };
    std::optional<TPointAddressState> BringAddressToPoint();

    void ShowInformationFailures(const QString& address);
    void ShowNotice(const QString& text);
    void Explain(int row, const QString& why);
    void ShowAmplificationCredit();
    // For a line with rows that are empty or failed: whether the user wants it copied anyway.
    bool ConfirmIncompleteCopy();
    void ReportPageCallError(const std::exception* E);
    void OpenOutside(const QUrl& url);

    void TimerExTimer(QObject* Sender);
    void GetMarkerPos();

    // Tells the user on the map that the point's information went with the point.
    void ShowPointChangedNotice();

    QWidget* Layout2 = nullptr;
    QWebEngineView* WebBrowser1 = nullptr;
    QWidget* ToolBar1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QToolButton* SearchEditButton1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QWidget* Layout1 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QWidget* ToolBar2 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    std::unique_ptr<IPointGrid> FGridCells;
    std::unique_ptr<TPointBoundGrid> FPointGrid;
    // The box's text as last set for a point, and the point's count of changes then.
    struct TPointAddress {
        QString Text;
        quint64 PointChanges = 0;
    };
    std::optional<TPointAddress> FPointAddress;
    // Counts the points the page has handed over; a tick's older snapshot then gives way.
    quint64 FPointsReceived = 0;

    std::unique_ptr<TScriptGate> FScriptGate;
    bool TheFirstShow = true;
    QMetaObject::Connection FScreenFollowing;
    std::unique_ptr<TTimerEx> FTimer;
    std::unique_ptr<TAreaCode> FAreaCode;
    TScriptMethodTable FScriptMethods;
};

extern TGoogleMapsForm* GoogleMapsForm;
