/*
 * Stands between the practice options on screen, the running test and the recorded answers. Before
 * a test it can pick the words due; at its start it arranges the stack and locks the options.
 * During the test the run hands answers to a recorder, which queues them in m_answerLog, and a
 * single-shot timer writes them out shortly after the last one. Whatever reads the file for due
 * words, progress or figures flushes that queue and refreshes the word summary first where it
 * needs them. A second timer gathers bursts of changes into one count of due and new words for the
 * categories list.
 */
#include "progress/Practice.h"

#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/Messages.h"
#include "app/Platform.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "progress/PracticeModes.h"
#include "progress/Progress.h"
#include "progress/WordMemory.h"
#include "progress/frmStatistics.h"
#include "quiz/Direction.h"
#include "quiz/TestRun.h"
#include "settings/basRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QSet>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

namespace {
// Long enough that a learner answering briskly pays for one commit every few
// answers, short enough that little is lost should the program be killed.
constexpr int flushDelayMs = 2000;

// Long enough that filling the list with many categories counts once.
constexpr int countsDelayMs = 250;

// The categories list paints each item's text as ever, and its words due
// and new right-aligned after it, in the muted colour.
class DueCountDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The base class paints first, so background, selection and item text lie under the
        // counts. Roles not yet set read as 0 and false, so an item that has not been counted gets
        // nothing added.
        QStyledItemDelegate::paint(painter, option, index);
        const int due = index.data(Practice::dueRole).toInt();
        const int fresh = index.data(Practice::freshRole).toInt();
        QStringList parts;
        if (due > 0)
            parts << QStringLiteral("%1 due").arg(QLocale().toString(due));
        if (fresh > 0)
            parts << QStringLiteral("%1 new").arg(QLocale().toString(fresh));
        else if (index.data(Practice::freshDoneRole).toBool())
            parts << QStringLiteral("no new today");
        if (parts.isEmpty())
            return;
        const QString text = parts.join(QStringLiteral(" · "));
        // The pen is changed on a painter the view goes on using for other items, hence the save
        // and restore. A selected row takes the highlight's text colour, since the muted one is
        // meant for the plain background.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Normal, (option.state & QStyle::State_Selected)
                                                                    ? QPalette::HighlightedText
                                                                    : QPalette::PlaceholderText));
        painter->drawText(option.rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        painter->restore();
    }
};

// Counts from `today` to `day`, so a later day is positive: 1 gives "tomorrow, <date>", 3 gives
// "on <date>, in 3 days". The text is set into the middle of a sentence, hence the lower case
// start.
QString dayText(const QDate &day, const QDate &today)
{
    const qint64 days = today.daysTo(day);
    const QString date = QLocale().toString(day, QLocale::LongFormat);
    return days == 1 ? QStringLiteral("tomorrow, %1").arg(date) : QStringLiteral("on %1, in %2 days").arg(date).arg(days);
}

// The day's new words used: said at the start of a "Due words" test that
// has none to ask, and in the categories list.
QString newWordsDone(int perDay)
{
    // updateDueCounts() cuts these texts at the first ';' and lowers the first letter for a
    // tooltip. A changed wording must still read well both whole and cut; this one has no ';' and
    // is taken whole.
    if (perDay == 0)
        return QStringLiteral("New words are off (Options tab)");
    if (perDay == 1)
        return QStringLiteral("Today's new word is done; more come tomorrow");
    return QStringLiteral("Today's %1 new words are done; more come tomorrow").arg(QLocale().toString(perDay));
}

// The ids come in list order, read from Qt::UserRole. With nothing selected the result is empty,
// which the statistics take as all categories.
QVector<qint64> selectedCategories(const QListWidget &list)
{
    QVector<qint64> ids;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->isSelected())
            ids.append(list.item(i)->data(Qt::UserRole).toLongLong());
    return ids;
}
} // namespace

// The references and the widgets are used for as long as this object lives, so they must outlive
// it. Both timers are children of this object and go with it.
Practice::Practice(Platform &platform, Registry &registry, DataSource &source, TestRun &run, const Widgets &widgets,
                   QWidget *parent)
    : QObject(parent), m_platform(platform), m_registry(registry), m_source(source), m_run(run), m_ui(widgets),
      m_parent(parent), m_answerFlush(new QTimer(this)), m_dueCounts(new QTimer(this))
{
    m_dueCounts->setSingleShot(true);
    m_dueCounts->setInterval(countsDelayMs);
    connect(m_dueCounts, &QTimer::timeout, this, guarded(m_platform, [this] { updateDueCounts(); }));
    // A view does not take ownership of its delegate; the list as parent is what deletes it.
    m_ui.categories->setItemDelegate(new DueCountDelegate(m_ui.categories));
    QAbstractItemModel *list = m_ui.categories->model();
    // Starting a running timer begins its interval again. A thousand rows inserted in a row
    // therefore lead to one count, 250 ms after the last of them, not to a thousand.
    connect(list, &QAbstractItemModel::rowsInserted, m_dueCounts, qOverload<>(&QTimer::start));
    connect(list, &QAbstractItemModel::modelReset, m_dueCounts, qOverload<>(&QTimer::start));

    m_answerFlush->setSingleShot(true);
    m_answerFlush->setInterval(flushDelayMs);
    // A moment after the last answer nothing waits for another program's
    // lock: the verdicts are kept and tried again a moment later.
    connect(m_answerFlush, &QTimer::timeout, this, guarded(m_platform, [this] { flushAnswers(false); }));

    connect(m_ui.direction, &QComboBox::activated, this, guarded(m_platform, [this](int index) {
                m_run.setDirection(Direction::fromSetting(index));
                basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("Direction"),
                                             m_run.direction());
            }));
    // One or the other: the due words come in their own order.
    connect(m_ui.resume, &QCheckBox::clicked, this, guarded(m_platform, [this](bool checked) {
                basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("ResumeProgress"),
                                             checked ? 1 : 0);
                // QCheckBox::clicked is not emitted by setChecked(), so clearing the other box
                // does not run its handler. Its stored value must be written here too, or both
                // options would be stored as on. The handler for the due words mirrors this.
                if (checked && m_ui.due->isChecked()) {
                    m_ui.due->setChecked(false);
                    basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("DueWords"), 0);
                }
            }));
    connect(m_ui.due, &QCheckBox::clicked, this, guarded(m_platform, [this](bool checked) {
                basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("DueWords"),
                                             checked ? 1 : 0);
                if (checked && m_ui.resume->isChecked()) {
                    m_ui.resume->setChecked(false);
                    basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(),
                                                 QStringLiteral("ResumeProgress"), 0);
                }
            }));
    // The number recordAnswer() returns is the handle for the answer: the run passes it back to
    // mark that answer correct or to withdraw it later.
    m_run.setRecorder(
        [this](const basStack::TestWord &word, AnswerCheck::Grade grade, bool hintUsed,
               const PracticeMode::Evidence &evidence) {
            return recordAnswer(word.ID, word.Direction, grade, hintUsed, evidence);
        },
        [this](qint64 number) { m_answerLog.markCorrect(number); },
        // The Answers table keeps only what was finally counted.
        [this](qint64 number) { m_answerLog.withdraw(number); });
}

Practice::~Practice()
{
    // The recorder's functions capture this object, so they are taken out of the run before it is
    // gone; a later answer would otherwise call into a destroyed object.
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
    // The setting for resuming is applied first and wins: should both be stored as on, only this
    // box is ticked. setChecked() emits no clicked signal, so restoring writes nothing back.
    m_ui.resume->setChecked(resume > 0);
    m_ui.due->setChecked(!m_ui.resume->isChecked()
                         && basRegistry::StoredLong(m_registry, settingsKey(), QStringLiteral("DueWords")).value_or(0) > 0);
}

int Practice::retentionPercent()
{
    const std::optional<qint32> stored = basRegistry::StoredLong(m_registry, settingsKey(), QStringLiteral("DesiredRetention"));
    // A value outside 70 to 99 is replaced by the default, not moved to the nearest bound: 69 and
    // 100 both give defaultRetentionPercent, as does a missing value.
    return stored && *stored >= 70 && *stored <= 99 ? *stored : WordMemory::defaultRetentionPercent;
}

int Practice::newWordsPerDay()
{
    const std::optional<qint32> stored = basRegistry::StoredLong(m_registry, settingsKey(), QStringLiteral("NewWordsPerDay"));
    // 0 is a valid choice and means no new words at all, so it must not be mistaken for a missing
    // value. Anything outside 0 to 999, such as 1000, gives the default.
    return stored && *stored >= 0 && *stored <= 999 ? *stored : WordMemory::defaultNewPerDay;
}

// Three results to keep apart: nullopt when due words are not asked for or there is no database,
// an empty list when nothing is due or the reading failed, and otherwise the words to ask. Before
// returning an empty list it has already told the learner why, so a caller need not say it again.
std::optional<QVector<qint64>> Practice::chooseWords(const QVector<qint64> &categoryIds)
{
    if (!m_ui.due->isChecked())
        return std::nullopt;
    const std::shared_ptr<Database> db = m_source.sharedDatabase();
    if (!db)
        return std::nullopt;
    // The answers of the last moments count.
    m_answerLog.attach(db);
    // Must come before the choice below, which reads the file: an answer still in the queue would
    // leave its word looking due. This form waits for another program's lock.
    flushAnswers();
    const Fsrs::Parameters parameters = WordMemory::parametersFor(retentionPercent());
    // The class name is needed: inside its own initializer a plain `today` already means this
    // local QDate, not the method. The method's number is a Julian day, so it turns straight back
    // into a date.
    const QDate today = QDate::fromJulianDay(Practice::today());
    // Articles have a due list of their own. This branch returns on success and on failure alike,
    // so everything below concerns the word track.
    if (m_run.mode() == PracticeMode::Articles) {
        try {
            const QVector<qint64> words = PracticeModes::dueArticles(*db, categoryIds, WordMemory::dayOf(today),
                                                                     newWordsPerDay(), parameters);
            if (words.isEmpty())
                m_platform.dialogs->msgBox(QStringLiteral("No articles are due today."), MsgBox::Information | MsgBox::OKOnly,
                                           programTitle());
            return words;
        } catch (const Failure &failure) {
            m_platform.dialogs->msgBox(
                QStringLiteral("The words due today could not be read: %1").arg(failure.message()),
                MsgBox::Exclamation | MsgBox::OKOnly, programTitle());
            return QVector<qint64>();
        }
    }
    WordMemory::DueChoice choice;
    try {
        refreshSummary(*db);
        choice = WordMemory::chooseDue(*db, categoryIds, WordMemory::dayOf(today), newWordsPerDay());
    } catch (const Failure &failure) {
        m_platform.dialogs->msgBox(
            QStringLiteral("The words due today could not be read: %1").arg(failure.message()),
            MsgBox::Exclamation | MsgBox::OKOnly, programTitle());
        return QVector<qint64>();
    }
    // The message is built from two facts. With a next due day and new words left over, it names
    // that day and adds that today's new words are done. With neither, it says the categories have
    // no words to learn yet.
    if (choice.words.isEmpty()) {
        QString text;
        if (choice.nextDue)
            text = QStringLiteral("No words are due today. The next word is due %1.")
                       .arg(dayText(QDate::fromJulianDay(*choice.nextDue), today));
        else
            text = QStringLiteral("No words are due today.");
        if (choice.freshLeft)
            text += QStringLiteral("\n%1.").arg(newWordsDone(newWordsPerDay()));
        else if (!choice.nextDue)
            text += QStringLiteral("\nThese categories have no words to learn yet.");
        m_platform.dialogs->msgBox(text, MsgBox::Information | MsgBox::OKOnly, programTitle());
    }
    return choice.words;
}

void Practice::scheduleDueCounts()
{
    m_dueCounts->start();
}

void Practice::updateDueCounts()
{
    // A direct call does the work of a count still pending, so that one is dropped.
    m_dueCounts->stop();
    const std::shared_ptr<Database> db = m_source.sharedDatabase();
    if (!db || !db->isOpen() || m_ui.categories->count() == 0)
        return;
    // An import holds the file in its transaction: counted after it.
    if (db->inTransaction()) {
        // Tries again after another 250 ms, and goes on doing so until the transaction has ended.
        m_dueCounts->start();
        return;
    }
    QHash<qint64, WordMemory::CategoryCounts> counts;
    const int perDay = newWordsPerDay();
    int newLeft = perDay;
    try {
        refreshSummary(*db);
        counts = WordMemory::countsByCategory(*db, today());
        // The limit can be lowered during the day: with 12 new words learnt and a limit now of 10,
        // the difference is -2, and the count left must be 0.
        newLeft = std::max(0, perDay - WordMemory::newWordsOn(*db, today()));
        // An Articles test asks the article track: its own due and new words.
        if (m_run.mode() == PracticeMode::Articles) {
            // Emptied before filling, since a category absent from the article counts would
            // otherwise go on showing its word counts.
            counts.clear();
            const QHash<qint64, PracticeModes::ArticleCounts> articles =
                PracticeModes::articleCountsByCategory(*db, today(), WordMemory::parametersFor(retentionPercent()));
            for (auto it = articles.cbegin(); it != articles.cend(); ++it) {
                WordMemory::CategoryCounts &c = counts[it.key()];
                c.words = it->words;
                c.due = it->due;
                c.fresh = it->fresh;
            }
        }
    } catch (const Failure &) {
        // The counts are a courtesy: a file that cannot be read now shows
        // none, and whatever the learner does next reports the failure.
    }
    const QLocale locale;
    // The counts move no item: with sorting on, each change of an item's
    // data would search the sorted list for its place again, five times
    // for each of a thousand categories.
    QListWidget *const list = m_ui.categories;
    const bool sorted = list->isSortingEnabled();
    list->setSortingEnabled(false);
    // Puts sorting back however the function is left. The guard must be made after the earlier
    // setting is read, or it would restore the wrong one.
    const auto resort = qScopeGuard([list, sorted] { list->setSortingEnabled(sorted); });
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        const WordMemory::CategoryCounts c = counts.value(item->data(Qt::UserRole).toLongLong());
        // As many new words as a "Due words" test over the category would ask.
        const int fresh = std::min(c.fresh, newLeft);
        // True when the category has new words but the day's limit leaves none to ask. With 5
        // left, a category of 8 shows 5 new; with 0 left it shows "no new today"; one without new
        // words shows neither. The limit is applied to each category by itself, so the numbers
        // shown can add up to more than it.
        const bool done = c.fresh > 0 && fresh == 0;
        const QString due = c.due == 0 ? QStringLiteral("Nothing due today") : QStringLiteral("%1 due today").arg(locale.toString(c.due));
        QString text;
        if (done) {
            // Keeps the part before the ';' and joins it on in lower case: "3 due today; today's
            // 20 new words are done". With the limit at 0 it ends in "new words are off (Options
            // tab)".
            const QString line = newWordsDone(perDay).section(QLatin1Char(';'), 0, 0);
            text = QStringLiteral("%1; %2").arg(due, line.left(1).toLower() + line.mid(1));
        } else {
            text = QStringLiteral("%1, %2 new").arg(due, locale.toString(fresh));
        }
        // The three roles are what DueCountDelegate paints from. The tooltip and the accessible
        // description carry the same facts in words.
        item->setData(dueRole, c.due);
        item->setData(freshRole, fresh);
        item->setData(freshDoneRole, done);
        item->setToolTip(text);
        item->setData(Qt::AccessibleDescriptionRole, text);
    }
}

qint64 Practice::today()
{
    // The date is the learner's local one, not the UTC one: 23:30 UTC in a zone two hours ahead
    // already belongs to the next day.
    return WordMemory::dayOf(m_platform.clock->currentUtc().toLocalTime().date());
}

// Lets a Failure through to the caller, which decides whether it is worth a message; the callers
// here all catch it.
void Practice::refreshSummary(Database &db)
{
    QString notice;
    WordMemory::refresh(db, WordMemory::parametersFor(retentionPercent()), today(), &notice);
    // Only the last file name is kept, so repeated refreshes of one file, as by the counts timer,
    // do not open the box again and again. Another file's notice is still shown.
    if (notice.isEmpty() || m_summaryNoticeShownFor == db.fileName())
        return;
    m_summaryNoticeShownFor = db.fileName();
    m_platform.dialogs->msgBox(notice, MsgBox::Information | MsgBox::OKOnly, programTitle());
}

void Practice::rememberModes(QComboBox *mode, QAction *verdictInWindow)
{
    const std::optional<qint32> stored = basRegistry::StoredLong(m_registry, settingsKey(), QStringLiteral("Mode"));
    // Setting the index emits no activated signal, so the run is given the mode separately in the
    // next line.
    mode->setCurrentIndex(PracticeMode::fromSetting(stored.value_or(0)));
    m_run.setMode(mode->currentIndex());
    connect(mode, &QComboBox::activated, this, guarded(m_platform, [this](int index) {
                m_run.setMode(index);
                basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("Mode"), index);
                // Articles count their own due words.
                scheduleDueCounts();
            }));
    // Set before the connection below: toggled, unlike clicked, is also emitted by setChecked(),
    // and connecting first would write the restored value straight back.
    verdictInWindow->setChecked(
        basRegistry::StoredLong(m_registry, settingsKey(), QStringLiteral("VerdictInWindow")).value_or(0) > 0);
    connect(verdictInWindow, &QAction::toggled, this, guarded(m_platform, [this](bool checked) {
                basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("VerdictInWindow"),
                                             checked ? 1 : 0);
            }));
}

// A trial review on a copy of the word's state, so asking changes nothing kept. A word absent from
// m_memory starts from a default state, as a new one. If the review puts the due day at 2461110
// and today is 2461102, the result is 8.
int Practice::daysUntil(qint64 wordId, int recall)
{
    const Fsrs::Parameters parameters = WordMemory::parametersFor(retentionPercent());
    const qint64 now = today();
    const Fsrs::State next = Fsrs::review(m_memory.value(wordId), now, Fsrs::Rating(recall), parameters);
    return int(next.dueDay - now);
}

void Practice::startPractice(const QVector<qint64> &categoryIds)
{
    // States of the last test must not linger. They are read again only for a Flip test; in other
    // modes the table starts empty.
    m_memory.clear();
    // The choices hold for a whole test, like the categories.
    m_ui.direction->setEnabled(false);
    m_ui.resume->setEnabled(false);
    m_ui.due->setEnabled(false);
    m_answerFailureShown = false;
    const std::shared_ptr<Database> db = m_source.sharedDatabase();
    m_answerLog.attach(db);
    m_answerLog.newTest();
    if (m_run.mode() == PracticeMode::Flip && db) {
        try {
            m_answerLog.flush();
            // Called directly and not through refreshSummary(), so no notice box opens here. The
            // flush before it lets answers still queued from an earlier test reach the summary
            // first.
            WordMemory::refresh(*db, WordMemory::parametersFor(retentionPercent()));
            QStringList ids;
            for (const basStack::TestWord &word : m_run.stack().testWords())
                ids << QString::number(word.ID);
            db->ReadRows(QStringLiteral("SELECT Word, Stability, Difficulty, LastDay, DueDay, Reviews, Lapses FROM WordMemory "
                                        "WHERE Word IN (%1)")
                             .arg(ids.join(QLatin1Char(','))),
                         [&](const RowReader &row) {
                             // Creates the word's state and fills it in the order of the columns
                             // selected above; the two must be changed together. Words without a
                             // row get no entry.
                             Fsrs::State &state = m_memory[row.integer(0)];
                             state.stability = row.value(1).toDouble();
                             state.difficulty = row.value(2).toDouble();
                             state.lastDay = row.integer(3);
                             state.dueDay = row.integer(4);
                             state.reviews = int(row.integer(5));
                             state.lapses = int(row.integer(6));
                         });
        } catch (const Failure &) {
            // The days on the buttons are a courtesy: every word counts as new.
        }
    }
    if (m_ui.resume->isChecked() && !m_ui.due->isChecked() && db) {
        try {
            // The weights come from the file, so answers still queued must be written first. A
            // failure to write them ends in the same message as a failure to read, and the stack
            // keeps its order.
            m_answerLog.flush();
            const QHash<qint64, float> weights = Progress::weightsOfCategories(*db, categoryIds);
            m_run.arrange([&](basStack::Module &stack) { Progress::resume(stack, weights); });
        } catch (const Failure &failure) {
            m_platform.dialogs->msgBox(
                QStringLiteral("Your recorded progress could not be read: %1\nThe test starts with every word new.")
                    .arg(failure.message()),
                MsgBox::Exclamation | MsgBox::OKOnly, programTitle());
        }
    }
    // Comes after the resuming above because it only moves words forward within the order it
    // finds; the other way round, resuming could undo it.
    if (m_run.mode() == PracticeMode::Articles && db)
        wrongArticlesFirst(*db);
}

void Practice::wrongArticlesFirst(Database &db)
{
    try {
        QVector<qint64> ids;
        for (const basStack::TestWord &word : m_run.stack().testWords())
            ids.append(word.ID);
        const QVector<qint64> wrong = PracticeModes::lastTypedWrongArticle(db, ids);
        if (wrong.isEmpty())
            return;
        const QSet<qint64> first(wrong.cbegin(), wrong.cend());
        m_run.arrange([&](basStack::Module &stack) {
            // Works on a copy of the entries up to stackCount(). An entry is an index into
            // testWords(), not a word id, hence the lookup in the partition below.
            QVector<qint32> entries = stack.stackEntries().mid(0, stack.stackCount());
            // Stable, so both groups keep the order they had: entries 0, 1, 2, 3 with wrong
            // articles at 1 and 3 become 1, 3, 0, 2.
            std::stable_partition(entries.begin(), entries.end(),
                                  [&](qint32 i) { return first.contains(stack.testWords().at(i).ID); });
            stack.reorder(entries);
            stack.ShowStack();
        });
    } catch (const Failure &) {
        // The order is a courtesy; the test asks every word all the same.
    }
}

void Practice::stopPractice()
{
    m_ui.direction->setEnabled(true);
    m_ui.resume->setEnabled(true);
    m_ui.due->setEnabled(true);
    // The flush precedes the count, so that the numbers in the list take in the test just ended.
    flushAnswers();
    m_dueCounts->start();
}

qint64 Practice::recordAnswer(qint64 wordId, int direction, AnswerCheck::Grade grade, bool hintUsed,
                              const PracticeMode::Evidence &evidence)
{
    AnswerLog::Entry entry{wordId, m_platform.clock->currentUtc(), direction, grade, hintUsed};
    entry.mode = evidence.mode;
    entry.rating = evidence.recall;
    // The log only takes the answer in here; writing to the file is left to the timer started
    // below, so the learner does not wait for a commit at each word.
    const qint64 number = m_answerLog.record(entry);
    if (evidence.mode == PracticeMode::Flip) {
        const qint64 today = WordMemory::dayOf(m_platform.clock->currentUtc().toLocalTime().date());
        // The states were read once, at the start of the test. Moving the word's state on here
        // makes daysUntil() count from this answer if the word is asked again. The rating is
        // worked out from recall, grade and hint together.
        m_memory[wordId] = Fsrs::review(m_memory.value(wordId), today,
                                        PracticeModes::rating(evidence.mode, evidence.recall, int(grade), hintUsed),
                                        WordMemory::parametersFor(retentionPercent()));
    }
    // Starts the interval afresh at each answer: answers at 0, 1 and 2.5 seconds are written
    // together at 4.5.
    m_answerFlush->start();
    return number;
}

void Practice::flushAnswers()
{
    flushAnswers(true);
}

void Practice::flushAnswers(bool waitForLocks)
{
    // This flush does the work of a pending one. The timer is started again below only if the log
    // could not be written yet.
    m_answerFlush->stop();
    // The log's own database, not the one m_source shares at the moment: the queued answers go
    // where the log is attached.
    const std::shared_ptr<Database> db = m_answerLog.database();
    try {
        if (!waitForLocks && db)
            db->waitForLocks(false);
        const bool written = m_answerLog.flush();
        // The database object is shared, so waiting must be switched on again on both ways out,
        // here and in the handler below; otherwise later work on it would give up at the first
        // lock.
        if (!waitForLocks && db)
            db->waitForLocks(true);
        // Put off while an import holds the file in its transaction, or
        // another program holds it locked.
        if (!written)
            m_answerFlush->start();
    } catch (const Failure &failure) {
        if (!waitForLocks && db)
            db->waitForLocks(true);
        // One message per test: startPractice() clears the flag, and until then further failures
        // stay silent, so the learner is not stopped after every few answers.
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
    // Flushed first and refreshed after, because the summary is brought up to date from the
    // recorded answers and the window then reads both.
    flushAnswers();
    const std::shared_ptr<Database> db = m_source.sharedDatabase();
    if (!db)
        return;
    const QVector<qint64> ids = selectedCategories(*m_ui.categories);
    QStringList names;
    for (const QListWidgetItem *item : m_ui.categories->selectedItems())
        names << item->text();
    // The statistics read the summary as this leaves it.
    try {
        refreshSummary(*db);
    } catch (const Failure &) {
        // The statistics window reports what cannot be read.
    }
    const QString scope = ids.isEmpty() ? QStringLiteral("All categories")
                                        : QStringLiteral("Categories: %1").arg(names.join(QStringLiteral(", ")));
    const Fsrs::Parameters parameters = WordMemory::parametersFor(retentionPercent());
    frmStatistics *window = frmStatistics::showFor(m_parent, m_platform, db, ids, scope, parameters);
    // showFor() may give no window; the extra figures are added only to one that exists.
    if (window)
        addModeFigures(*window, *db, ids, parameters);
}

// Adds one label of text to the statistics window. A failed reading replaces the text with its
// reason, so the window stays usable and still gets the label.
void Practice::addModeFigures(QDialog &window, Database &db, const QVector<qint64> &categoryIds,
                              const Fsrs::Parameters &parameters)
{
    QString text;
    try {
        const QVector<int> perMode = PracticeModes::answersPerMode(db, categoryIds);
        const qint64 today = WordMemory::dayOf(m_platform.clock->currentUtc().toLocalTime().date());
        const PracticeModes::ArticleCounts articles = PracticeModes::articleCounts(db, categoryIds, today, parameters);
        const QLocale locale;
        QStringList modes;
        // value() gives 0 for a mode beyond the end of the vector, so a mode without figures is
        // listed with 0 and not left out.
        for (int mode = 0; mode < PracticeMode::count; ++mode)
            modes << QStringLiteral("%1 %2").arg(PracticeMode::name(mode), locale.toString(perMode.value(mode)));
        text = QStringLiteral("Answers by mode: %1.").arg(modes.join(QStringLiteral(", ")));
        if (articles.words > 0)
            text += QStringLiteral(" Articles of %1 nouns: %2 known, %3 due, %4 never asked.")
                        .arg(locale.toString(articles.words), locale.toString(articles.known()),
                             locale.toString(articles.due), locale.toString(articles.fresh));
    } catch (const Failure &failure) {
        text = QStringLiteral("The answers by mode could not be read: %1").arg(failure.message());
    }
    auto *label = new QLabel(text, &window);
    label->setObjectName(QStringLiteral("lblModes"));
    label->setWordWrap(true);
    // A label takes no focus by default; with this the text can be reached with the Tab key.
    label->setFocusPolicy(Qt::TabFocus);
    // Under the other figures in words, above the charts.
    auto *layout = qobject_cast<QBoxLayout *>(window.layout());
    // Found by its object name, so renaming that label in the statistics window would send this
    // one to the end of the layout. With the retention label at position 3, this one goes in at 4.
    QWidget *retention = window.findChild<QLabel *>(QStringLiteral("lblRetention"));
    if (layout && retention)
        layout->insertWidget(layout->indexOf(retention) + 1, label);
    else if (layout)
        layout->addWidget(label);
}
