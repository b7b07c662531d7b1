#include "progress/Practice.h"

#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/Messages.h"
#include "app/Platform.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "progress/Progress.h"
#include "progress/frmStatistics.h"
#include "quiz/Direction.h"
#include "quiz/TestRun.h"
#include "settings/basRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTimer>

namespace {
// Long enough that a learner answering briskly pays for one commit every few
// answers, short enough that little is lost should the program be killed.
constexpr int flushDelayMs = 2000;

QVector<qint64> selectedCategories(const QListWidget &list)
{
    QVector<qint64> ids;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->isSelected())
            ids.append(list.item(i)->data(Qt::UserRole).toLongLong());
    return ids;
}
} // namespace

Practice::Practice(Platform &platform, Registry &registry, DataSource &source, TestRun &run, const Widgets &widgets,
                   QWidget *parent)
    : QObject(parent), m_platform(platform), m_registry(registry), m_source(source), m_run(run), m_ui(widgets),
      m_parent(parent), m_answerFlush(new QTimer(this))
{
    m_answerFlush->setSingleShot(true);
    m_answerFlush->setInterval(flushDelayMs);
    connect(m_answerFlush, &QTimer::timeout, this, guarded(m_platform, [this] { flushAnswers(); }));

    connect(m_ui.direction, &QComboBox::activated, this, guarded(m_platform, [this](int index) {
                m_run.setDirection(Direction::fromSetting(index));
                basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("Direction"),
                                             m_run.direction());
            }));
    connect(m_ui.resume, &QCheckBox::clicked, this, guarded(m_platform, [this](bool checked) {
                basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("ResumeProgress"),
                                             checked ? 1 : 0);
            }));
    m_run.setRecorder(
        [this](const basStack::TestWord &word, AnswerCheck::Grade grade, bool hintUsed) {
            return recordAnswer(word.ID, word.Direction, grade, hintUsed);
        },
        [this](qint64 number) { m_answerLog.markCorrect(number); },
        // The Answers table keeps only what was finally counted.
        [this](qint64 number) { m_answerLog.withdraw(number); });
}

Practice::~Practice()
{
    m_run.setRecorder({}, {});
}

void Practice::restorePracticeOptions()
{
    // Read without a default: a learner who never chose writes nothing.
    m_run.setDirection(Direction::fromSetting(
        basRegistry::GetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("Direction"), QVariant())));
    m_ui.direction->setCurrentIndex(m_run.direction());
    const qint32 resume =
        basRegistry::GetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("ResumeProgress"), QVariant());
    m_ui.resume->setChecked(resume > 0);
}

void Practice::startPractice(const QVector<qint64> &categoryIds)
{
    // The choices hold for a whole test, like the categories.
    m_ui.direction->setEnabled(false);
    m_ui.resume->setEnabled(false);
    m_answerFailureShown = false;
    const std::shared_ptr<Database> db = m_source.sharedDatabase();
    m_answerLog.attach(db);
    m_answerLog.newTest();
    if (m_ui.resume->isChecked() && db) {
        try {
            m_answerLog.flush();
            Progress::resume(m_run.stack(), Progress::weightsOfCategories(*db, categoryIds));
            return;
        } catch (const Failure &failure) {
            m_platform.dialogs->msgBox(
                QStringLiteral("Your recorded progress could not be read: %1\nThe test starts with every word new.")
                    .arg(failure.message()),
                MsgBox::Exclamation | MsgBox::OKOnly, programTitle());
        }
    }
    if (m_run.direction() != Direction::EnglishToForeign)
        m_run.stack().ShowStack();
}

void Practice::stopPractice()
{
    m_ui.direction->setEnabled(true);
    m_ui.resume->setEnabled(true);
    flushAnswers();
}

qint64 Practice::recordAnswer(qint64 wordId, int direction, AnswerCheck::Grade grade, bool hintUsed)
{
    const qint64 number = m_answerLog.record({wordId, m_platform.clock->currentUtc(), direction, grade, hintUsed});
    m_answerFlush->start();
    return number;
}

void Practice::flushAnswers()
{
    m_answerFlush->stop();
    try {
        // Put off while an import holds the file in its transaction.
        if (!m_answerLog.flush())
            m_answerFlush->start();
    } catch (const Failure &failure) {
        if (m_answerFailureShown)
            return;
        m_answerFailureShown = true;
        m_platform.dialogs->msgBox(
            QStringLiteral("Your answers could not be recorded: %1\nThe test goes on; its answers are not kept.")
                .arg(failure.message()),
            MsgBox::Exclamation | MsgBox::OKOnly, programTitle());
    }
}

void Practice::mnuTestStatistics_Click()
{
    flushAnswers();
    const std::shared_ptr<Database> db = m_source.sharedDatabase();
    if (!db)
        return;
    const QVector<qint64> ids = selectedCategories(*m_ui.categories);
    QStringList names;
    for (const QListWidgetItem *item : m_ui.categories->selectedItems())
        names << item->text();
    const QString scope = ids.isEmpty() ? QStringLiteral("All categories")
                                        : QStringLiteral("Categories: %1").arg(names.join(QStringLiteral(", ")));
    frmStatistics::showFor(m_parent, m_platform, db, ids, scope);
}
