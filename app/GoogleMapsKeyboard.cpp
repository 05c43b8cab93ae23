#include "app/GoogleMapsUnit.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QTableWidget>
#include <QToolButton>
#include <QWebEngineView>

// The window by keyboard alone. Tab walks the controls in reading order: the address box and
// the toolbar from left to right, the map below them, then the grid and its copy button;
// Shift+Tab walks back. Inside the map the page's own controls (zoom buttons, marker, links)
// take their turn before Tab leaves it again.
void TGoogleMapsForm::BuildKeyboard()
{
    // The grid is only read: the arrows move between its cells, and Tab leaves it as it leaves
    // every other control, so that nothing behind it is out of the keyboard's reach.
    StringGrid1->setTabKeyNavigation(false);
    const QList<QWidget*> chain = {Edit1,       SpeedButton1, SpeedButton4, SpeedButton3,
                                   SpeedButton2, WebBrowser1,  StringGrid1,  SpeedButton5};
    for (qsizetype each = 1; each < chain.size(); ++each)
        setTabOrder(chain[each - 1], chain[each]);

    // Ctrl+C copies the whole line, as コピー does, wherever no control has a selection of its own
    // to copy: a single cell is never what the line's reader wants. The address box keeps its
    // own Ctrl+C for the text selected in it.
    auto* copyLine = new QShortcut(QKeySequence::Copy, this);
    copyLine->setObjectName(QStringLiteral("CopyLineShortcut"));
    connect(copyLine, &QShortcut::activated, this, &TGoogleMapsForm::SpeedButton5Click);

    for (const QKeySequence& closing : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_Q)})
        connect(new QShortcut(closing, this), &QShortcut::activated, this, &QWidget::close);
}
