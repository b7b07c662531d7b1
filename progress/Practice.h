#pragma once

#include "progress/AnswerLog.h"

#include <QObject>
#include <QVector>

class DataSource;
class QAction;
class QCheckBox;
class QComboBox;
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
    void flushAnswers();
    void mnuTestStatistics_Click();
    AnswerLog &answerLog() { return m_answerLog; }

private:
    qint64 recordAnswer(qint64 wordId, int direction, AnswerCheck::Grade grade, bool hintUsed);

    Platform &m_platform;
    Registry &m_registry;
    DataSource &m_source;
    TestRun &m_run;
    Widgets m_ui;
    QWidget *m_parent;
    AnswerLog m_answerLog;
    QTimer *m_answerFlush;
    bool m_answerFailureShown = false;
};
