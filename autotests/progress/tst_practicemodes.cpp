// What the practice modes leave in the file and what the scheduler makes of
// it: the mode and the flip rating kept in columns an older file gains as
// any tool would add them, rows without them read as typed answers, each
// mode's evidence turned into its FSRS-6 rating, and the article track kept
// apart from the word's.
#include "common/TestEnvironment.h"
#include "common/TestMain.h"

#include "db/Database.h"
#include "progress/AnswerLog.h"
#include "progress/PracticeModes.h"
#include "progress/WordMemory.h"
#include "quiz/PracticeMode.h"

#include <QTest>
#include <memory>

namespace practicemodes_test {
using Grade = AnswerCheck::Grade;

const QDate modesDay0(2026, 3, 1);

QDateTime modesNoon(const QDate &day)
{
    return QDateTime(day, QTime(12, 0), Qt::LocalTime).toUTC();
}

struct ModesFixture
{
    TestEnvironment env;
    std::shared_ptr<Database> db{Database::open(env.makeDatabase())};
    qint64 german = addLanguage(*db, QStringLiteral("German"));
    qint64 animals = addCategory(*db, QStringLiteral("Animals"), german);
    qint64 dog = addWord(*db, animals, QStringLiteral("dog"), QStringLiteral("der"), QStringLiteral("Hund"));
    qint64 cat = addWord(*db, animals, QStringLiteral("cat"), QStringLiteral("die"), QStringLiteral("Katze"));
    qint64 go = addWord(*db, animals, QStringLiteral("to go"), QString(), QStringLiteral("gehen"));
    Fsrs::Parameters parameters = Fsrs::Parameters::defaults();
    AnswerLog log;
    ModesFixture() { log.attach(db); }

    void record(qint64 word, const QDate &day, Grade grade, int mode = 0, int rating = 0)
    {
        AnswerLog::Entry entry{word, modesNoon(day), 0, grade, false};
        entry.mode = mode;
        entry.rating = rating;
        log.record(entry);
        log.flush();
    }
    QStringList columns()
    {
        QStringList found;
        db->ReadRows(QStringLiteral("SELECT name FROM pragma_table_info('Answers')"),
                     [&](const RowReader &row) { found << row.text(0); });
        return found;
    }
    // The word's due day as the summary has it; -1 when it has none.
    qint64 dueDay(qint64 word)
    {
        WordMemory::refresh(*db, parameters);
        qint64 due = -1;
        db->ReadRows(QStringLiteral("SELECT DueDay FROM WordMemory WHERE Word = ?"), {word},
                     [&](const RowReader &row) { due = row.integer(0); });
        return due;
    }
};

} // namespace practicemodes_test
using practicemodes_test::ModesFixture;
using practicemodes_test::modesDay0;
using practicemodes_test::modesNoon;

class tst_practicemodes : public QObject
{
    Q_OBJECT
private slots:
    void columnsOnlyWhenAnotherModeIsRecorded();
    void rowsWithoutTheColumnsReadAsTyped();
    void dueDayByEvidence_data();
    void dueDayByEvidence();
    void articleTrackApart();
    void articlesFirstAfterAWrongArticle();
    void answersPerMode();
};

// A test only ever typed in leaves an older file's Answers as it was; the
// first answer of another mode adds the two columns, and the older build's
// insert, which names its five columns, still works.
void tst_practicemodes::columnsOnlyWhenAnotherModeIsRecorded()
{
    ModesFixture f;
    f.record(f.dog, modesDay0, AnswerCheck::Grade::Correct);
    QVERIFY(!f.columns().contains(QLatin1String("Mode")));
    QVERIFY(!PracticeModes::hasColumns(*f.db));

    f.record(f.cat, modesDay0, AnswerCheck::Grade::Correct, PracticeMode::Flip, PracticeMode::Easy);
    QVERIFY(PracticeModes::hasColumns(*f.db));
    QStringList rows;
    f.db->ReadRows(QStringLiteral("SELECT Word, Grade, Mode, Rating FROM Answers ORDER BY ID"), [&](const RowReader &row) {
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(row.integer(0))
                    .arg(row.integer(1))
                    .arg(row.isNull(2) ? QStringLiteral("-") : row.text(2))
                    .arg(row.isNull(3) ? QStringLiteral("-") : row.text(3));
    });
    QCOMPARE(rows, (QStringList{QStringLiteral("%1 0 - -").arg(f.dog), QStringLiteral("%1 0 2 4").arg(f.cat)}));

    // An older build's own statement.
    f.db->Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, ?, 0, 0, 0)"),
                  Db::dbFailOnError, {f.go, AnswerLog::timeText(modesNoon(modesDay0))});
    QVERIFY(f.dueDay(f.go) > 0);
}

// Another tool's rows and an older build's, with no mode, or a mode this
// program does not know, are typed answers: the same due day as a typed
// answer recorded by the program.
void tst_practicemodes::rowsWithoutTheColumnsReadAsTyped()
{
    ModesFixture f;
    f.record(f.dog, modesDay0, AnswerCheck::Grade::Correct);
    f.record(f.dog, modesDay0.addDays(3), AnswerCheck::Grade::Correct);
    const qint64 typed = f.dueDay(f.dog);
    f.record(f.go, modesDay0, AnswerCheck::Grade::Correct, PracticeMode::Choose); // the columns come
    const QString at0 = AnswerLog::timeText(modesNoon(modesDay0));
    const QString at3 = AnswerLog::timeText(modesNoon(modesDay0.addDays(3)));
    f.db->Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, ?, 0, 0, 0)"),
                  Db::dbFailOnError, {f.cat, at0});
    f.db->Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint, Mode) VALUES (?, ?, 0, 0, 0, 77)"),
                  Db::dbFailOnError, {f.cat, at3});
    QCOMPARE(f.dueDay(f.cat), typed);
}

void tst_practicemodes::dueDayByEvidence_data()
{
    // A word typed right on day 0, then answered on day 1 in a mode.  The
    // days are the reference scheduler's (the rows first-good and
    // next-day-* of autotests/progress/fixtures/fsrs/reference.tsv): due on
    // day 2 after day 0; from there on day 1, Again is due 1 day later,
    // Hard 5, Good 7, Easy 12.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("grade");
    QTest::addColumn<int>("rating");
    QTest::addColumn<int>("expected"); // FSRS-6 rating the scheduler must get
    QTest::addColumn<int>("days");     // after day 1; -1: the day-0 due day stays

    QTest::addRow("typed right: Good") << 0 << int(AnswerCheck::Grade::Correct) << 0 << 3 << 7;
    QTest::addRow("typed, wrong article: Hard") << 0 << int(AnswerCheck::Grade::WrongArticle) << 0 << 2 << 5;
    QTest::addRow("right choice: Hard") << int(PracticeMode::Choose) << int(AnswerCheck::Grade::Correct) << 0 << 2 << 5;
    QTest::addRow("wrong choice: Again") << int(PracticeMode::Choose) << int(AnswerCheck::Grade::Wrong) << 0 << 1 << 1;
    QTest::addRow("flip Again") << int(PracticeMode::Flip) << int(AnswerCheck::Grade::Wrong) << 1 << 1 << 1;
    QTest::addRow("flip Hard") << int(PracticeMode::Flip) << int(AnswerCheck::Grade::Almost) << 2 << 2 << 5;
    QTest::addRow("flip Good") << int(PracticeMode::Flip) << int(AnswerCheck::Grade::Correct) << 3 << 3 << 7;
    QTest::addRow("flip Easy") << int(PracticeMode::Flip) << int(AnswerCheck::Grade::Correct) << 4 << 4 << 12;
    QTest::addRow("flip with a rating no scheduler has: its grade's") << int(PracticeMode::Flip)
                                                                      << int(AnswerCheck::Grade::Correct) << 9 << 3 << 7;
    QTest::addRow("article right: the word's day stays") << int(PracticeMode::Articles) << int(AnswerCheck::Grade::Correct) << 0
                                                         << 3 << -1;
    QTest::addRow("article wrong: the word's day stays") << int(PracticeMode::Articles) << int(AnswerCheck::Grade::WrongArticle)
                                                         << 0 << 1 << -1;
}

void tst_practicemodes::dueDayByEvidence()
{
    QFETCH(int, mode);
    QFETCH(int, grade);
    QFETCH(int, rating);
    QFETCH(int, expected);
    QFETCH(int, days);

    QCOMPARE(int(PracticeModes::rating(mode, rating, grade, false)), expected);

    ModesFixture f;
    f.record(f.dog, modesDay0, AnswerCheck::Grade::Correct);
    const qint64 day0 = WordMemory::dayOf(modesDay0);
    QCOMPARE(f.dueDay(f.dog), day0 + 2);
    f.record(f.dog, modesDay0.addDays(1), AnswerCheck::Grade(grade), mode, rating);
    QCOMPARE(f.dueDay(f.dog), days < 0 ? day0 + 2 : day0 + 1 + days);
}

// A right article does not make the word look learned, and typed answers
// do not make the article look learned: each has its own due day and counts.
void tst_practicemodes::articleTrackApart()
{
    ModesFixture f;
    const qint64 day0 = WordMemory::dayOf(modesDay0);
    f.record(f.dog, modesDay0, AnswerCheck::Grade::Correct);                          // typed: the word's track
    f.record(f.cat, modesDay0, AnswerCheck::Grade::Correct, PracticeMode::Articles);  // the article's
    QCOMPARE(f.dueDay(f.cat), -1);                                   // the word is still new

    const auto counts = WordMemory::countsByCategory(*f.db, day0);
    QCOMPARE(counts.value(f.animals).fresh, 2); // cat, to go

    PracticeModes::ArticleCounts articles = PracticeModes::articleCounts(*f.db, {f.animals}, day0, f.parameters);
    QCOMPARE(articles.words, 2); // "to go" has no article
    QCOMPARE(articles.fresh, 1); // dog: typed answers leave its article new
    QCOMPARE(articles.due, 0);
    QCOMPARE(articles.known(), 1);
    articles = PracticeModes::articleCounts(*f.db, {}, day0 + 2, f.parameters);
    QCOMPARE(articles.due, 1);

    // The categories list's figures, every category at once.
    const auto byCategory = PracticeModes::articleCountsByCategory(*f.db, day0 + 2, f.parameters);
    QCOMPARE(byCategory.value(f.animals).words, 2);
    QCOMPARE(byCategory.value(f.animals).due, 1);
    QCOMPARE(byCategory.value(f.animals).fresh, 1);

    const QHash<qint64, Fsrs::State> states = PracticeModes::articleStates(*f.db, {f.animals}, f.parameters);
    QCOMPARE(states.keys(), QList<qint64>{f.cat});
    QCOMPARE(states.value(f.cat).dueDay, day0 + 2);

    // The due ones first, then new ones; never a word without an article.
    QCOMPARE(PracticeModes::dueArticles(*f.db, {f.animals}, day0 + 2, 20, f.parameters), (QVector<qint64>{f.cat, f.dog}));
    QCOMPARE(PracticeModes::dueArticles(*f.db, {f.animals}, day0, 20, f.parameters), QVector<qint64>{f.dog});
    QCOMPARE(PracticeModes::dueArticles(*f.db, {f.animals}, day0, 0, f.parameters), QVector<qint64>{});
}

// Only a word's last typed verdict counts: a later right article or right
// typed answer takes it out of the first place.
void tst_practicemodes::articlesFirstAfterAWrongArticle()
{
    ModesFixture f;
    f.record(f.dog, modesDay0, AnswerCheck::Grade::WrongArticle);
    f.record(f.dog, modesDay0.addDays(1), AnswerCheck::Grade::Correct, PracticeMode::Articles);
    f.record(f.cat, modesDay0, AnswerCheck::Grade::WrongArticle);
    f.record(f.cat, modesDay0.addDays(1), AnswerCheck::Grade::Correct);
    QCOMPARE(PracticeModes::lastTypedWrongArticle(*f.db, {f.dog, f.cat, f.go}), QVector<qint64>{f.dog});
}

void tst_practicemodes::answersPerMode()
{
    ModesFixture f;
    QCOMPARE(PracticeModes::answersPerMode(*f.db, {}), (QVector<int>{0, 0, 0, 0}));
    f.record(f.dog, modesDay0, AnswerCheck::Grade::Correct);
    QCOMPARE(PracticeModes::answersPerMode(*f.db, {}), (QVector<int>{1, 0, 0, 0}));
    f.record(f.dog, modesDay0, AnswerCheck::Grade::Correct, PracticeMode::Choose);
    f.record(f.cat, modesDay0, AnswerCheck::Grade::Wrong, PracticeMode::Flip, PracticeMode::Again);
    f.record(f.cat, modesDay0, AnswerCheck::Grade::Correct, PracticeMode::Articles);
    f.record(f.cat, modesDay0, AnswerCheck::Grade::Correct, PracticeMode::Articles);
    QCOMPARE(PracticeModes::answersPerMode(*f.db, {}), (QVector<int>{1, 1, 1, 2}));
    QCOMPARE(PracticeModes::answersPerMode(*f.db, {f.animals + 100}), (QVector<int>{0, 0, 0, 0}));
}

VELKO_TEST_GUILESS_MAIN(tst_practicemodes)
#include "tst_practicemodes.moc"
