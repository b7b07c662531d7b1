// The test tab's practice options (direction, starting from recorded
// progress), the recording of verdicts and Test > Statistics.
#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/Messages.h"
#include "app/Platform.h"
#include "db/Database.h"
#include "progress/Direction.h"
#include "progress/Progress.h"
#include "progress/frmStatistics.h"
#include "settings/basRegistry.h"
#include "ui/frmGlobal.h"
#include "ui_frmGlobal.h"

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

void frmGlobal::wireProgress()
{
    m_answerFlush = new QTimer(this);
    m_answerFlush->setSingleShot(true);
    m_answerFlush->setInterval(flushDelayMs);
    connect(m_answerFlush, &QTimer::timeout, this, [this] { guardEvent(m_platform, [&] { flushAnswers(); }); });

    connect(ui->cboDirection, &QComboBox::activated, this, [this](int index) {
        guardEvent(m_platform, [&] {
            m_direction = Direction::fromSetting(index);
            basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("Direction"), m_direction);
        });
    });
    connect(ui->chkResumeProgress, &QCheckBox::clicked, this, [this](bool checked) {
        guardEvent(m_platform, [&] {
            basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("ResumeProgress"),
                                         checked ? 1 : 0);
        });
    });
    connect(ui->mnuTestStatistics, &QAction::triggered, this,
            [this] { guardEvent(m_platform, [&] { mnuTestStatistics_Click(); }); });
}

void frmGlobal::restorePracticeOptions()
{
    // Read without a default: a learner who never chose writes nothing.
    m_direction = Direction::fromSetting(
        basRegistry::GetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("Direction"), QVariant()));
    ui->cboDirection->setCurrentIndex(m_direction);
    const qint32 resume =
        basRegistry::GetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("ResumeProgress"), QVariant());
    ui->chkResumeProgress->setChecked(resume > 0);
}

void frmGlobal::startPractice(const QVector<qint64> &categoryIds)
{
    // The choices hold for a whole test, like the categories.
    ui->cboDirection->setEnabled(false);
    ui->chkResumeProgress->setEnabled(false);
    m_answerFailureShown = false;
    m_answerLog.attach(m_dbVocabulary);
    for (basStack::TestWord &word : m_stack.TestWords)
        word.Direction = Direction::draw(m_direction, *m_platform.random);
    if (ui->chkResumeProgress->isChecked() && m_dbVocabulary) {
        try {
            m_answerLog.flush();
            Progress::resume(m_stack, Progress::weightsOfCategories(*m_dbVocabulary, categoryIds));
            return;
        } catch (const Failure &failure) {
            m_platform.dialogs->msgBox(
                QStringLiteral("Your recorded progress could not be read: %1\nThe test starts with every word new.")
                    .arg(failure.message()),
                MsgBox::Exclamation | MsgBox::OKOnly, programTitle());
        }
    }
    if (m_direction != Direction::EnglishToForeign)
        m_stack.ShowStack();
}

void frmGlobal::stopPractice()
{
    ui->cboDirection->setEnabled(true);
    ui->chkResumeProgress->setEnabled(true);
    flushAnswers();
}

void frmGlobal::recordAnswer(qint32 index, AnswerCheck::Grade grade)
{
    basStack::TestWord &word = m_stack.word(index);
    m_answerLog.record({word.ID, m_platform.clock->currentUtc(), word.Direction, grade, HintUsed});
    m_answerFlush->start();
    // The word goes back on the stack next, showing how it will be asked.
    word.Direction = Direction::draw(m_direction, *m_platform.random);
}

void frmGlobal::flushAnswers()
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

void frmGlobal::mnuTestStatistics_Click()
{
    flushAnswers();
    if (!m_dbVocabulary)
        return;
    const QVector<qint64> ids = selectedCategories(*ui->lstCategories);
    QStringList names;
    for (const QListWidgetItem *item : ui->lstCategories->selectedItems())
        names << item->text();
    const QString scope = ids.isEmpty() ? QStringLiteral("All categories")
                                        : QStringLiteral("Categories: %1").arg(names.join(QStringLiteral(", ")));
    frmStatistics::showFor(this, m_platform, m_dbVocabulary, ids, scope);
}
