#pragma once

#include "PointGrid.h"

#include <QWidget>

#include <memory>

class QCloseEvent;
class TAreaCode;
class QLineEdit;
class QShowEvent;
class QTableWidget;
class QToolButton;
class QWebEngineView;

// The main window: the map on the left, the point's key/value grid on the right.
class TGoogleMapsForm : public QWidget, public IPointGrid {
    Q_OBJECT
public:
    explicit TGoogleMapsForm(QWidget* parent = nullptr);
    ~TGoogleMapsForm() override;

    // StringGrid1's cells
    QString Cell(int column, int row) const override;
    void SetCell(int column, int row, const QString& text) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    QToolButton* MakeSpeedButton(QWidget* parent, const char* name, const QString& caption,
                                 const QString& hint, const QString& icon, const QRect& geometry);

    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool& CanClose);
    void FormDestroy();

    void SpeedButton2Click();
    void SpeedButton5Click();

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

    bool TheFirstShow = true;
    std::unique_ptr<TAreaCode> FAreaCode;
};

extern TGoogleMapsForm* GoogleMapsForm;
