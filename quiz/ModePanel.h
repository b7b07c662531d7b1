#pragma once

#include "quiz/TestFront.h"
#include "quiz/TestSummary.h"

#include <QObject>
#include <QVector>
#include <functional>

class Database;
class Dialogs;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QShortcut;
class TestRun;

namespace VerdictText {
struct Shown;
}

// The test tab's part for the modes beside typing: the Mode choice, the
// buttons a Choose, Flip or Articles question is answered with (keys 1 to
// 4, the arrows and Enter), the verdict line in the window, and the summary
// a test ends with.  The frame of buttons takes the place of the answer box
// and the hint, which only typing needs.
class ModePanel : public QObject
{
    Q_OBJECT
public:
    // `typing`: the controls only a typed answer needs, hidden in the other
    // modes.
    ModePanel(TestRun &run, QWidget *tab, QLineEdit *answer, QVector<QWidget *> typing, QObject *parent);

    QComboBox *modeBox() const { return m_mode; }
    // Test > Show the verdict in the window (typed answers; off: a box).
    QAction *verdictInWindow() const { return m_inWindow; }
    // Days until a word would come back after each Flip rating; without
    // it the buttons show the rating alone.
    void setForecast(std::function<int(qint64 wordId, int recall)> daysUntil) { m_daysUntil = std::move(daysUntil); }
    // A word of the summary opened in the word list.
    void setOpenWord(std::function<void(qint64 wordId)> open) { m_openWord = std::move(open); }

    // A test begins or ends; the summary of the one ending.
    void started();
    void stopped(const TestSummary &summary);
    // The word on show in a mode other than Type: its buttons.
    void showWord(qint32 index);
    void revealed(const Spoken &solution);
    // Shows the verdict on the line in the window, announced to a screen
    // reader as a box's text would be.
    // `html`: the text with its differences marked; `spoken`: the same for a
    // screen reader.
    void showVerdict(const QString &text, const QString &html = QString(), const QString &spoken = QString());
    // The verdict in the window: every mode's but typing's, and typing's
    // when the learner chose it (false: whoever asked shows it in a box).
    bool showVerdict(const VerdictText::Shown &verdict, Dialogs &dialogs);
    // Whether the loaded words make a test in the chosen mode (the words a
    // Choose or Articles test draws on are read here); the learner is told
    // why not.
    bool canStart(Database &db, const QVector<qint64> &categoryIds, Dialogs &dialogs);
    // Where keys go when a word shows.
    void focusAnswer();

    QFrame *frame() const { return m_frame; }
    QLabel *verdictLine() const { return m_verdict; }
    QListWidget *summaryList() const { return m_summary; }

private:
    void layoutFor(int mode);
    void setButtons(const QStringList &texts, const QStringList &tips);
    void pressed(int button);
    bool eventFilter(QObject *watched, QEvent *event) override;

    TestRun &m_run;
    QWidget *m_tab;
    QLineEdit *m_answer;
    QVector<QWidget *> m_typing;
    QComboBox *m_mode;
    QAction *m_inWindow;
    QFrame *m_frame;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_verdict;
    QListWidget *m_summary;
    QVector<QPushButton *> m_buttons;
    QVector<QShortcut *> m_keys;
    std::function<int(qint64, int)> m_daysUntil;
    std::function<void(qint64)> m_openWord;
    QVector<qint64> m_summaryWords;
};
