#pragma once

#include <QObject>
#include <functional>

class CategoryTree;
class DataSource;
class FindBar;
class QAction;
class QComboBox;
class QLabel;
class QPrintPreviewDialog;
class QTabWidget;
class QTreeWidget;
class QWidget;
class WordGrid;
class WordList;
struct Platform;

// Find and Print over the word list: the find bar (Ctrl+F, F3 and
// Shift+F3) with its way to a word found, and the printout of the selected
// lesson or language in a print preview (Ctrl+P, the toolbar's Print
// button).
class WordTools : public QObject
{
    Q_OBJECT
public:
    struct Widgets
    {
        QTabWidget *tabs;
        QWidget *categoriesPage;
        QTreeWidget *tree;
        WordGrid *grid;
        QComboBox *direction; // the test's: English to foreign, foreign to English, both
        QAction *find;
        QAction *findNext;
        QAction *findPrevious;
        QAction *print;
        QAction *printButton;
    };
    WordTools(Platform &platform, DataSource &source, CategoryTree &categories, WordList &words,
              const Widgets &widgets, QWidget *window);

    void mnuCategoryFind_Click();
    void mnuCategoryPrint_Click();
    // Shows the word's lesson in the tree and the grid, the word's row current.
    void goToWord(qint64 category, qint64 word);
    FindBar &findBar() const { return *m_bar; }

    // How the preview is shown; tests look at it instead of waiting on it.
    void setPreviewShower(std::function<void(QPrintPreviewDialog &)> show) { m_showPreview = std::move(show); }

private:
    Platform &m_platform;
    DataSource &m_source;
    CategoryTree &m_categories;
    WordList &m_words;
    Widgets m_ui;
    QWidget *m_window;
    FindBar *m_bar;
    std::function<void(QPrintPreviewDialog &)> m_showPreview;
};
