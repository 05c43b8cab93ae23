#pragma once

#include "bridge/ScriptMethodTable.h"
#include "core/point/PointGrid.h"

#include <QWidget>

#include <memory>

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
    void GetAddressFromPos();

    void ShowInformationFailures(const QString& address);
    void ShowNotice(const QString& text);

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

    std::unique_ptr<TScriptGate> FScriptGate;
    bool TheFirstShow = true;
    QMetaObject::Connection FScreenFollowing;
    std::unique_ptr<TTimerEx> FTimer;
    std::unique_ptr<TAreaCode> FAreaCode;
    TScriptMethodTable FScriptMethods;
};

extern TGoogleMapsForm* GoogleMapsForm;
