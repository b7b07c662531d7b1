// Practice on the test tab: each verdict recorded, both directions, starting
// from recorded progress, the options kept, and Test > Statistics.
#include "common/MainWindow.h"
#include "settings/SettingsFile.h"
#include "common/TestMain.h"

#include "app/Messages.h"
#include "app/frmIntro.h"
#include "db/Database.h"
#include "progress/AnswerLog.h"
#include "progress/frmStatistics.h"
#include "settings/Registry.h"
#include "progress/Practice.h"
#include "quiz/TestRun.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <ctime>
#include <memory>

namespace {
// A null parameter leaves %1 standing; an empty but non-null one would replace it. A message
// without %1, such as 21, comes back unchanged either way.
QString text(int number, const QString &parameter = QString())
{
    QString message = basPrograms::messageText(number);
    return parameter.isNull() ? message : message.replace(QLatin1String("%1"), parameter);
}

// What a screen reader is told of a control.
QString heard(const QObject *object, QAccessible::Text what)
{
    // Qt's query takes a non-const object and gives null where no interface exists. The text in
    // brackets then makes the comparison fail with a readable reason instead of a crash.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(const_cast<QObject *>(object));
    return face ? face->text(what) : QStringLiteral("(no accessible interface)");
}

// Ends the program when no child has both this object name and the type T, so callers use the
// result without a null check. A control of another type counts as missing, which is why the chart
// is looked up as a plain QWidget.
template <typename T> T *control(QWidget &w, const char *name)
{
    T *found = w.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// The main window of a test with one language in its database. A test makes its own, so word and
// category numbers begin afresh, and tests can write word numbers such as 1 to 4 into Answers
// directly.
struct Tab : MainWindow
{
    qint32 language = 0;

    Tab() { language = addLanguage(db(), QStringLiteral("German")); }
    template <typename T> T *find(const char *name) { return control<T>(name); }

    // Holds the word asked in either direction, in spite of its object name: with foreign to
    // English it shows "der Hund".
    QLineEdit *asked() { return find<QLineEdit>("txtWordEnglish"); }
    QComboBox *direction() { return find<QComboBox>("cboDirection"); }
    QCheckBox *resume() { return find<QCheckBox>("chkResumeProgress"); }

    // A word is three strings, English, article and foreign word; at() needs all three, an empty
    // article included. Words are numbered in the order given, from 1 in a new database, and tests
    // below count on that.
    qint32 category(const QString &name, const QList<QStringList> &words)
    {
        const qint32 id = addCategory(db(), name, language);
        for (const QStringList &word : words)
            addWord(db(), id, word.at(0), word.at(1), word.at(2));
        return id;
    }
    // setCurrentIndex alone does not emit activated, which Qt keeps for a choice by the user. It
    // is emitted by hand so that the window reacts as if the learner had chosen.
    void chooseDirection(int index)
    {
        direction()->setCurrentIndex(index);
        emit direction()->activated(index);
    }
    // The words waiting behind the one on show, with their weights after two spaces: "a  .75". The
    // word being asked is not among them.
    QStringList stackLines()
    {
        QAbstractItemModel *model = find<QAbstractItemView>("lstStack")->model();
        QStringList out;
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->index(row, 0).data().toString();
        return out;
    }
    // The Answers rows: "word direction grade hint", in the order given.
    QStringList recorded()
    {
        // The order by ID gives the rows as they were written, so a list can be compared with the
        // answers as typed. Answers still kept in memory are not seen here; they need a stop or
        // flushAnswers first.
        auto rs = db().OpenRecordset(QStringLiteral("SELECT Word, Direction, Grade, Hint, AskedAt FROM Answers ORDER BY ID"),
                                     Db::dbOpenSnapshot);
        QStringList out;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(rs->Field(QStringLiteral("Word")).toString(), rs->Field(QStringLiteral("Direction")).toString(),
                            rs->Field(QStringLiteral("Grade")).toString(), rs->Field(QStringLiteral("Hint")).toString());
        return out;
    }
    int answerCount()
    {
        auto rs = db().OpenRecordset(QStringLiteral("SELECT COUNT(*) AS n FROM Answers"), Db::dbOpenSnapshot);
        return rs->Field(QStringLiteral("n")).toInt();
    }
};
} // namespace

class tst_practice : public QObject
{
    Q_OBJECT
private slots:
    void defaultsChangeNothing();
    void scriptedTestRecordsEveryVerdict();
    void foreignToEnglish_data();
    void foreignToEnglish();
    void hintsRevealTheWordAskedFor();
    void bothDirectionsMix();
    void optionsAreKept();
    void startFromProgress_data();
    void startFromProgress();
    void dueWords_data();
    void dueWords();
    void dueCountsOnTheList_data();
    void dueCountsOnTheList();
    void answersWaitForALockThatPasses();
    void closingWithAnswersKeptForALock_data();
    void closingWithAnswersKeptForALock();
    void summaryMovedAsideIsToldOnce();
    void dueOptionsAreKept();
    void recordingFailureIsShownOnce();
    void iWasRightCorrectsTheRecord_data();
    void iWasRightCorrectsTheRecord();
    void statisticsEmptyState();
    void nothingAnsweredTouchesNothing_data();
    void nothingAnsweredTouchesNothing();
    void statisticsWindow();
    void statisticsAreHeard_data();
    void statisticsAreHeard();
};

void tst_practice::defaultsChangeNothing()
{
    Tab tab;
    QCOMPARE(tab.direction()->currentIndex(), 0);
    QVERIFY(!tab.resume()->isChecked());
    QCOMPARE(tab.direction()->count(), 3);
    QCOMPARE(tab.direction()->itemText(1), QStringLiteral("foreign → English"));
    // Nothing chosen, nothing stored.
    const QByteArray settings = readSettings(tab.env);
    QVERIFY(!settings.contains("Direction"));
    QVERIFY(!settings.contains("ResumeProgress"));
    QCOMPARE(tab.find<QAction>("mnuTestStatistics")->text(), QStringLiteral("St&atistics..."));
}

void tst_practice::scriptedTestRecordsEveryVerdict()
{
    Tab tab;
    // With a single word in the category the same word comes up after each answer, so the script
    // need not look at what is asked.
    const qint32 animals = tab.category(QStringLiteral("Animals"), {{"dog", "der", "Hund"}});
    const qint64 dog = 1;
    tab.choose({animals});

    struct Step
    {
        int direction;
        bool hint;
        QString typed;
        QString recorded; // direction grade hint
    };
    // The grades are stored as numbers: 0 correct, 1 wrong case, 2 wrong article, 3 wrong. English
    // words carry no article here, so "a dog" is 3 and not 2. A hint leaves the grade alone and
    // sets the last figure: "cat" after a hint gives 3 and 1.
    const QList<Step> script{
        {0, false, "der Hund", "0 0 0"}, {0, false, "Der Hund", "0 1 0"}, {0, false, "die Hund", "0 2 0"},
        {0, false, "Katze", "0 3 0"},    {0, true, "der Hund", "0 0 1"},  {1, false, "dog", "1 0 0"},
        {1, false, "DOG", "1 1 0"},      {1, false, "a dog", "1 3 0"},    {1, true, "cat", "1 3 1"},
    };
    QStringList expected;
    int running = -1;
    for (const Step &step : script) {
        // The direction is locked while a test runs, so a change of direction stops the test,
        // chooses and starts again. Stopping also writes the answers so far, which keeps them in
        // the order of the script.
        if (step.direction != running) {
            if (running >= 0)
                tab.startStop();
            tab.chooseDirection(step.direction);
            tab.startStop();
            running = step.direction;
        }
        tab.env.clock.utc = tab.env.clock.utc.addSecs(7);
        if (step.hint)
            tab.find<QPushButton>("cmdHint")->click();
        tab.answer(step.typed);
        expected << QStringLiteral("%1 ").arg(dog) + step.recorded;
        // Kept in memory until the test stops (or a moment passes).
        if (expected.size() == 1)
            QCOMPARE(tab.answerCount(), 0);
    }
    tab.startStop();
    QCOMPARE(tab.recorded(), expected);

    // Nine steps of 7 seconds run from 09:30:07 to 09:31:03. The first word was on show from
    // 09:30:00, so AskedAt holds the moment of the answer. MIN and MAX work on the text because
    // the times are UTC in a fixed width, which sorts as time does.
    auto rs = tab.db().OpenRecordset(QStringLiteral("SELECT MIN(AskedAt) AS a, MAX(AskedAt) AS b FROM Answers"),
                                     Db::dbOpenSnapshot);
    QCOMPARE(rs->Field(QStringLiteral("a")).toString(), QStringLiteral("2026-03-02T09:30:07.000Z"));
    QCOMPARE(rs->Field(QStringLiteral("b")).toString(), QStringLiteral("2026-03-02T09:31:03.000Z"));
}

void tst_practice::foreignToEnglish_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("boxAfter");
    QTest::addRow("correct") << "dog" << 21 << "";
    QTest::addRow("wrong case") << "DOG" << 22 << "dog";
    QTest::addRow("article-like text is simply wrong") << "the dog" << 24 << "dog";
    QTest::addRow("the foreign word is wrong") << "der Hund" << 24 << "dog";
}

void tst_practice::foreignToEnglish()
{
    QFETCH(QString, typed);
    QFETCH(int, message);
    QFETCH(QString, boxAfter);
    Tab tab;
    // The second word keeps the queue from being empty, and its article ends in an apostrophe:
    // "l'homme" is joined without a space while "der Hund" has one.
    const qint32 animals = tab.category(QStringLiteral("Animals"), {{"dog", "der", "Hund"}, {"man", "l'", "homme"}});
    tab.choose({animals});
    tab.chooseDirection(1);
    tab.startStop();
    // Shown with its article, as the solution shows it; the list shows the word asked.
    if (tab.asked()->text() != QLatin1String("der Hund"))
        tab.answer(QStringLiteral("man")); // right: to the back
    // Either word may be drawn first. Once "man" has been answered where needed, the state is the
    // same in both cases: der Hund on show, l'homme waiting with weight 1.
    QCOMPARE(tab.asked()->text(), QStringLiteral("der Hund"));
    QCOMPARE(tab.stackLines(), QStringList{"l'homme  1"});
    tab.env.dialogs.clear();

    tab.answer(typed);
    QCOMPARE(tab.env.dialogs.prompts(), QStringList{text(message, "dog")});
    QCOMPARE(tab.answerBox()->text(), boxAfter);
}

void tst_practice::hintsRevealTheWordAskedFor()
{
    Tab tab;
    const qint32 animals = tab.category(QStringLiteral("Animals"), {{"horse", "das", "Pferd"}});
    tab.choose({animals});
    tab.chooseDirection(1);
    tab.startStop();
    QCOMPARE(tab.asked()->text(), QStringLiteral("das Pferd"));

    auto *hint = tab.find<QPushButton>("cmdHint");
    // Three letters are fewer than the five of "horse", so message 11 gives the beginning; eleven
    // are more, so message 12 gives the whole word. Both come from the English word, since that is
    // the answer wanted.
    tab.setHintLetters(3);
    hint->click();
    tab.setHintLetters(11);
    hint->click();
    QCOMPARE(tab.env.dialogs.prompts(), (QStringList{text(11) + "hor", text(12) + "horse"}));
}

void tst_practice::bothDirectionsMix()
{
    Tab tab;
    QList<QStringList> words;
    // The shared digit ties the two sides of a word together: e3 and der f3. It is read as one
    // character below, so at most ten words may be used.
    for (int i = 0; i < 8; ++i)
        words << QStringList{QStringLiteral("e%1").arg(i), QStringLiteral("der"), QStringLiteral("f%1").arg(i)};
    tab.choose({tab.category(QStringLiteral("Mixed"), words)});
    tab.chooseDirection(2);
    tab.startStop();

    QSet<QString> shownForms;
    for (int i = 0; i < 40; ++i) {
        const QString asked = tab.asked()->text();
        // Each word is asked one way or the other, and graded that way.
        const bool foreign = asked.startsWith(QLatin1String("der "));
        shownForms << (foreign ? "foreign" : "English");
        const QString number = asked.right(1);
        // The answer goes by the form shown: "der f3" wants "e3", and "e3" wants "der f3". Graded
        // in the other direction it would be wrong and miss message 21.
        tab.answer(foreign ? QStringLiteral("e") + number : QStringLiteral("der f") + number);
        QCOMPARE(tab.env.dialogs.last().prompt, text(21));
    }
    QCOMPARE(shownForms.size(), 2);
    tab.startStop();
    QStringList directions;
    for (const QString &row : tab.recorded())
        directions << row.section(' ', 1, 1);
    QVERIFY(directions.contains("0"));
    QVERIFY(directions.contains("1"));
}

void tst_practice::optionsAreKept()
{
    Tab tab;
    tab.chooseDirection(2);
    tab.resume()->click();
    QVERIFY(settingsValueLines(tab.env).contains("\"Direction\"=dword:00000002"));
    QVERIFY(settingsValueLines(tab.env).contains("\"ResumeProgress\"=dword:00000001"));

    // The options hold for the whole test.
    tab.choose({tab.category(QStringLiteral("A"), {{"a", "", "b"}})});
    tab.startStop();
    QVERIFY(!tab.direction()->isEnabled());
    QVERIFY(!tab.resume()->isEnabled());
    tab.startStop();
    QVERIFY(tab.direction()->isEnabled());

    tab.reopen();
    QCOMPARE(tab.direction()->currentIndex(), 2);
    QVERIFY(tab.resume()->isChecked());
}

void tst_practice::startFromProgress_data()
{
    QTest::addColumn<bool>("resume");
    QTest::addRow("from my progress") << true;
    QTest::addRow("as always") << false;
}

void tst_practice::startFromProgress()
{
    QFETCH(bool, resume);
    Tab tab;
    // a to d are words 1 to 4, the numbers at the head of the rows below. The rows are (word,
    // AskedAt, grade) with the words mixed in time, so that a weight has to be worked out from the
    // answers of its own word.
    const qint32 id = tab.category(QStringLiteral("Four"), {{"a", "", "A"}, {"b", "", "B"}, {"c", "", "C"}, {"d", "", "D"}});
    // c wrong twice (.25), a wrong then right (.75), b right (1), d never asked.
    const QList<QVariantList> answers{{3, "2026-03-01T08:00:00.000Z", 3}, {1, "2026-03-01T08:00:01.000Z", 3},
                                      {3, "2026-03-01T08:00:02.000Z", 3}, {1, "2026-03-01T08:00:03.000Z", 0},
                                      {2, "2026-03-01T08:00:04.000Z", 0}};
    for (const QVariantList &row : answers)
        tab.db().Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, ?, 0, ?, 0)"),
                         Db::dbFailOnError, row);
    if (resume)
        tab.resume()->click();
    tab.choose({id});
    tab.startStop();

    QStringList rest = tab.stackLines();
    if (resume) {
        // The lightest is on show; the next lightest leads the list.
        QCOMPARE(tab.asked()->text(), QStringLiteral("c"));
        // With c on show, a is the one word whose place in the list is fixed. b and d share the
        // weight 1 and may come in either order, so the rest is sorted before comparing.
        QCOMPARE(rest.takeFirst(), QStringLiteral("a  .75"));
        rest.sort();
        QCOMPARE(rest, (QStringList{"b  1", "d  1"}));
    } else {
        // Without the option the recorded answers are there all the same but leave no trace: the
        // waiting words have weight 1, and which word is on show is left open.
        QCOMPARE(rest.size(), 3);
        for (const QString &line : rest)
            QVERIFY2(line.endsWith(QLatin1String("  1")), qPrintable(line));
    }
}

namespace {
QString longDate(const QDate &day)
{
    return QLocale().toString(day, QLocale::LongFormat);
}

// The zone the learner lives in, for the length of a test; empty: as it was.
struct Zone
{
    explicit Zone(const QByteArray &zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        if (zone.isEmpty())
            return;
        m_set = true;
        qputenv("TZ", zone);
        tzset();
    }
    ~Zone()
    {
        if (!m_set)
            return;
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    QByteArray m_old;
    bool m_had;
    bool m_set = false;
};
} // namespace

void tst_practice::dueWords_data()
{
    // Answers as (word, AskedAt, grade); the clock says 2 March 2026, 09:30
    // UTC unless the row says otherwise, in the zone the row gives.
    QTest::addColumn<QList<QVariantList>>("answers");
    QTest::addColumn<bool>("chooseCategory");
    QTest::addColumn<int>("newPerDay");   // -1: as the settings leave it (20)
    QTest::addColumn<QByteArray>("zone"); // TZ; empty: the test's own
    QTest::addColumn<QDateTime>("now");   // invalid: the usual moment
    QTest::addColumn<QString>("asked");   // the first word on show; empty: no test
    QTest::addColumn<QStringList>("rest"); // the queue after it
    QTest::addColumn<QString>("told");    // the box shown, if any
    // a is the most overdue, c less; b was met today; d is new.
    const QList<QVariantList> history{{1, "2026-01-01T12:00:00.000Z", 0},
                                      {3, "2026-02-20T12:00:00.000Z", 0},
                                      {2, "2026-03-02T08:00:00.000Z", 0}};
    const QByteArray usual;
    const QDateTime now;
    QTest::addRow("no category chosen: all of them")
        << history << false << -1 << usual << now << "a" << QStringList{"c  1", "d  1"} << "";
    QTest::addRow("the chosen category") << history << true << -1 << usual << now << "a" << QStringList{"c  1", "d  1"}
                                         << "";
    // Every word met today, "almost": each is due tomorrow.
    QList<QVariantList> today;
    for (int word = 1; word <= 4; ++word)
        today.append({word, "2026-03-02T08:00:00.000Z", 4});
    const QString nothingDue = QStringLiteral("No words are due today. The next word is due ");
    QTest::addRow("nothing due") << today << false << -1 << usual << now << "" << QStringList{}
                                 << nothingDue + "tomorrow, " + longDate(QDate(2026, 3, 3)) + ".";
    // Every word met today, right: each is due in two days.
    for (QVariantList &answer : today)
        answer[2] = 0;
    QTest::addRow("nothing due for days") << today << false << -1 << usual << now << "" << QStringList{}
                                          << nothingDue + "on " + longDate(QDate(2026, 3, 4)) + ", in 2 days.";
    // Three words met today in ordinary tests, more than the day's two new
    // ones; the fourth waits.
    today.removeLast();
    QTest::addRow("the day's new words used")
        << today << false << 2 << usual << now << "" << QStringList{}
        << nothingDue + "on " + longDate(QDate(2026, 3, 4))
               + ", in 2 days.\nToday's 2 new words are done; more come tomorrow.";
    QTest::addRow("new words off") << today << false << 0 << usual << now << "" << QStringList{}
                                   << nothingDue + "on " + longDate(QDate(2026, 3, 4))
                                          + ", in 2 days.\nNew words are off (Options tab).";
    // Today is the learner's day: a is due on 2 March.  East of Greenwich
    // just after midnight it is 2 March there and still 1 March in UTC;
    // west of it in the evening, 2 March there and 3 March in UTC.
    QTest::addRow("east of Greenwich, just after midnight")
        << QList<QVariantList>{{1, "2026-02-28T12:00:00.000Z", 0}} << false << -1 << QByteArray("XST-10")
        << QDateTime(QDate(2026, 3, 1), QTime(14, 30), Qt::UTC) << "a" << QStringList{"b  1", "c  1", "d  1"} << "";
    QTest::addRow("west of Greenwich, in the evening")
        << QList<QVariantList>{{1, "2026-03-01T12:00:00.000Z", 0}} << false << -1 << QByteArray("YST+10")
        << QDateTime(QDate(2026, 3, 3), QTime(6, 0), Qt::UTC) << "b" << QStringList{"c  1", "d  1"} << "";
}

// "Due words" starts a test of the words due today, most overdue first, then
// the new words of the day; with none, the learner is told when the next
// word is due and no test starts.
void tst_practice::dueWords()
{
    QFETCH(QList<QVariantList>, answers);
    QFETCH(bool, chooseCategory);
    QFETCH(int, newPerDay);
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, now);
    QFETCH(QString, asked);
    QFETCH(QStringList, rest);
    QFETCH(QString, told);
    const Zone learner(zone);
    Tab tab;
    if (now.isValid())
        tab.env.clock.utc = now;
    const qint32 id = tab.category(QStringLiteral("Four"), {{"a", "", "A"}, {"b", "", "B"}, {"c", "", "C"}, {"d", "", "D"}});
    tab.category(QStringLiteral("Other"), {});
    for (const QVariantList &row : answers)
        tab.db().Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, ?, 0, ?, 0)"),
                         Db::dbFailOnError, row);
    if (newPerDay >= 0)
        tab.find<QSpinBox>("spnNewPerDay")->setValue(newPerDay);
    tab.resume()->click();
    auto *due = tab.find<QCheckBox>("chkDueWords");
    due->click();
    QVERIFY(due->isChecked());
    QVERIFY(!tab.resume()->isChecked()); // one or the other
    if (chooseCategory)
        tab.choose({id});
    tab.env.dialogs.clear();
    tab.startStop();

    QCOMPARE(tab.w().testRun().running(), !asked.isEmpty());
    if (!asked.isEmpty()) {
        QCOMPARE(tab.asked()->text(), asked);
        QCOMPARE(tab.stackLines(), rest);
        QVERIFY(!due->isEnabled());
    }
    const QStringList prompts = tab.env.dialogs.prompts();
    if (told.isEmpty())
        QVERIFY2(prompts.isEmpty(), qPrintable(prompts.join(QLatin1Char('|'))));
    else
        QCOMPARE(prompts, QStringList{told});
    QVERIFY(readSettings(tab.env).contains("DueWords"));
}

void tst_practice::dueCountsOnTheList_data()
{
    QTest::addColumn<int>("newPerDay"); // -1: as the settings leave it (20)
    QTest::addColumn<QString>("four");
    QTest::addColumn<QString>("noneDue");
    QTest::addColumn<int>("freshShown"); // each list's new words, as painted
    QTest::addRow("room for new words") << -1 << "2 due today, 1 new" << "Nothing due today, 1 new" << 1;
    // c, met today, was the day's one new word: a "Due words" test asks no
    // new word today, and the counts say so.
    QTest::addRow("the day's new word used") << 1 << "2 due today; today's new word is done"
                                             << "Nothing due today; today's new word is done" << 0;
    QTest::addRow("new words off") << 0 << "2 due today; new words are off (Options tab)"
                                   << "Nothing due today; new words are off (Options tab)" << 0;
}

// Each category of the test tab tells how many of its words are due, and
// how many new ones a "Due words" test over it would ask today; its text is
// left as it is.
void tst_practice::dueCountsOnTheList()
{
    QFETCH(int, newPerDay);
    QFETCH(QString, four);
    QFETCH(QString, noneDue);
    QFETCH(int, freshShown);
    Tab tab;
    tab.category(QStringLiteral("Four"), {{"a", "", "A"}, {"b", "", "B"}, {"c", "", "C"}, {"d", "", "D"}});
    tab.category(QStringLiteral("None due"), {{"e", "", "E"}});
    tab.db().Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES "
                                    "(1, '2026-01-01T12:00:00.000Z', 0, 0, 0), (2, '2026-01-02T12:00:00.000Z', 0, 3, 0), "
                                    "(3, '2026-03-02T08:00:00.000Z', 0, 0, 0)"));
    if (newPerDay >= 0)
        tab.find<QSpinBox>("spnNewPerDay")->setValue(newPerDay);
    tab.choose({});
    tab.w().practice().updateDueCounts();
    auto *list = tab.find<QListWidget>("lstCategories");
    QCOMPARE(list->count(), 2);
    QMap<QString, QString> tips;
    for (int i = 0; i < list->count(); ++i) {
        tips.insert(list->item(i)->text(), list->item(i)->toolTip());
        QCOMPARE(list->item(i)->data(Practice::freshRole).toInt(), freshShown);
        QCOMPARE(list->item(i)->data(Practice::freshDoneRole).toBool(), freshShown == 0);
    }
    QCOMPARE(tips.value(QStringLiteral("German - Four")), four);
    QCOMPARE(tips.value(QStringLiteral("German - None due")), noneDue);
}

// Another program holding the file past the wait keeps the answers: no
// box, and they are written once it lets go, at Stop or later.
void tst_practice::answersWaitForALockThatPasses()
{
    Tab tab;
    tab.choose({tab.category(QStringLiteral("One"), {{"a", "", "A"}})});
    tab.startStop();
    tab.answer(QStringLiteral("A"));
    std::unique_ptr<Database> other = Database::open(tab.db().fileName());
    other->Execute(QStringLiteral("BEGIN IMMEDIATE"));
    tab.db().waitForLocks(false); // the connection's wait, cut short
    tab.w().practice().flushAnswers();
    tab.answer(QStringLiteral("A"));
    tab.startStop();
    tab.db().waitForLocks(false);
    tab.w().practice().flushAnswers();
    QCOMPARE(tab.w().practice().answerLog().pending(), 2);
    for (const QString &prompt : tab.env.dialogs.prompts())
        QVERIFY2(!prompt.contains(QLatin1String("could not be recorded")), qPrintable(prompt));
    other->Execute(QStringLiteral("ROLLBACK"));
    tab.db().waitForLocks(true);
    tab.w().practice().flushAnswers();
    QCOMPARE(tab.answerCount(), 2);
}

void tst_practice::closingWithAnswersKeptForALock_data()
{
    QTest::addColumn<bool>("retry");
    QTest::addRow("Retry once the other program let go") << true;
    QTest::addRow("Cancel: closed without them") << false;
}

// The program ending while another program still holds the file: the kept
// answers are named and the learner chooses; a Retry after the lock passed
// writes them before the end.
void tst_practice::closingWithAnswersKeptForALock()
{
    QFETCH(bool, retry);
    Tab tab;
    tab.choose({tab.category(QStringLiteral("One"), {{"a", "", "A"}})});
    tab.startStop();
    tab.answer(QStringLiteral("A"));
    tab.answer(QStringLiteral("A"));
    std::unique_ptr<Database> other = Database::open(tab.db().fileName());
    other->Execute(QStringLiteral("BEGIN IMMEDIATE"));
    tab.db().waitForLocks(false); // the connection's wait, cut short
    int asked = 0;
    tab.env.dialogs.onBox = [&](const ShownBox &box) {
        if (!box.prompt.contains(QLatin1String("could not be recorded yet")))
            return int(MsgBox::OK);
        ++asked;
        if (!retry)
            return int(MsgBox::Cancel);
        other->Execute(QStringLiteral("ROLLBACK"));
        tab.db().waitForLocks(true);
        return int(MsgBox::Retry);
    };
    tab.find<QAction>("mnuCategoryExit")->trigger();
    QCOMPARE(tab.env.exit.ended, 1);
    QCOMPARE(asked, 1);
    if (!retry)
        other->Execute(QStringLiteral("ROLLBACK"));
    qint64 recorded = -1;
    other->ReadRows(QStringLiteral("SELECT COUNT(*) FROM Answers"), [&](const RowReader &row) { recorded = row.integer(0); });
    QCOMPARE(recorded, retry ? 2 : 0);
}

// A name of the summary another program took is dealt with once, and the
// learner told once, however often the counts are read.
void tst_practice::summaryMovedAsideIsToldOnce()
{
    Tab tab;
    tab.category(QStringLiteral("One"), {{"a", "", "A"}});
    tab.db().Execute(QStringLiteral("CREATE TABLE WordMemoryRetention (Percent TEXT)"));
    tab.db().Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES "
                                    "(1, '2026-01-01T12:00:00.000Z', 0, 0, 0)"));
    tab.choose({});
    tab.env.dialogs.clear();
    tab.w().practice().updateDueCounts();
    tab.w().practice().updateDueCounts();
    tab.find<QAction>("mnuTestStatistics")->trigger();
    if (auto *window = tab.w().findChild<frmStatistics *>())
        window->close();
    const QStringList prompts = tab.env.dialogs.prompts();
    QCOMPARE(prompts.size(), 1);
    QVERIFY2(prompts.first().contains(QLatin1String("WordMemoryRetention")), qPrintable(prompts.first()));
    auto *list = tab.find<QListWidget>("lstCategories");
    QCOMPARE(list->item(0)->toolTip(), QStringLiteral("1 due today, 0 new"));
}

// The retention and the new words a day: 90 % and 20 until chosen, nothing
// stored before; a choice is stored and used.
void tst_practice::dueOptionsAreKept()
{
    Tab tab;
    auto *retention = tab.find<QSpinBox>("spnRetention");
    auto *fresh = tab.find<QSpinBox>("spnNewPerDay");
    QCOMPARE(retention->value(), 90);
    QCOMPARE(fresh->value(), 20);
    QVERIFY(!readSettings(tab.env).contains("DesiredRetention"));
    QVERIFY(!readSettings(tab.env).contains("NewWordsPerDay"));
    retention->setValue(80);
    fresh->setValue(5);
    QCOMPARE(tab.w().practice().retentionPercent(), 80);
    QCOMPARE(tab.w().practice().newWordsPerDay(), 5);
    QVERIFY(readSettings(tab.env).contains("DesiredRetention"));
    retention->setValue(60); // below its range: the box keeps 70
    QCOMPARE(tab.w().practice().retentionPercent(), 70);
}

void tst_practice::recordingFailureIsShownOnce()
{
    Tab tab;
    const qint32 id = tab.category(QStringLiteral("One"), {{"a", "", "A"}});
    // The trigger makes SQLite refuse inserts into Answers with this text, as a failing disk
    // might. Reading the table still works.
    tab.db().Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Answers BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
    tab.choose({id});
    tab.startStop();
    tab.answer(QStringLiteral("A"));
    // Writing is forced after each answer, so it fails twice while one box is expected. The
    // verdict on the second answer is then the last box shown, which proves that the second
    // failure stayed silent.
    tab.w().practice().flushAnswers();
    tab.answer(QStringLiteral("A"));
    tab.w().practice().flushAnswers();

    QStringList failures;
    for (const QString &prompt : tab.env.dialogs.prompts())
        if (prompt.contains(QLatin1String("disk says no")))
            failures << prompt;
    QCOMPARE(failures.size(), 1);
    QVERIFY(failures.first().startsWith(QLatin1String("Your answers could not be recorded")));
    // The test goes on.
    QCOMPARE(tab.env.dialogs.last().prompt, text(21));
    QVERIFY(tab.w().testRun().running());
}

void tst_practice::iWasRightCorrectsTheRecord_data()
{
    QTest::addColumn<bool>("writtenFirst");
    QTest::addRow("verdict still kept") << false;
    QTest::addRow("verdict already written") << true;
}

void tst_practice::iWasRightCorrectsTheRecord()
{
    QFETCH(bool, writtenFirst);
    Tab tab;
    tab.choose({tab.category(QStringLiteral("Two"), {{"a", "", "A"}, {"b", "", "B"}})});
    tab.startStop();
    // The foreign words are the English ones in capitals, so upper case answers whichever word is
    // drawn.
    tab.answer(tab.asked()->text().toUpper()); // right
    tab.answer(QStringLiteral("nonsense"));
    // Both paths must end alike: without the flush the wrong verdict is still in memory and is
    // corrected there, with it the row is already in the table and has to be changed.
    if (writtenFirst)
        tab.w().practice().flushAnswers();
    tab.find<QPushButton>("cmdWasRight")->click();
    tab.startStop();
    QStringList grades;
    for (const QString &row : tab.recorded())
        grades << row.section(' ', 2, 2);
    // Uncorrected, the second answer would read 3; a correction added as another row would make
    // three entries.
    QCOMPARE(grades, (QStringList{"0", "0"}));
}

void tst_practice::statisticsEmptyState()
{
    Tab tab;
    tab.category(QStringLiteral("Animals"), {{"dog", "der", "Hund"}});
    tab.find<QAction>("mnuTestStatistics")->trigger();
    auto *window = tab.w().findChild<frmStatistics *>();
    QVERIFY(window);
    // With nothing to show, the chart and the table are left out altogether, not merely hidden, as
    // findChild would find a hidden one.
    QVERIFY(!window->findChild<QWidget *>(QStringLiteral("chtDays")));
    QVERIFY(!window->findChild<QTableWidget *>(QStringLiteral("tblHardest")));
    bool friendly = false;
    for (const QLabel *label : window->findChildren<QLabel *>())
        friendly = friendly || label->text().startsWith(QLatin1String("No answers recorded yet."));
    QVERIFY(friendly);
    // The short name for the chart's place, then the advice.
    const QWidget *empty = nullptr;
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (label->text().startsWith(QLatin1String("No answers recorded yet.")))
            empty = label;
    QCOMPARE(heard(empty, QAccessible::Name), QStringLiteral("Answers per day: none recorded yet"));
    QCOMPARE(heard(empty, QAccessible::Description), static_cast<const QLabel *>(empty)->text());
    QCOMPARE(control<QLabel>(*window, "lblScope")->text(), QStringLiteral("All categories"));
    window->close();
}

void tst_practice::nothingAnsweredTouchesNothing_data()
{
    QTest::addColumn<bool>("emptyTestFirst");
    QTest::addColumn<QString>("then");
    for (const bool emptyTest : {false, true}) {
        const char *before = emptyTest ? "after a test without answers" : "before any test";
        QTest::addRow("statistics, %s", before) << emptyTest << "statistics";
        QTest::addRow("window closed, %s", before) << emptyTest << "close";
    }
}

// A file from before answers were recorded gains the Answers table with
// its first answer, not before: looking at the statistics or ending the
// program with no answer given changes nothing in it and shows no box.
void tst_practice::nothingAnsweredTouchesNothing()
{
    QFETCH(bool, emptyTestFirst);
    QFETCH(QString, then);
    Tab tab;
    // The trigger goes first, so that none is left naming a table that no longer exists.
    tab.db().Execute(QStringLiteral("DROP TRIGGER AnswersGoWithTheirWord"));
    tab.db().Execute(QStringLiteral("DROP TABLE Answers"));
    const qint32 animals = tab.category(QStringLiteral("Animals"), {{"dog", "der", "Hund"}});
    const QString file = tab.db().fileName();
    if (emptyTestFirst) {
        tab.choose({animals});
        tab.startStop();
        QVERIFY(tab.w().testRun().running());
        tab.startStop();
    }

    if (then == QLatin1String("statistics")) {
        tab.find<QAction>("mnuTestStatistics")->trigger();
        auto *window = tab.w().findChild<frmStatistics *>();
        QVERIFY(window);
        // The statistics must work with no Answers table at all: dog then counts as never asked.
        QCOMPARE(window->statistics().neverAsked, 1);
        window->close();
    } else {
        tab.find<QAction>("mnuCategoryExit")->trigger();
        // Ending is counted by the test environment, so the process lives on to look at the file.
        QCOMPARE(tab.env.exit.ended, 1);
    }
    const QStringList boxes = tab.env.dialogs.prompts();
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
    // Destroying the window first lets anything written on the way out reach the file; a fresh
    // connection then reads what is really stored.
    tab.window.reset();
    QVERIFY2(!AnswerSchema::exists(*Database::open(file)), "the Answers table was added");
}

void tst_practice::statisticsWindow()
{
    Tab tab;
    const qint32 animals = tab.category(QStringLiteral("Animals"), {{"dog", "der", "Hund"}, {"cat", "die", "Katze"}});
    // This category is not chosen, and its word must not be counted: the window tells of two
    // words, not three.
    tab.category(QStringLiteral("House"), {{"door", "die", "Tür"}});
    tab.choose({animals});
    tab.startStop();
    // A wrong answer brings the word straight back: one word takes all six.
    for (int i = 0; i < 6; ++i)
        tab.answer(QStringLiteral("wrong"));
    tab.startStop();
    tab.choose({animals});

    tab.find<QAction>("mnuTestStatistics")->trigger();
    auto *window = tab.w().findChild<frmStatistics *>();
    QVERIFY(window);
    QCOMPARE(control<QLabel>(*window, "lblScope")->text(), QStringLiteral("Categories: German - Animals"));
    QCOMPARE(window->statistics().words, 2);
    QCOMPARE(window->statistics().shaky, 1);
    QCOMPARE(window->statistics().neverAsked, 1);
    auto *hardest = control<QTableWidget>(*window, "tblHardest");
    QCOMPARE(hardest->rowCount(), 1);
    QCOMPARE(hardest->item(0, 2)->text(), QStringLiteral("6"));
    QWidget *chart = control<QWidget>(*window, "chtDays");
    QVERIFY(!chart->accessibleName().isEmpty());
    QVERIFY(chart->accessibleDescription().contains(QLatin1String("6 answers, 0 correct")));

    // Everything can be reached with the Tab key.
    window->show();
    QSet<QString> reached;
    QWidget *start = window->focusWidget() ? window->focusWidget() : window;
    QWidget *at = start;
    // The focus chain is a ring. The walk begins on its own end point, so i == 0 lets it start;
    // the last pass steps back onto start and records it too. The limit of 500 ends the walk if
    // start is not met again.
    for (int i = 0; i < 500 && (i == 0 || at != start); ++i) {
        at = at->nextInFocusChain();
        // A bit test, as policies such as StrongFocus contain TabFocus among others; a widget that
        // takes focus by click alone is left out.
        if (at->focusPolicy() & Qt::TabFocus)
            reached << at->objectName();
    }
    for (const char *name : {"chtDays", "tblHardest", "cmdSavePng", "cmdClose"})
        QVERIFY2(reached.contains(QLatin1String(name)), name);

    const QString png = tab.env.path(QStringLiteral("stats.png"));
    window->setFileChooser([&](QWidget *) { return png; });
    control<QPushButton>(*window, "cmdSavePng")->click();
    QImage picture(png);
    QVERIFY(!picture.isNull());
    // The picture is measured in device pixels: at a ratio of 2 a window of 600 by 400 gives 1200
    // by 800.
    QCOMPARE(picture.size(), window->size() * window->devicePixelRatio());

    // A place that cannot be written: a folder stands where the file should go.
    QDir(tab.env.folder()).mkdir(QStringLiteral("taken.png"));
    window->setFileChooser([&](QWidget *) { return tab.env.path(QStringLiteral("taken.png")); });
    control<QPushButton>(*window, "cmdSavePng")->click();
    QVERIFY(tab.env.dialogs.last().prompt.startsWith(QLatin1String("The picture could not be written")));
    window->close();
}

void tst_practice::statisticsAreHeard_data()
{
    QTest::addColumn<QList<QList<int>>>("days"); // {day from the end, correct, wrong case, wrong article, wrong}
    QTest::addColumn<QString>("chart");
    QTest::addRow("one wrong answer today") << QList<QList<int>>{{0, 0, 0, 0, 1}}
                                            << "1 answer, 0% correct; today 1 answer, 0% correct";
    // Over both days 3 of 5 answers are correct, 60 %: a wrong case counts as an answer but not as
    // correct. Day 29 is the oldest of the thirty shown.
    QTest::addRow("earlier days, none today") << QList<QList<int>>{{29, 3, 0, 0, 1}, {5, 0, 1, 0, 0}}
                                              << "5 answers, 60% correct; today no answers";
    // Today 2 of 3 give 66.7, rounded to 67; with the 1 of 3 from yesterday it is 3 of 6, 50 %.
    QTest::addRow("every grade today, rounded") << QList<QList<int>>{{0, 2, 1, 0, 0}, {1, 1, 0, 1, 1}}
                                                << "6 answers, 50% correct; today 3 answers, 67% correct";
}

// What a screen reader hears of the window: every figure on show.  The
// counts are a sentence it reads whole; the chart, whose bars it cannot see,
// names the answers of the days shown and of today.
void tst_practice::statisticsAreHeard()
{
    QFETCH(QList<QList<int>>, days);
    QFETCH(QString, chart);
    Statistics figures;
    // The first day lies dayCount - 1 days back, so that the last entry of perDay is today: with
    // thirty days, day 0 goes to index 29 and day 29 to index 0. The real date is used, since no
    // Tab and so no set clock is involved.
    figures.firstDay = QDate::currentDate().addDays(1 - Statistics::dayCount);
    figures.perDay.resize(Statistics::dayCount);
    for (const QList<int> &day : days)
        figures.perDay[Statistics::dayCount - 1 - day.at(0)] = {day.at(1), day.at(2), day.at(3), day.at(4)};
    // Large enough for a thousands separator, which the pattern below takes as part of the figure;
    // the three groups after it add up to this number.
    figures.words = 1234;
    figures.neverAsked = 1000;
    figures.shaky = 200;
    figures.known = 34;
    frmStatistics window(figures, QStringLiteral("Categories: German - Animals"), nullptr);

    QCOMPARE(heard(control<QWidget>(window, "chtDays"), QAccessible::Name),
             QStringLiteral("Answers per day, last 30 days: ") + chart);
    const QLabel *counts = control<QLabel>(window, "lblCounts");
    QCOMPARE(heard(counts, QAccessible::Name), counts->text());
    static const QRegularExpression figure(QStringLiteral("\\d[\\d,.]*"));
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        // Joined with a space so that a figure ending the name and one opening the description do
        // not read as one.
        const QString said = heard(label, QAccessible::Name) + QLatin1Char(' ') + heard(label, QAccessible::Description);
        for (auto it = figure.globalMatch(label->text()); it.hasNext();) {
            const QString shown = it.next().captured();
            QVERIFY2(said.contains(shown), qPrintable(QStringLiteral("%1 hides %2: %3").arg(label->objectName(), shown, said)));
        }
    }
}

VELKO_TEST_MAIN(tst_practice)
#include "tst_practice.moc"
