#pragma once

#include "db/DataSource.h"
#include "progress/AnswerLog.h"
#include "quiz/basStack.h"

#include <QMainWindow>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class Database;
class frmCategory;
class frmIntro;
class Registry;
class StackModel;
class TypingHelp;
class ZoomOption;
class QTimer;
class QTreeWidgetItem;
struct Platform;

namespace Ui {
class frmGlobal;
}

// The main window.  It owns the options, the open database and the running
// test, and wires the controls of its three tabs to the handlers.  The
// handlers live beside their subsystem: the tree and the category commands in
// categories/, the word grid in words/, the test in quiz/, the tabs, toolbar
// and help commands in ui/.
class frmGlobal : public QMainWindow
{
    Q_OBJECT
public:
    frmGlobal(Platform &platform, Registry &registry, frmIntro &intro, QWidget *parent = nullptr);
    ~frmGlobal() override;

    // Start-up: opens the database, restores the options and shows tab 0.
    // Runs before the window is first shown.
    void Form_Load();

    // ---- database location (settings/frmGlobalBrowse.cpp)
    void BrowseDatabase(qint16 vintAskRestart);

    // ---- category tree, dialog and deletion (categories/)
    void ShowCategories();
    void tvwCategories_MouseDown(int button);
    void tvwCategories_NodeClick(QTreeWidgetItem *node);
    void tvwCategories_AfterLabelEdit(qint16 &cancel, const QString &newString);
    void mnuCategory_Click();
    void mnuCategoryNew_Click();
    void mnuCategoryProperties_Click();
    void mnuCategoryDelete_Click();
    void mnuCategoryExit_Click();

    // ---- import and export (interop/)
    void mnuCategoryImport_Click();
    void mnuCategoryExport_Click();
    // Called with each dialog before it runs modally; tests drive it here.
    std::function<void(class frmImport &)> importDialogShown;
    std::function<void(class frmExport &)> exportDialogShown;

    // ---- word list (words/)
    void RefreshWords(QTreeWidgetItem *node);
    void optSort_Click(int index);
    void grdWords_BeforeColUpdate();
    void datWords_ArticleCheck();
    void chkIdentical_Click();
    void CheckIdenticalEntries();
    // Saves an edit the grid still holds; false when the user kept it unsaved.
    bool saveWordEdits();
    // Before a category is deleted: an edit of its words is dropped, any
    // other edit saved, so no word is ever filed under a missing category.
    void settleWordEdits(qint64 doomedCategory);
    // The category whose words the grid holds (0 for none): new words are
    // filed under it, whatever node the tree has selected meanwhile.
    qint64 shownCategory() const { return m_shownCategory; }
    // One user command (a tab change, a category command): an unsaved edit
    // the user chose to keep is asked about once in it, not at every step.
    class Command
    {
    public:
        explicit Command(frmGlobal &w) : m_w(w) { ++m_w.m_commandDepth; }
        ~Command()
        {
            if (--m_w.m_commandDepth == 0)
                m_w.m_editsKept = false;
        }
        Command(const Command &) = delete;
        Command &operator=(const Command &) = delete;

    private:
        frmGlobal &m_w;
    };
    bool editsKeptInCommand() const { return m_editsKept; }
    void noteEditsKept() { m_editsKept = m_commandDepth > 0; }

    // ---- test (quiz/)
    void cmdStartStop_Click();
    void ShowNewWord();
    QString ArticleWordForeign(qint32 &lngNumber);
    void mnuTest_Click();
    void mnuTestStart_Click();
    void mnuTestStop_Click();
    void txtWordForeign_KeyPress(int &keyAscii);
    void cmdHint_Click();
    void spnLetters_SpinDown();
    void spnLetters_SpinUp();
    void ChangeSpin();

    // ---- recorded answers, direction and statistics (progress/)
    void restorePracticeOptions();
    // After a successful load: each word's direction, and its recorded
    // progress when the learner asked for it.
    void startPractice(const QVector<qint64> &categoryIds);
    // A test stops: the options open again and the verdicts are written.
    void stopPractice();
    // Keeps the verdict on the word at `index` (cheap; written shortly
    // after) and draws the direction of the word's next asking.
    void recordAnswer(qint32 index, AnswerCheck::Grade grade);
    // Writes the kept verdicts now; a failure is reported once per test.
    void flushAnswers();
    void mnuTestStatistics_Click();
    AnswerLog &answerLog() { return m_answerLog; }

    // ---- main window commands (ui/)
    void tabsGlobal_Click(int previousTab);
    void tbrToolBar_ButtonClick(const QString &key);
    void mnuTestOptions_Click();
    void mnuHelpTopics_Click();
    void mnuHelpWhatsthis_Click();
    void HelpNotYetAvailable();
    void mnuHelpReadme_Click();
    void mnuHelpAbout_Click();
    void chkTabsStyle_Click();
    // Normal (0) or small (1) tabs.
    void applyTabsStyle(int style);
    // Unload: closes the database and ends the program.
    void Form_Unload();

    // ---- state the handlers share
    qint16 SortOrder = 0;
    qint16 CheckIdentical = 0;
    qint16 HintLetters = 0;
    bool HintUsed = false;
    qint16 LeftButtonDown = 0;

    Database *dbVocabulary() const { return m_dbVocabulary.get(); }
    DataSource &datWords() { return m_datWords; }
    basStack::Module &stack() { return m_stack; }
    Platform &platform() const { return m_platform; }
    Registry &registry() const { return m_registry; }
    Ui::frmGlobal &form() const { return *ui; }
    frmCategory *categoryDialog() const { return m_frmCategory.get(); }
    // Special characters and "I was right" (ui/TypingHelp); the window size option.
    TypingHelp *typingHelp() const { return m_typingHelp; }
    ZoomOption *zoomOption() const { return m_zoomOption; }

    // The key of a tree node ("Root", "S 3", "T 12"), empty for none.
    static QString nodeKey(const QTreeWidgetItem *node);
    QTreeWidgetItem *selectedNode() const;
    // True while a test runs (the Start/Stop button reads "Stop").
    bool testRunning() const;

    // Where the program folder is looked up; tests point it elsewhere.
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    QString programFolder() const;
    // Opens a file with the desktop's viewer; tests replace it.
    std::function<bool(const QUrl &)> openUrl;
    // The read-me file in the program folder, with exactly one separator.
    QString readmePath() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void wireControls();
    void wireCategories();
    void wireWords();
    void wireTest();
    void wireCommands();
    void wireInterop();
    void wireProgress();
    void updateClock();
    void selectTab(int index);

    Platform &m_platform;
    Registry &m_registry;
    frmIntro &m_intro;
    std::unique_ptr<Ui::frmGlobal> ui;
    DataSource m_datWords;
    std::shared_ptr<Database> m_dbVocabulary;
    basStack::Module m_stack;
    StackModel *m_stackModel = nullptr;
    TypingHelp *m_typingHelp = nullptr;
    ZoomOption *m_zoomOption = nullptr;
    std::unique_ptr<frmCategory> m_frmCategory;
    QTimer *m_clock = nullptr;
    int m_currentTab = 0;
    bool m_inTabChange = false;
    bool m_unloading = false;
    QString m_programFolder;
    qint64 m_shownCategory = 0;
    int m_commandDepth = 0;
    bool m_editsKept = false;
    AnswerLog m_answerLog;
    QTimer *m_answerFlush = nullptr;
    bool m_answerFailureShown = false;
    int m_direction = 0;
};
