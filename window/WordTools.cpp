/*
 * Connects the find and print actions to a find bar laid over the category tree and to a print
 * preview. A hit in the bar arrives in goToWord, which brings up the categories tab, the tree node
 * and the grid row in that order. Printing saves the grid's edits, reads one WordSheet from the
 * database and lets the preview draw from that copy. The tree, the grid and the tabs are shared
 * with the rest of the window, so both paths check what is on show before they act.
 */
#include "window/WordTools.h"

#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/Messages.h"
#include "app/WholeFile.h"
#include "app/Platform.h"
#include "categories/CategoryTree.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "db/NodeKeys.h"
#include "ui/MousePointer.h"
#include "words/FindBar.h"
#include "words/WordGrid.h"
#include "words/WordList.h"
#include "words/WordPrinter.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPaintEngine>
#include <QPrinter>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

// The tree must be laid out already, because the bar copies its geometry here. Of the widgets
// handed over only direction may be null; the others are used unchecked.
WordTools::WordTools(Platform &platform, DataSource &source, CategoryTree &categories, WordList &words,
                     const Widgets &widgets, QWidget *window)
    : QObject(window), m_platform(platform), m_source(source), m_categories(categories), m_words(words),
      m_ui(widgets), m_window(window), m_bar(new FindBar(widgets.categoriesPage))
{
    m_showPreview = [](QPrintPreviewDialog &dialog) { dialog.exec(); };
    // Over the tree: the tree comes back, its lesson selected, when the bar closes.
    m_bar->setGeometry(m_ui.tree->geometry());

    // The handlers run inside guarded, so a failure in a command is dealt with there and does not
    // reach the event loop.
    auto route = [this](QAction *action, auto handler) {
        connect(action, &QAction::triggered, this, guarded(m_platform, handler));
    };
    route(m_ui.find, [this] { mnuCategoryFind_Click(); });
    // F3 from another tab, or with the bar closed, opens it first.
    auto opened = [this] {
        if (m_bar->isHidden() || m_ui.tabs->currentWidget() != m_ui.categoriesPage)
            mnuCategoryFind_Click();
        // Opening can fail when the tab refuses to change, so the state is tested again, and next
        // or previous is skipped when the bar is still not on show.
        return !m_bar->isHidden() && m_ui.tabs->currentWidget() == m_ui.categoriesPage;
    };
    route(m_ui.findNext, [this, opened] {
        if (opened())
            m_bar->next();
    });
    route(m_ui.findPrevious, [this, opened] {
        if (opened())
            m_bar->previous();
    });
    route(m_ui.print, [this] { mnuCategoryPrint_Click(); });
    m_ui.printButton->setVisible(true);

    connect(m_bar, &FindBar::goToWord, this,
            guarded(m_platform, [this](qint64 category, qint64 word) { goToWord(category, word); }));
    connect(m_bar, &FindBar::filterWords, m_ui.grid, &WordGrid::showOnlyWords);
    connect(m_bar, &FindBar::showAllWords, m_ui.grid, &WordGrid::showAllWords);
    // The grid takes the focus only when the bar closed by going to a word; after a plain close
    // the focus is left alone here.
    connect(m_bar, &FindBar::closed, this, [this](bool wentToWord) {
        m_ui.tree->show();
        if (wentToWord && m_ui.grid->isVisible())
            m_ui.grid->setFocus(Qt::OtherFocusReason);
    });
    connect(&m_words, &WordList::wordsShown, m_bar, &FindBar::setShownCategory);
}

void WordTools::mnuCategoryFind_Click()
{
    // Taken before the tab changes, since the bar gets it as the place to go back to. After a
    // change of tab it is null: that widget sits on a page no longer shown.
    QWidget *back = m_window->focusWidget();
    if (m_ui.tabs->currentWidget() != m_ui.categoriesPage) {
        m_ui.tabs->setCurrentWidget(m_ui.categoriesPage);
        // The tab did not change (a test that goes on): nothing to find in.
        if (m_ui.tabs->currentWidget() != m_ui.categoriesPage)
            return;
        back = nullptr;
    }
    // The bar learns the file name before it opens; with no database open it keeps what it had.
    if (Database *db = m_source.database())
        m_bar->setDatabase(db->fileName());
    m_bar->open(back);
    // Out of the way while the bar lies over it: Tab never reaches a tree
    // that cannot be seen.
    m_ui.tree->hide();
}

void WordTools::goToWord(qint64 category, qint64 word)
{
    if (m_ui.tabs->currentWidget() != m_ui.categoriesPage) {
        m_ui.tabs->setCurrentWidget(m_ui.categoriesPage);
        if (m_ui.tabs->currentWidget() != m_ui.categoriesPage)
            return;
    }
    // The tree finds a lesson by its key, made of the letter T and the lesson's ID.
    QTreeWidgetItem *node = m_categories.findNode(NodeKeys::make(QLatin1Char('T'), category));
    if (!node) {
        // A lesson made since the tree was built.
        m_categories.ShowCategories();
        node = m_categories.findNode(NodeKeys::make(QLatin1Char('T'), category));
    }
    if (!node)
        return;
    // The grid is reloaded only for another lesson or when hidden. Unsaved edits belong to the
    // lesson on show, so they are saved first, and a save that returns false leaves the user where
    // they are.
    if (m_words.shownCategory() != category || !m_ui.grid->isVisible()) {
        if (!m_words.saveWordEdits())
            return;
        MousePointer::setHourglass();
        const auto restore = qScopeGuard([] { MousePointer::setDefault(); });
        m_categories.showNode(node);
        // If the grid did not take the new lesson, the word's row would be looked for among
        // another lesson's words.
        if (m_words.shownCategory() != category)
            return;
    }
    // Needed even when the lesson was already in the grid, as the tree's current item may be a
    // different one.
    m_ui.tree->setCurrentItem(node);
    m_ui.tree->scrollToItem(node);
    m_ui.grid->goToWord(word);
}

void WordTools::mnuCategoryPrint_Click()
{
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("mnuCategoryPrint_Click"));
    const QString key = CategoryTree::nodeKey(m_categories.selectedNode());
    Database *db = m_source.database();
    if (!db)
        return;
    // The sheet comes from the database, not from the grid, so pending edits must be written
    // before it is read.
    on([&] { m_words.saveWordEdits(); });
    WordSheet sheet;
    if (!on([&] { sheet = WordSheet::read(*db, NodeKeys::kind(key), NodeKeys::id(key)); }))
        return;

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(sheet.title);
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QPrintPreviewDialog dialog(&printer, m_window);
    dialog.setObjectName(QStringLiteral("frmPrintPreview"));
    dialog.setWindowTitle(tr("Print %1").arg(sheet.title));

    WordPrinter::Options options;
    // Index 1 asks foreign to English and 2 mixed; 0, no selection (-1) and a missing box all give
    // English to foreign.
    const int asked = m_ui.direction ? m_ui.direction->currentIndex() : 0;
    options.direction = asked == 1   ? WordPrinter::Direction::ForeignToEnglish
                        : asked == 2 ? WordPrinter::Direction::Mixed
                                     : WordPrinter::Direction::EnglishToForeign;
    // Drawn once per preview, so repaints get the same seed: a draw of 0.5 gives 2147483647.
    // Without a random source the seed is 1.
    options.seed = quint32(m_platform.random ? m_platform.random->next() * 4294967295.0 : 1);

    auto *layout = new QComboBox(&dialog);
    layout->setObjectName(QStringLiteral("cboPrintLayout"));
    layout->setAccessibleName(tr("Print as"));
    // The entries must stand in the order of WordPrinter::Layout, and those of the next box in the
    // order of Direction, because the index is cast straight to the enum.
    layout->addItems({tr("Word list"), tr("Test sheet"), tr("Flash cards")});
    auto *direction = new QComboBox(&dialog);
    direction->setObjectName(QStringLiteral("cboPrintDirection"));
    direction->setAccessibleName(tr("Test sheet asks"));
    direction->addItems({tr("English → foreign"), tr("foreign → English"), tr("mixed")});
    direction->setCurrentIndex(int(options.direction));
    // The preview starts as a word list, and the direction counts only for the test sheet; update
    // enables the box when that layout is chosen.
    direction->setEnabled(false);
    // A row of their own under the preview's toolbar: on it they would go
    // behind its overflow button in a window of the usual size.
    auto *choices = new QWidget(&dialog);
    auto *row = new QHBoxLayout(choices);
    row->setContentsMargins(6, 2, 6, 2);
    auto *layoutLabel = new QLabel(tr("Print &as:"), choices);
    layoutLabel->setBuddy(layout);
    auto *directionLabel = new QLabel(tr("Test sheet as&ks:"), choices);
    directionLabel->setBuddy(direction);
    row->addWidget(layoutLabel);
    row->addWidget(layout);
    row->addSpacing(12);
    row->addWidget(directionLabel);
    row->addWidget(direction);
    row->addStretch(1);
    if (auto *column = qobject_cast<QBoxLayout *>(dialog.layout()))
        column->insertWidget(1, choices);
    else if (auto *bar = dialog.findChild<QToolBar *>())
        bar->addWidget(choices);
    // Wide enough for the whole toolbar, as tall as the screen allows a page.
    if (QScreen *screen = m_window->screen()) {
        const QRect room = screen->availableGeometry();
        int width = dialog.sizeHint().width();
        if (auto *bar = dialog.findChild<QToolBar *>())
            width = std::max(width, bar->sizeHint().width() + 24);
        // On a free area of 1920 by 1040 the dialog is at most 1728 wide and exactly 832 high.
        dialog.resize(std::min(width, room.width() * 9 / 10), room.height() * 8 / 10);
    }
    auto *preview = dialog.findChild<QPrintPreviewWidget *>();
    const auto update = [&, preview] {
        options.layout = WordPrinter::Layout(layout->currentIndex());
        options.direction = WordPrinter::Direction(direction->currentIndex());
        direction->setEnabled(options.layout == WordPrinter::Layout::Test);
        if (preview)
            preview->updatePreview();
    };
    // Connected after the boxes have their starting entries, so filling them does not set off a
    // repaint.
    connect(layout, &QComboBox::currentIndexChanged, &dialog, update);
    connect(direction, &QComboBox::currentIndexChanged, &dialog, update);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *target) {
        // "Print to file": made in memory and written by the program's one
        // writer of whole files, which never replaces the open database, a
        // folder or a pipe, and leaves no part of a file on a full disk.
        QPaintEngine *engine = target->paintEngine();
        // Only PDF output with a file name is diverted; other targets, the preview pages among
        // them, are drawn by render below.
        if (engine && engine->type() == QPaintEngine::Pdf && !target->outputFileName().isEmpty()) {
            const QString file = target->outputFileName();
            const QString why = writeWholeFile(file, WordPrinter::pdf(sheet, options, target->pageLayout()),
                                               db->fileName());
            // An empty text means the file was written; otherwise it is the reason shown to the
            // user.
            if (!why.isEmpty()) {
                Dialogs &dialogs = *m_platform.dialogs;
                on([&] {
                    dialogs.msgBox(tr("The PDF file cannot be written:\n\n%1\n\n%2").arg(file, why),
                                   MsgBox::OKOnly | MsgBox::Exclamation, programTitle());
                });
            }
            return;
        }
        WordPrinter::render(*target, sheet, options);
    });
    // The lambdas above refer to locals of this method, so whatever shows the dialog must be
    // finished with it on return.
    on([&] { m_showPreview(dialog); });
}
