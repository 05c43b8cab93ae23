#include "app/GoogleMapsUnit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QTableWidget>
#include <QToolButton>
#include <QWebEngineView>

// The window by keyboard alone. Tab walks the controls in reading order: the address box and
// the toolbar from left to right, the map below them, then the grid and its copy button;
// Shift+Tab walks back. Inside the map the page's own controls (the map, the marker, the zoom
// buttons, the links) take their turn before Tab leaves it again.

namespace {

// The browser makes the widget that takes the map's keys only when it shows its first page,
// and a new widget joins the end of the focus chain: the order is laid again each time the
// map gets one, once the browser has made it the map's focus proxy.
class TTabOrder : public QObject {
public:
    TTabOrder(QWidget* map, QList<QWidget*> chain) : QObject(map), FChain(std::move(chain))
    {
        Apply();
        map->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded)
            QMetaObject::invokeMethod(this, &TTabOrder::Apply, Qt::QueuedConnection);
        return false;
    }

private:
    // The map stands in the chain with its proxy right behind it. Qt leaves a pair alone when
    // one of them takes no focus, so only those that take it are paired.
    void Apply() const
    {
        QList<QWidget*> stops;
        for (QWidget* widget : FChain) {
            for (QWidget* stop : {widget, widget->focusProxy()})
                if (stop && stop->focusPolicy() != Qt::NoFocus)
                    stops << stop;
        }
        for (qsizetype each = 1; each < stops.size(); ++each)
            QWidget::setTabOrder(stops[each - 1], stops[each]);
    }

    QList<QWidget*> FChain;
};

} // namespace

void TGoogleMapsForm::BuildKeyboard()
{
    // The grid is only read: the arrows move between its cells, and Tab leaves it as it leaves
    // every other control, so that nothing behind it is out of the keyboard's reach.
    StringGrid1->setTabKeyNavigation(false);
    // The map itself takes part in the chain, not only the widget the browser makes for it:
    // Qt's Tab passes the focus on to a widget's proxy through the widget.
    WebBrowser1->setFocusPolicy(Qt::StrongFocus);
    new TTabOrder(
        WebBrowser1,
        {Edit1, SpeedButton1, SpeedButton4, SpeedButton3, SpeedButton2, WebBrowser1, StringGrid1, SpeedButton5});

    // Ctrl+C copies the whole line, as コピー does, wherever no control has a selection of its own
    // to copy: a single cell is never what the line's reader wants. The address box keeps its
    // own Ctrl+C for the text selected in it; without a selection it copies the line too
    // (eventFilter), since the box would copy nothing and leave an older line to be pasted.
    auto* copyLine = new QShortcut(QKeySequence::Copy, this);
    connect(copyLine, &QShortcut::activated, this, &TGoogleMapsForm::SpeedButton5Click);
    Edit1->installEventFilter(this);
    // Enter presses a focused button, as Space does.
    for (QToolButton* button : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5})
        button->installEventFilter(this);

    for (const QKeySequence& closing : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_Q)})
        connect(new QShortcut(closing, this), &QShortcut::activated, this, &QWidget::close);
}

bool TGoogleMapsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == Edit1) {
        if (key->matches(QKeySequence::Copy) && !Edit1->hasSelectedText()) {
            SpeedButton5Click();
            return true;
        }
    } else if (auto* button = qobject_cast<QToolButton*>(watched)) {
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !key->isAutoRepeat()) {
            button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
