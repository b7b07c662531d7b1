// What the keyboard and a screen reader need of the main window beyond its
// layout: names for every control, Tab that leaves every control, and a
// focus that never stays on a control that is not on show.
#include "window/frmGlobalKeyboard.h"

#include "ui_frmGlobal.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTabWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidgetItem>

namespace {

// When the word panel hides (another tab, or a node without words), the
// focus it held goes to the tree, which shows what the panel showed: a
// hidden grid would otherwise keep taking keys.
class FocusToTreeOnHide : public QObject
{
public:
    FocusToTreeOnHide(QWidget *panel, QWidget *tree) : QObject(panel), m_panel(panel), m_tree(tree)
    {
        panel->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_panel && event->type() == QEvent::Hide) {
            QWidget *focus = m_panel->window()->focusWidget();
            if (focus && m_panel->isAncestorOf(focus)) {
                if (m_tree->isVisible())
                    m_tree->setFocus(Qt::OtherFocusReason);
                else
                    focus->clearFocus();
            }
        }
        return false;
    }

private:
    QWidget *m_panel;
    QWidget *m_tree;
};

// Ctrl+Tab and Ctrl+Shift+Tab change the tab from every control: lists and
// grids would take them for moves between their items, or type them.
class CtrlTabToTabs : public QObject
{
public:
    explicit CtrlTabToTabs(QTabWidget *tabs) : QObject(tabs), m_tabs(tabs) {}

    void watch(QWidget *control) { control->installEventFilter(this); }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const bool ctrlTab = (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
                             (key->modifiers() & Qt::ControlModifier) && !(key->modifiers() & Qt::AltModifier);
        if (!ctrlTab)
            return false;
        if (event->type() == QEvent::KeyPress) {
            QKeyEvent forwarded(QEvent::KeyPress, key->key(), key->modifiers());
            QCoreApplication::sendEvent(m_tabs, &forwarded);
        }
        event->accept();
        return event->type() == QEvent::KeyPress;
    }

private:
    QTabWidget *m_tabs;
};

} // namespace

void wireKeyboard(Ui::frmGlobal &form, QMainWindow &window)
{
    Ui::frmGlobal *ui = &form;
    // Lists move their current row with the arrow keys; Tab goes on to the
    // next control (a table's default keeps Tab for its cells, a trap).
    ui->lstStack->setTabKeyNavigation(false);
    new FocusToTreeOnHide(ui->pnlWords, ui->tvwCategories);
    auto *ctrlTab = new CtrlTabToTabs(ui->tabsGlobal);
    for (QWidget *list : {static_cast<QWidget *>(ui->tvwCategories), static_cast<QWidget *>(ui->grdWords),
                          static_cast<QWidget *>(ui->lstCategories), static_cast<QWidget *>(ui->lstStack)})
        ctrlTab->watch(list);

    // Names a screen reader reads for what has no text of its own.  A label's
    // name is its text: the hint label names nothing else.
    ui->tvwCategories->headerItem()->setText(0, ui->tvwCategories->accessibleName());
    ui->lblSelectCat->setAccessibleName(QString());
    if (auto *free = window.findChild<QLabel *>(QStringLiteral("sbrPanel1")))
        free->setAccessibleName(QMainWindow::tr("Status"));
    ui->sbrGlobal->setAccessibleName(QMainWindow::tr("Status bar"));
    ui->sbrGlobal->setSizeGripEnabled(false); // the window has a fixed size
    if (auto *more = ui->tbrToolBar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QMainWindow::tr("More toolbar buttons"));
    ui->menuBar->setAccessibleName(QMainWindow::tr("Menu"));
    ui->txtWordForeign->setAccessibleDescription(ui->txtWordForeign->toolTip());
}
