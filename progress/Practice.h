#pragma once

#include "progress/AnswerLog.h"
#include "quiz/PracticeMode.h"
#include "progress/Fsrs.h"

#include <QHash>

#include <QObject>
#include <QVector>
#include <optional>

class DataSource;
class Database;
class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QListWidget;
class QTimer;
class Registry;
class TestRun;
struct Platform;

// What a test leaves behind and starts from: the direction and "Start from
// my progress" options of the test tab, the recording of each verdict in the
// Answers table, and Test > Statistics.  The test tells it when it starts
// and stops (startPractice, stopPractice) and hands it each verdict through
// TestRun::recordAnswer.
class Practice : public QObject
{
    Q_OBJECT
public:
    struct Widgets
    {
        QComboBox *direction;
        QCheckBox *resume;
        QCheckBox *due;          // "Due words"
        QListWidget *categories; // the test tab's, for the statistics' scope
        QAction *statistics;
    };
    Practice(Platform &platform, Registry &registry, DataSource &source, TestRun &run, const Widgets &widgets,
             QWidget *parent);
    ~Practice() override;

    void restorePracticeOptions();
    // After a successful load: each word's recorded progress when the
    // learner asked for it.
    void startPractice(const QVector<qint64> &categoryIds);
    // A test stops: the options open again and the verdicts are written.
    void stopPractice();
    // Writes the kept verdicts now; a failure is reported once per test.
    // While another program holds the file (past the connection's wait) the
    // verdicts are kept and tried again a moment later.
    void flushAnswers();
    void mnuTestStatistics_Click();
    AnswerLog &answerLog() { return m_answerLog; }

    // At Start, with "Due words" chosen: the words due today in the
    // categories (all when none is chosen), most overdue first, then today's
    // new words; with nothing to ask the learner is told when the next word
    // is due and the list is empty.  Without "Due words": nullopt, every word.
    std::optional<QVector<qint64>> chooseWords(const QVector<qint64> &categoryIds);
    // Shows in the categories list how many words each has due and how many
    // new ones a "Due words" test would ask today (the item's text stays as
    // it is); once the day's new words are used, it says so.  Done shortly after the list changes and after a
    // test; tests call it to have it now.
    void updateDueCounts();
    // The same a moment later, once changes in a row (a retention's arrows
    // held down, a list filled) have settled: a new retention recomputes
    // every word's due day.
    void scheduleDueCounts();
    // The data role of an item's due count and of its new words.
    static constexpr int dueRole = Qt::UserRole + 40;
    static constexpr int freshRole = Qt::UserRole + 41;
    // True when new words wait but today's are used.
    static constexpr int freshDoneRole = Qt::UserRole + 42;

    // The Mode choice and "Show the verdict in the window", restored from
    // the settings now and stored when changed.
    void rememberModes(QComboBox *mode, QAction *verdictInWindow);
    // Flip: the days until the word would come back after each rating,
    // from its memory as the file and this test's answers give it.
    int daysUntil(qint64 wordId, int recall);

    // The learner's scheduling options (Options tab), from the settings.
    int retentionPercent();
    int newWordsPerDay();

private:
    void flushAnswers(bool waitForLocks);
    qint64 today();
    // Makes the summary current; what it had to say of the file, shown once a file.
    void refreshSummary(Database &db);
    // An Articles test asks first the words whose last typed answer had
    // the wrong article.
    void wrongArticlesFirst(Database &db);
    // The statistics' line of answers by mode and the article track.
    void addModeFigures(QDialog &window, Database &db, const QVector<qint64> &categoryIds,
                        const Fsrs::Parameters &parameters);
    qint64 recordAnswer(qint64 wordId, int direction, AnswerCheck::Grade grade, bool hintUsed,
                        const PracticeMode::Evidence &evidence);

    Platform &m_platform;
    Registry &m_registry;
    DataSource &m_source;
    TestRun &m_run;
    Widgets m_ui;
    QWidget *m_parent;
    AnswerLog m_answerLog;
    QTimer *m_answerFlush;
    QTimer *m_dueCounts;
    bool m_answerFailureShown = false;
    QString m_summaryNoticeShownFor;
    // The test's words' memory, for the Flip buttons' days; this test's
    // answers replayed on it as they are given.
    QHash<qint64, Fsrs::State> m_memory;
};
