#include "app/GoogleMapsUnit.h"

#include "app/MapLayerSetting.h"
#include "app/MapPageScheme.h"
#include "app/SondravaApplication.h"
#include "app/WindowProcess.h"
#include "app/support/PointBoundGrid.h"
#include "app/support/TimerEx.h"
#include "bridge/SG.ScriptGate.h"
#include "bridge/webengine/ScriptGatePage.h"
#include "bridge/webengine/ScriptGateScheme.h"
#include "core/area/AreaCode.h"
#include "core/system/AppState.h"
#include "core/system/ErrorLog.h"
#include "core/text/NumberText.h"

#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>

TGoogleMapsForm* GoogleMapsForm = nullptr;

namespace {

QWidget* MakePanel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(geometry);
    return panel;
}

// The grid's cells as the texts it shows.
class TStringGridCells : public IPointGrid {
public:
    TStringGridCells(QTableWidget& grid, std::function<void()> amplificationWritten)
        : FGrid(grid), FAmplificationWritten(std::move(amplificationWritten))
    {
    }
    QString Cell(int column, int row) const override { return FGrid.item(row, column)->text(); }
    // A new text makes the explanation of an earlier failure stale.
    void SetCell(int column, int row, const QString& text) override
    {
        QTableWidgetItem* item = FGrid.item(row, column);
        item->setText(text);
        item->setToolTip(QString());
        item->setData(Qt::AccessibleDescriptionRole, QVariant());
        if (column == 1 && row == PointRow::Amplification)
            FAmplificationWritten();
    }

private:
    QTableWidget& FGrid;
    std::function<void()> FAmplificationWritten;
};

} // namespace

TGoogleMapsForm::TGoogleMapsForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GoogleMapsForm"));
    setWindowTitle(QStringLiteral("Sondrava"));
    setFixedSize(WindowSize);
    BuildControls();
    BuildKeyboard();
    DescribeControls();
    FScriptMethods.Add(QStringLiteral("SetLatLon"), this, &TGoogleMapsForm::SetLatLon);
    FScriptMethods.Add(QStringLiteral("SetAddress"), this, &TGoogleMapsForm::SetAddress);
    FScriptMethods.Add(QStringLiteral("SetMapLayer"), this, &TGoogleMapsForm::SetMapLayer);
    FScriptMethods.Add(QStringLiteral("FocusMap"), this, &TGoogleMapsForm::FocusMap);
    FormCreate();
}

TGoogleMapsForm::~TGoogleMapsForm()
{
    FormDestroy();
}

void TGoogleMapsForm::BuildControls()
{
    // The window has a fixed size, so the controls sit at fixed places.
    ToolBar1 = MakePanel(this, "ToolBar1", QRect(0, 0, 640, 32));
    ToolBar1->setAutoFillBackground(true);
    ToolBar1->setBackgroundRole(QPalette::Button);

    Edit1 = new QLineEdit(ToolBar1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 5, 273, 22);
    Edit1->setPlaceholderText(QStringLiteral("住所から選択"));
    Edit1->setTextMargins(0, 0, 28, 0);

    SearchEditButton1 = new QToolButton(Edit1);
    SearchEditButton1->setObjectName(QStringLiteral("SearchEditButton1"));
    SearchEditButton1->setGeometry(273 - 28 - 2, 2, 28, 18);
    SearchEditButton1->setIcon(QIcon(QStringLiteral(":/icons/ic_search_black_18dp.svg")));
    SearchEditButton1->setAutoRaise(true);
    SearchEditButton1->setFocusPolicy(Qt::NoFocus);
    SearchEditButton1->setCursor(Qt::ArrowCursor);

    SpeedButton1 = MakeSpeedButton(ToolBar1, "SpeedButton1", QStringLiteral("住所取得"),
                                   QStringLiteral("マーカ位置の住所を取得する"), QStringLiteral("ic_home_black_18dp"),
                                   QRect(289, 4, 80, 24));
    SpeedButton4 = MakeSpeedButton(ToolBar1, "SpeedButton4", QStringLiteral("中央移動"),
                                   QStringLiteral("地図の中央にマーカを移動する"),
                                   QStringLiteral("ic_place_black_18dp"), QRect(377, 4, 80, 24));
    SpeedButton3 = MakeSpeedButton(ToolBar1, "SpeedButton3", QStringLiteral("地図移動"),
                                   QStringLiteral("マーカが中央になるように地図を移動する"),
                                   QStringLiteral("ic_my_location_black_18dp"), QRect(465, 4, 80, 24));
    SpeedButton2 = MakeSpeedButton(ToolBar1, "SpeedButton2", QStringLiteral("情報取得"),
                                   QStringLiteral("地盤増幅率などの情報を取得する\n出典：防災科研 J-SHIS"),
                                   QStringLiteral("ic_info_outline_black_18dp"), QRect(553, 4, 80, 24));

    Layout2 = MakePanel(this, "Layout2", QRect(400, 32, 240, 268));
    Layout1 = MakePanel(Layout2, "Layout1", QRect(8, 16, 224, 252));

    StringGrid1 = new QTableWidget(PointRow::Count, 2, Layout1);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(0, 0, 224, 217);
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("キー"), QStringLiteral("値")});
    StringGrid1->setColumnWidth(0, 90);
    StringGrid1->setColumnWidth(1, 129);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(24);
    StringGrid1->horizontalHeader()->setSectionsMovable(true);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int row = 0; row < PointRow::Count; ++row)
        for (int column = 0; column < 2; ++column) {
            auto* item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            StringGrid1->setItem(row, column, item);
        }

    // Later, from the event loop, like the notices: the row is written in the middle of a tick
    // or a page call, and the credit is a script call of its own.
    FGridCells = std::make_unique<TStringGridCells>(*StringGrid1, [this] {
        QMetaObject::invokeMethod(this, &TGoogleMapsForm::ShowAmplificationCredit, Qt::QueuedConnection);
    });
    FPointGrid = std::make_unique<TPointBoundGrid>(*FGridCells);
    FPointGrid->OnInformationDropped = [this] { ShowPointChangedNotice(); };

    ToolBar2 = MakePanel(Layout1, "ToolBar2", QRect(0, 219, 224, 32));
    SpeedButton5 = MakeSpeedButton(ToolBar2, "SpeedButton5", QStringLiteral("コピー"),
                                   QStringLiteral("データをクリップボードにコピーする"),
                                   QStringLiteral("ic_content_copy_black_18dp"), QRect(152, 4, 72, 24));

    connect(SearchEditButton1, &QToolButton::clicked, this, &TGoogleMapsForm::SearchEditButton1Click);
    // Enter in the address box searches as well, as users expect of a search box.
    connect(Edit1, &QLineEdit::returnPressed, this, &TGoogleMapsForm::SearchEditButton1Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TGoogleMapsForm::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TGoogleMapsForm::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TGoogleMapsForm::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TGoogleMapsForm::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TGoogleMapsForm::SpeedButton5Click);

    WebBrowser1 = new QWebEngineView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    // The bridge sees the page's navigations through this page class.
    WebBrowser1->setPage(new TScriptGatePage(TSondravaApplication::MapBrowserProfile(), WebBrowser1));
    WebBrowser1->setGeometry(0, 32, 400, 268);
    // The browser's menu (back, reload, save page, page source…) has no place on a map.
    WebBrowser1->setContextMenuPolicy(Qt::NoContextMenu);
    // The map's links ask for a window of their own.
    connect(WebBrowser1->page(), &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) { OpenOutside(request.requestedUrl()); });
}

QToolButton* TGoogleMapsForm::MakeSpeedButton(QWidget* parent, const char* name, const QString& caption,
                                              const QString& hint, const QString& icon, const QRect& geometry)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)));
    button->setIconSize(QSize(18, 18));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setGeometry(geometry);
    return button;
}

QString TGoogleMapsForm::Cell(int column, int row) const
{
    return FPointGrid->Cell(column, row);
}

void TGoogleMapsForm::SetCell(int column, int row, const QString& text)
{
    FPointGrid->SetCell(column, row, text);
}

void TGoogleMapsForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        FollowScreens();
        RunShowingFailure([this] { FormShow(); });
    }
}

// The native window takes a fixed size, and the window manager's size hints, in the pixels of
// the screen it was set on: moved to a screen of another scale factor, the window would keep
// its physical size and cut off most of its contents, and being fixed, the user could not
// repair it. Set anew on each screen, the size is the same in device-independent pixels.
void TGoogleMapsForm::FollowScreens()
{
    if (FScreenFollowing)
        return;
    FScreenFollowing = connect(windowHandle(), &QWindow::screenChanged, this, [this] {
        setMinimumSize(0, 0);
        setFixedSize(WindowSize);
        // The widget's size has not changed in device-independent pixels, so only the native
        // window is told: it still has the physical size of the screen before.
        windowHandle()->resize(WindowSize);
    });
}

void TGoogleMapsForm::closeEvent(QCloseEvent* event)
{
    bool CanClose = true;
    FormCloseQuery(CanClose);
    event->setAccepted(CanClose);
    if (CanClose)
        Q_EMIT Closed();
}

void TGoogleMapsForm::FormCreate()
{
    AppDirectory = QDir::currentPath();
    // Both private schemes get their handlers before the browser's first navigation: a
    // handler installed later is not seen by the first page, which is then replaced by
    // "about:blank#blocked" at its first call to the window.
    InstallMapPageScheme(WebBrowser1->page()->profile());
    InstallScriptGateSchemeHandler(WebBrowser1->page()->profile(), PageCallScheme);
    WebBrowser1->setUrl(QUrl(QStringLiteral("about:blank")));
    FScriptGate = std::make_unique<TScriptGate>(this, WebBrowser1, QString::fromLatin1(PageCallScheme));
    // Also called on the bridge's worker, for calls it cannot make: it only writes the log.
    FScriptGate->SetOnCallError([this](TScriptGate* /*Sender*/, const std::exception* E) { ReportPageCallError(E); });
    TheFirstShow = true;
    FTimer = std::make_unique<TTimerEx>([this](QObject* Sender) { TimerExTimer(Sender); });
    FTimer->start();
    FAreaCode = std::make_unique<TAreaCode>();
}

void TGoogleMapsForm::FormShow()
{
    if (!TheFirstShow)
        return;
    TheFirstShow = false;
    for (int row = 0; row < PointGridKeys().size(); ++row)
        SetCell(0, row, PointGridKeys()[row]);
    WebBrowser1->setUrl(MapPageUrl(StoredMapLayer(), StoredMapPoint()));
    FTimer->Interval = 1000;
    FTimer->Enabled = true;
}

void TGoogleMapsForm::FormCloseQuery(bool& CanClose)
{
    AppClosing = true;
    CanClose = true;
    // The point the grid shows is where the marker was last seen; the next start opens there.
    double latitude = 0;
    double longitude = 0;
    try {
        latitude = TextToNumber<double>(Cell(1, PointRow::Latitude));
        longitude = TextToNumber<double>(Cell(1, PointRow::Longitude));
    } catch (const TConvertError&) {
        return; // no point shown yet: the next start opens where the first did
    }
    RunGuarded(QStringLiteral("TGoogleMapsForm.FormCloseQuery"), [&] { StoreMapPoint(latitude, longitude); });
}

void TGoogleMapsForm::FormDestroy()
{
    // The timer first: a tick still on its way must not reach a released bridge.
    FTimer.reset();
    // Closed before it is released: its worker stops while the whole bridge is still there.
    if (FScriptGate)
        FScriptGate->Close();
    FScriptGate.reset();
    FAreaCode.reset();
}
