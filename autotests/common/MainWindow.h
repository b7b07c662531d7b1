#pragma once

// The main window as every window test builds it: its own test environment,
// settings and intro, a database, Form_Load, and the ways a user reaches the
// window: controls by their object names, the category tree, the word grid,
// the test tab.  Tests act through these and through the controllers'
// public commands; the window hands out no form and no state of its own.

#include "common/TestEnvironment.h"

#include "app/frmIntro.h"
#include "settings/Registry.h"
#include "window/frmGlobal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class Database;
class QListWidget;
class QLineEdit;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class WordGrid;
class WordRowsModel;

class MainWindow
{
public:
    enum class Source {
        Fresh,  // a copy of the template in the current folder, as a first start leaves it
        Stored, // `storedDatabase` saved as the database to open; no template copy, no file dialog
        None,   // nothing: Form_Load finds no database and does what a first start does
    };
    struct Options
    {
        Source source = Source::Fresh;
        QString storedDatabase;
        // Fills the fresh database through a connection of its own before the
        // window opens it: what the window shows first is the stored state.
        std::function<void(Database &)> seed;
        // Where the window looks for its program folder (read-me, template);
        // empty: the program's own choice.
        QString programFolder;
        // false: the window is neither made nor loaded; the test sets up what
        // the window should meet (settings, words) and calls load(), or make()
        // first when it needs the window before Form_Load.
        bool load = true;
        bool show = false;
        // Shown, activated and waited for, so that the focus can be checked.
        bool activate = false;
    };

    MainWindow();
    explicit MainWindow(Options options);
    ~MainWindow();
    MainWindow(const MainWindow &) = delete;
    MainWindow &operator=(const MainWindow &) = delete;

    // Makes the window (once).
    void make();
    // Form_Load, made first if need be, then shown or activated as the
    // options say.
    void load();
    // Closes the window (without Form_Unload) and opens a new one on the same
    // settings and folder: what the next start of the program sees.
    void reopen();

    frmGlobal &w() { return *window; }
    Database &db();

    // A control by its object name; a missing one fails the test at once.
    template <typename T>
    T *control(const char *name)
    {
        T *found = window->findChild<T *>(QLatin1String(name));
        if (!found)
            missingControl(name);
        return found;
    }

    // The tabs: 0 the words, 1 the test, 2 the options.
    QTabWidget *tabs();
    void showTab(int index);

    // The category tree.
    QTreeWidget *tree();
    QTreeWidgetItem *node(const QString &key);
    // Makes the node the tree's current one, as the keyboard does: its words load.
    void select(const QString &key);
    QString selectedKey();
    // Clicks the node with the mouse, its language opened first.
    void click(const QString &key);
    // Moves to a sibling node with the arrow keys.
    void arrowTo(const QString &key);
    // Every node as "key=text", children after their parent.
    QStringList treeNodes();

    // The word grid.
    WordGrid *grid();
    WordRowsModel *rows();
    int field(const char *name);
    // Selects the category's node and shows its words: false when it is not
    // in the tree or did not become the selected node.
    bool open(qint32 category);
    // Types a word into the blank row and saves it: true once it is stored.
    bool typeWord(const QString &english, const QString &foreign);
    // Changes the foreign word of a shown row and saves it.
    bool editWord(int row, const QString &foreign);

    // The test tab.
    QListWidget *testCategories();
    // Enters the test tab (which lists the categories afresh) and selects
    // exactly these categories.
    void choose(const QList<qint32> &categories);
    // Clicks Start (or Stop).
    void startStop();
    // Chooses the categories and starts: false when no test runs after it.
    bool startTest(const QList<qint32> &categories);
    QLineEdit *answerBox();
    // Types the answer key by key into the emptied answer box and presses Enter.
    void answer(const QString &typed);
    // Ctrl+Shift+Z in the answer box: takes the last verdict back.
    void takeBack();
    // Ticks or clears "Count near misses" on the options tab, with a click
    // as the learner would.
    void setNearMisses(bool on);
    // The index in the stack of the word on show; -1 when none is.
    qint32 wordOnShow();
    // Clicks the spinner's arrows until a hint gives `letters` letters (11:
    // the whole solution); the test tab must be on show.
    void setHintLetters(int letters);

    // The rows of a query as "column|column", in the query's order.
    QStringList query(const QString &sql, const QStringList &columns);

    TestEnvironment env;
    Registry registry;
    frmIntro intro{env.platform};
    std::unique_ptr<frmGlobal> window;
    // The database the window was given (empty for Source::None).
    QString path;

private:
    [[noreturn]] static void missingControl(const char *name);

    Options m_options;
};

// A dialog's control by its name, as a user finds it by its label.
template <typename T>
T *dialogControl(QWidget &dialog, const char *name)
{
    T *found = dialog.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("the dialog has no %s", name);
    return found;
}

