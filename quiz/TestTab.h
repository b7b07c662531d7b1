#pragma once

#include "quiz/Pronunciation.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class CharacterRow;
class Handler;
class DataSource;
class QAction;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;
class SpinButton;
class StackModel;
class TestRun;
struct Platform;

// The test tab: starting and stopping a test over the chosen categories,
// the word on show and the typed answer, hints, the special-letter row and
// "I was right".  What the test is (its words, the word on show, the hint,
// the last verdict) lives in TestRun; this class shows it and feeds it the
// learner's keys.  Start with cmdStartStop_Click and txtWordForeign_KeyPress.
class TestTab : public QObject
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
    // "I was right" (the button, the menu item or its key on the tab).
    void cmdWasRight_Click();
    // Test > Take back last answer (Ctrl+Shift+Z on the tab): the last
    // verdict, whatever it was, is undone and its word asked again, with
    // the answer as it was typed.
    void mnuTestTakeBack_Click();
    // The tab comes on show.
    void tabShown();
    // "Speak" (the button, or F6 anywhere on the tab): says the word asked,
    // in its language.
    void cmdSpeak_Click();
    // Words are said through `speech`; without it the tab says nothing.
    void setPronunciation(Pronunciation *speech);

    CharacterRow *answerRow() const { return m_answerRow; }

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void wire();
    void placeTypingHelp();
    // "I was right" and Take back follow the verdicts left.
    void updateWasRight();
    // What the answer box shows once an answer's verdict is given, and
    // empties it when it still shows the solution of a word no longer asked.
    void showAfterVerdict(const QString &text);
    void clearLeftSolution();
    // The letter row offers the letters of the language the word at
    // `index` is answered in.
    void showLettersFor(qint32 index);
    // The word at `index` is the one asked.
    void presentWord(Handler &on, qint32 index);
    // The answer box's name says which word is asked, so a screen reader
    // reads it; an empty word: none is asked.
    void announceWordAsked(const QString &word);
    // The voice of the word at `index` as it is asked, or of its solution.
    struct Said
    {
        QString text;
        Pronunciation::Voice voice;
    };
    Said askedAloud(qint32 index);
    Said solutionAloud(qint32 index);
    void say(const Said &said);
    // The Speak button is enabled while a word is asked that a voice can say;
    // otherwise its tooltip says why not.
    // `asked`: the word on show as it is said, when the caller has it already.
    void updateSpeak(const Said *asked = nullptr);
    // Ctrl+R in the answer box: the screen reader says the word asked again.
    void addRereadKey();
    void rereadWordAsked();

    Platform &m_platform;
    DataSource &m_source;
    TestRun &m_run;
    Widgets m_ui;
    StackModel *m_stackModel;
    CharacterRow *m_answerRow;
    QPushButton *m_wasRight;
    QPushButton *m_speak;
    Pronunciation *m_speech = nullptr;
    QString m_answerName;
    // The solution the last verdict left in the answer box.
    QString m_leftSolution;
    // The letters each side's words need: the answer asked for takes its own.
    QStringList m_foreignLetters;
    QStringList m_englishLetters;
    std::function<void(const QVector<qint64> &)> m_practiceStarts;
    std::function<void()> m_practiceStops;
    WordChoice m_chooseWords;
};
