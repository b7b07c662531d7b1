#pragma once

#include "quiz/TestFront.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class AskedName;
class CharacterRow;
class Corrections;
class ModePanel;
class DataSource;
class Pronunciation;
class QAction;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;
class SpinButton;
class StackModel;
class TestRun;
class TestSpeech;
struct Platform;

// The test tab: starting and stopping a test over the chosen categories,
// the word on show and the typed answer, hints and the special-letter row.
// What the test is and the steps of an answer live in TestRun; this class
// turns the learner's keys into its calls and shows what it is told (it is
// the test's front).  Beside it, TestSpeech says the words, Corrections sets
// verdicts right and AskedName tells a screen reader the word asked.  Start with cmdStartStop_Click and
// txtWordForeign_KeyPress.
class TestTab : public QObject, public TestFront
{
    Q_OBJECT
public:
    struct Widgets
    {
        QTabWidget *tabs;
        QWidget *tab;
        QPushButton *startStop;
        QLineEdit *asked;  // the word to translate
        QLineEdit *answer;
        QPushButton *hint;
        SpinButton *letters;
        QListWidget *categories;
        QTableView *stack;
        QAction *start;    // Test > Start and Stop
        QAction *stop;
        QAction *takeBack; // Test > Take back last answer
        QAction *wasRight; // Test > I was right
    };
    TestTab(Platform &platform, DataSource &source, TestRun &run, const Widgets &widgets, QObject *parent = nullptr);
    ~TestTab() override;

    const TestRun &run() const { return m_run; }

    void cmdStartStop_Click();
    QString ArticleWordForeign(qint32 &lngNumber);
    void mnuTest_Click();
    void mnuTestStart_Click();
    void mnuTestStop_Click();
    void txtWordForeign_KeyPress(int &keyAscii);
    void cmdHint_Click();
    void spnLetters_SpinDown();
    void spnLetters_SpinUp();
    void ChangeSpin();
    // The tab comes on show.
    void tabShown();
    // Words are said through `speech`; without it the tab says nothing.
    void setPronunciation(Pronunciation *speech);

    CharacterRow *answerRow() const { return m_answerRow; }
    ModePanel *modePanel() const { return m_panel; }

    // Told after the words are loaded, before the first word shows, and when
    // the test stops: the practice options and the recording follow the test.
    void setPractice(std::function<void(const QVector<qint64> &categoryIds)> starts, std::function<void()> stops)
    {
        m_practiceStarts = std::move(starts);
        m_practiceStops = std::move(stops);
    }

    // Asked at Start which words the test takes: none (nullopt) for every
    // word of the chosen categories, or only these, asked in this order (an
    // empty list: no test, the chooser has told the learner why).  It is
    // asked before the categories are checked: it may take none for all.
    using WordChoice = std::function<std::optional<QVector<qint64>>(const QVector<qint64> &categoryIds)>;
    void setWordChoice(WordChoice choose) { m_chooseWords = std::move(choose); }

    // The test's front.
    void showWord(qint32 index) override;
    void solutionDue(const Spoken &solution) override;
    void showVerdict(const VerdictText::Shown &verdict) override;
    QString answerText() const override;
    void setAnswerText(const QString &text) override;
    void verdictsChanged() override;
    void revealed(const Spoken &solution) override;

private:
    void placeHintLine();
    QVector<qint64> chosenCategories() const;

    Platform &m_platform;
    DataSource &m_source;
    TestRun &m_run;
    Widgets m_ui;
    StackModel *m_stackModel;
    CharacterRow *m_answerRow;
    TestSpeech *m_speech;
    Corrections *m_corrections;
    AskedName *m_askedName;
    ModePanel *m_panel;
    // When the test began, for its summary; a Due-words test ends by itself
    // once it has asked each of its words.
    QDateTime m_began;
    bool m_dueTest = false;
    std::function<void(const QVector<qint64> &)> m_practiceStarts;
    std::function<void()> m_practiceStops;
    WordChoice m_chooseWords;
};
