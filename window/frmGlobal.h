#pragma once

#include "db/DataSource.h"

#include <QMainWindow>
#include <QUrl>
#include <functional>
#include <memory>

class CategoryTree;
class Database;
class EditHistory;
class MoveWordsCommand;
class PasteWordsCommand;
class ImportExport;
class Practice;
class Pronunciation;
class NearMissOption;
class SpeechOptions;
class Registry;
class TestRun;
class TestTab;
class WordList;
class SyncCommand;
class WordTools;
class ZoomOption;
class frmIntro;
class QTimer;
struct Platform;

namespace Ui {
class frmGlobal;
}

// The main window.  It owns the open database, the form and one controller
// per tab or command group (the category tree, the word list, the test tab,
// the practice options and recording, import and export), wires the menus
// and the toolbar to them, and runs the commands of the window as a whole:
// loading and unloading, the tabs, the options tab, help.
class frmGlobal : public QMainWindow
{
    Q_OBJECT
public:
    frmGlobal(Platform &platform, Registry &registry, frmIntro &intro, QWidget *parent = nullptr);
    ~frmGlobal() override;

    // Start-up: opens the database, restores the options and shows tab 0.
    // Runs before the window is first shown.
    void Form_Load();
    // Unload: closes the database and ends the program.
    void Form_Unload();

    void BrowseDatabase(qint16 vintAskRestart);
    void tabsGlobal_Click(int previousTab);
    void tbrToolBar_ButtonClick(const QString &key);
    void mnuCategoryExit_Click();
    void mnuTestOptions_Click();
    void mnuHelpTopics_Click();
    void mnuHelpWhatsthis_Click();
    void HelpNotYetAvailable();
    void mnuHelpReadme_Click();
    void mnuHelpAbout_Click();
    void chkTabsStyle_Click();
    // Normal (0) or small (1) tabs.
    void applyTabsStyle(int style);

    CategoryTree &categories() const { return *m_categories; }
    WordList &words() const { return *m_words; }
    TestTab &test() const { return *m_test; }
    const TestRun &testRun() const { return *m_testRun; }
    Practice &practice() const { return *m_practice; }
    ImportExport &importExport() const { return *m_importExport; }
    // Undo and redo of every change to the words.
    EditHistory &history() const { return *m_history; }
    MoveWordsCommand &moveWords() const { return *m_moveWords; }
    PasteWordsCommand &pasteWords() const { return *m_pasteWords; }
    ZoomOption &zoomOption() const { return *m_zoomOption; }
    SpeechOptions &speechOptions() const { return *m_speechOptions; }
    NearMissOption &nearMissOption() const { return *m_nearMissOption; }
    WordTools &wordTools() const { return *m_wordTools; }
    SyncCommand &syncCommand() const { return *m_sync; }
    Database *dbVocabulary() const { return m_dbVocabulary.get(); }
    // The grid's data source (its statement, its connection).
    const DataSource &datWords() const { return m_datWords; }

    // Where the program folder is looked up; tests point it elsewhere.
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    QString programFolder() const;
    // Opens a file with the desktop's viewer; tests replace it.
    void setUrlOpener(std::function<bool(const QUrl &)> opener) { m_openUrl = std::move(opener); }
    // The read-me file in the program folder, with exactly one separator.
    QString readmePath() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // A word of a test's summary shown in the word list.
    void openWord(qint64 wordId);
    void makeStatusBar();
    void wireMenus();
    void wireCommands();
    void wireHistory();
    void updateClock();
    void selectTab(int index);

    Platform &m_platform;
    Registry &m_registry;
    frmIntro &m_intro;
    std::unique_ptr<Ui::frmGlobal> ui;
    DataSource m_datWords;
    std::shared_ptr<Database> m_dbVocabulary;
    std::unique_ptr<TestRun> m_testRun;
    WordList *m_words = nullptr;
    CategoryTree *m_categories = nullptr;
    TestTab *m_test = nullptr;
    Practice *m_practice = nullptr;
    ImportExport *m_importExport = nullptr;
    EditHistory *m_history = nullptr;
    MoveWordsCommand *m_moveWords = nullptr;
    PasteWordsCommand *m_pasteWords = nullptr;
    ZoomOption *m_zoomOption = nullptr;
    Pronunciation *m_pronunciation = nullptr;
    SpeechOptions *m_speechOptions = nullptr;
    NearMissOption *m_nearMissOption = nullptr;
    WordTools *m_wordTools = nullptr;
    SyncCommand *m_sync = nullptr;
    QTimer *m_clock = nullptr;
    int m_currentTab = 0;
    bool m_unloading = false;
    QString m_programFolder;
    std::function<bool(const QUrl &)> m_openUrl;
};
