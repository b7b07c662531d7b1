// Loading a test: the words of the chosen categories, shuffled onto the stack.
#include "common/TestEnvironment.h"
#include "common/TestMain.h"
#include "ModelLines.h"

#include "app/Failure.h"
#include "db/Database.h"
#include "quiz/StackModel.h"
#include "quiz/basStack.h"

#include <QAbstractItemModelTester>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <memory>

#include <sqlite3.h>

using basStack::LoadTestWords;
using basStack::Module;

namespace {
// The result depends on both halves of the module: the entries give the order, the word list gives
// the text. With entries 0, 1 and words at 0 "cat" and 1 "dog" it returns cat, dog. An entry must
// be a valid index into testWords(), because at() does not accept one outside the list.
QStringList englishInStackOrder(const Module &module)
{
    QStringList out;
    for (const qint32 index : module.stackEntries())
        out << module.testWords().at(index).WordEnglish;
    return out;
}

// Takes its list by value, so a caller's list keeps its order. Compared with zeroTo(n), the result
// proves that the values are 0 to n-1 with no gap, no repeat and nothing extra, whatever order
// they came in.
QList<qint32> sorted(QList<qint32> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

// Ends before n: zeroTo(3) is 0, 1, 2, and zeroTo(0) is an empty list.
QList<qint32> zeroTo(int n)
{
    QList<qint32> out;
    for (int i = 0; i < n; ++i)
        out << i;
    return out;
}

} // namespace

// Runs LoadTestWords against a real database and checks what it leaves in three places: the
// module's stack and words, the list model that views the module, and the message boxes the
// environment records. QtTest calls init() and cleanup() around each test function and each data
// row, so a test starts with a new database and an empty module. Tests that need a different clock
// or generator pass a changed copy of the environment's Platform.
class tst_loadtestwords : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void loadsEveryWordOnce();
    void valuesOtherToolsStoreReadAsText();
    void emptyCategoriesShowText33();
    void restartReplacesEverything();
    void standingClockStillShuffles();
    void startTimeDecidesTheFirstOrder_data();
    void startTimeDecidesTheFirstOrder();
    void shuffleIsRoughlyUniform();
    void databaseFailurePropagates();
    void moreCategoriesThanOneStatementHolds();
    void batchesSeeOneMomentOfTheFile();

private:
    // Members are destroyed in reverse order, so the model goes before the module it views and the
    // database before the environment that made its file. Keep that order when adding members.
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<Database> db;
    Module module;
    std::unique_ptr<StackModel> model;
    qint32 german = 0;
};

// The order matters: the environment makes the file that the database opens, and the module is
// replaced before the model is built on it. The module is a plain member that lives as long as the
// test object, so without the fresh assignment it would carry words and stack from one test to the
// next.
void tst_loadtestwords::init()
{
    env = std::make_unique<TestEnvironment>();
    db = Database::open(env->makeDatabase());
    german = addLanguage(*db, QStringLiteral("German"));
    module = Module();
    model = std::make_unique<StackModel>(module);
    module.setView(model.get());
}

// The module outlives the model, so it has to forget the view first; otherwise it would keep a
// pointer to a deleted model. The database is closed before the environment goes.
void tst_loadtestwords::cleanup()
{
    module.setView(nullptr);
    model.reset();
    db.reset();
    env.reset();
}

void tst_loadtestwords::loadsEveryWordOnce()
{
    const qint32 animals = addCategory(*db, QStringLiteral("Animals"), german);
    // Chosen together with a full category, an empty one must neither add a word nor bring up the
    // message box.
    const qint32 empty = addCategory(*db, QStringLiteral("Empty"), german);
    const qint32 other = addCategory(*db, QStringLiteral("Not chosen"), german);
    addWord(*db, animals, QStringLiteral("dog"), QStringLiteral("der"), QStringLiteral("Hund"));
    // The null article must arrive as empty text. QString's comparison treats null and empty as
    // equal, so the check below accepts either.
    addWord(*db, animals, QStringLiteral("cat"), QVariant(), QStringLiteral("Katze"));
    addWord(*db, animals, QStringLiteral("mouse"), QStringLiteral("die"), QStringLiteral("Maus"));
    addWord(*db, other, QStringLiteral("house"), QStringLiteral("das"), QStringLiteral("Haus"));
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Both spies are connected before the load, so they count the signals of this one call only.
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);

    QCOMPARE(LoadTestWords(env->platform, *db, module, {animals, empty}), QVariant(true));

    QCOMPARE(env->dialogs.boxes.size(), 0);
    QCOMPARE(module.stackCount(), 3);
    // This is the highest valid index, not a count: 2 for three words.
    QCOMPARE(module.lastTestWord(), 2);
    QCOMPARE(module.testWords().size(), 3);
    QCOMPARE(sorted(module.stackEntries()), zeroTo(3));
    QStringList english = englishInStackOrder(module);
    english.sort();
    QCOMPARE(english, (QStringList{"cat", "dog", "mouse"}));

    // The words sit at random indices, each knowing its place in the query;
    // the stack asks them index by index.
    QList<qint32> positions;
    for (const basStack::TestWord &word : module.testWords()) {
        QCOMPARE(word.Weight, 1.0f);
        positions << word.Position;
        if (word.WordEnglish == QLatin1String("cat")) {
            QCOMPARE(word.Article, QString());
            QCOMPARE(word.WordForeign, QStringLiteral("Katze"));
        } else if (word.WordEnglish == QLatin1String("dog")) {
            QCOMPARE(word.Article, QStringLiteral("der"));
            QCOMPARE(word.WordForeign, QStringLiteral("Hund"));
        }
    }
    // Here the entries are compared unsorted: the stack itself runs 0, 1, 2, and chance lies only
    // in which word sits at which index.
    QCOMPARE(module.stackEntries(), zeroTo(3));
    std::sort(positions.begin(), positions.end());
    QCOMPARE(positions, zeroTo(3));

    // The list is told once, at the end.
    QCOMPARE(reset.size(), 1);
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(model->rowCount(), 3);
    // Ties the view to the stack: the first row shows the word of the first entry.
    QCOMPARE(lines(*model).first(), englishInStackOrder(module).first() + QStringLiteral("  1"));
}

void tst_loadtestwords::valuesOtherToolsStoreReadAsText()
{
    // Another tool may store a blob or a number where the program keeps
    // text; a test asks them as the text they spell.
    const qint32 odd = addCategory(*db, QStringLiteral("Odd"), german);
    // Raw SQL lets the row hold a blob and an integer literal. The blobs must come back as cat and
    // Katze, and the number as the text 42.
    db->Execute(QStringLiteral("INSERT INTO Words (Category, WordEnglish, Article, WordForeign) "
                               "VALUES (?, X'636174', 42, CAST(X'4B61747A65' AS BLOB))"),
                0, {odd});

    QCOMPARE(LoadTestWords(env->platform, *db, module, {odd}), QVariant(true));

    QCOMPARE(module.testWords().size(), 1);
    const basStack::TestWord &word = module.testWords().first();
    QCOMPARE(word.WordEnglish, QStringLiteral("cat"));
    QCOMPARE(word.Article, QStringLiteral("42"));
    QCOMPARE(word.WordForeign, QStringLiteral("Katze"));
}

void tst_loadtestwords::emptyCategoriesShowText33()
{
    const qint32 full = addCategory(*db, QStringLiteral("Full"), german);
    const qint32 empty1 = addCategory(*db, QStringLiteral("Empty 1"), german);
    const qint32 empty2 = addCategory(*db, QStringLiteral("Empty 2"), german);
    addWord(*db, full, QStringLiteral("dog"), QStringLiteral("der"), QStringLiteral("Hund"));
    addWord(*db, full, QStringLiteral("cat"), QStringLiteral("die"), QStringLiteral("Katze"));
    // A successful load comes first, so that there are words and rows that the failing load could
    // wrongly clear.
    QCOMPARE(LoadTestWords(env->platform, *db, module, {full}), QVariant(true));
    const QStringList before = lines(*model);
    const QVector<basStack::TestWord> wordsBefore = module.testWords();

    const QVariant result = LoadTestWords(env->platform, *db, module, {empty1, empty2});

    QCOMPARE(result.toInt(), -2);
    // A nonzero number such as -2 turns into true through toBool(), so success has to be
    // recognised by comparing with QVariant(true).
    QVERIFY(result != QVariant(true));
    QCOMPARE(env->dialogs.boxes.size(), 1);
    const ShownBox box = env->dialogs.last();
    QCOMPARE(box.prompt, QStringLiteral("There Categories you have selected are empty. Please enter words or select "
                                        "other Categories."));
    QCOMPARE(box.buttons, MsgBox::OKOnly);
    QCOMPARE(box.icon, MsgBox::NoIcon);
    QCOMPARE(box.title, QStringLiteral("velko-VOCABULARY"));
    QCOMPARE(module.stackCount(), 0);
    // On an empty stack PopWord() gives -1, which cannot be an index.
    QCOMPARE(module.PopWord(), -1);
    // The previous test's words and lines stay until a test starts.
    QCOMPARE(lines(*model), before);
    QCOMPARE(module.testWords().size(), wordsBefore.size());
}

// The second test is smaller than the first, three words and then two, so leftovers would show: an
// old entry 2 or a last index of 2 would break the checks.
void tst_loadtestwords::restartReplacesEverything()
{
    const qint32 first = addCategory(*db, QStringLiteral("First"), german);
    const qint32 second = addCategory(*db, QStringLiteral("Second"), german);
    addWord(*db, first, QStringLiteral("dog"), QStringLiteral("der"), QStringLiteral("Hund"));
    addWord(*db, first, QStringLiteral("cat"), QStringLiteral("die"), QStringLiteral("Katze"));
    addWord(*db, first, QStringLiteral("mouse"), QStringLiteral("die"), QStringLiteral("Maus"));
    addWord(*db, second, QStringLiteral("house"), QStringLiteral("das"), QStringLiteral("Haus"));
    addWord(*db, second, QStringLiteral("tree"), QStringLiteral("der"), QStringLiteral("Baum"));
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(LoadTestWords(env->platform, *db, module, {first}), QVariant(true));
    // A word answered badly in the first test...
    const qint32 asked = module.PopWord();
    module.RateWord(asked, 0.5f);

    QCOMPARE(LoadTestWords(env->platform, *db, module, {second}), QVariant(true));

    QCOMPARE(module.stackCount(), 2);
    QCOMPARE(module.lastTestWord(), 1);
    QCOMPARE(sorted(module.stackEntries()), zeroTo(2));
    QStringList english = englishInStackOrder(module);
    english.sort();
    QCOMPARE(english, (QStringList{"house", "tree"}));
    for (const basStack::TestWord &word : module.testWords())
        QCOMPARE(word.Weight, 1.0f);
    QCOMPARE(model->rowCount(), 2);
}

void tst_loadtestwords::standingClockStillShuffles()
{
    // The fake clock never moves, so every draw re-seeds with the same value:
    // the generator must still move on, and the same start gives the same order.
    const qint32 category = addCategory(*db, QStringLiteral("Numbers"), german);
    for (int i = 0; i < 50; ++i)
        addWord(*db, category, QStringLiteral("w%1").arg(i), QVariant(), QStringLiteral("f%1").arg(i));

    QCOMPARE(LoadTestWords(env->platform, *db, module, {category}), QVariant(true));
    const QStringList firstOrder = englishInStackOrder(module);
    QCOMPARE(sorted(module.stackEntries()), zeroTo(50));

    // The seed has to equal the one the environment's generator starts from, or the two orders
    // could not be expected to match.
    MixingRandom sameStart{12345};
    // Platform is copied and only the copy's random pointer is redirected, so env->platform keeps
    // its own generator, already advanced by the first load. The last step of the test relies on
    // that.
    Platform again = env->platform;
    again.random = &sameStart;
    Module other;
    QCOMPARE(LoadTestWords(again, *db, other, {category}), QVariant(true));
    QCOMPARE(englishInStackOrder(other), firstOrder);

    QStringList inQueryOrder;
    for (int i = 0; i < 50; ++i)
        inQueryOrder << QStringLiteral("w%1").arg(i);
    QVERIFY(firstOrder != inQueryOrder);

    // The generator has moved on: the next load differs.
    QCOMPARE(LoadTestWords(env->platform, *db, module, {category}), QVariant(true));
    QVERIFY(englishInStackOrder(module) != firstOrder);
}

// The rows are compared with a start at 43200 seconds, which is noon. They cover the smallest step
// of one second (12:00:01), a whole hour (13:00) and an earlier time with a fraction (08:20:00.5).
void tst_loadtestwords::startTimeDecidesTheFirstOrder_data()
{
    QTest::addColumn<double>("otherStart"); // seconds since midnight of the second program start
    QTest::addRow("a second later") << 43201.0;
    QTest::addRow("an hour later") << 46800.0;
    QTest::addRow("the next morning, at another time") << 30000.5;
}

void tst_loadtestwords::startTimeDecidesTheFirstOrder()
{
    // Every start of the program begins with the same generator: only the
    // clock it re-seeds from makes the first test of a start differ from the
    // first test of the start before.
    QFETCH(double, otherStart);
    // Twenty words have 20! possible orders, so two different seeds giving the same one by chance
    // is practically ruled out.
    const qint32 category = addCategory(*db, QStringLiteral("Numbers"), german);
    for (int i = 0; i < 20; ++i)
        addWord(*db, category, QStringLiteral("w%1").arg(i), QVariant(), QStringLiteral("f%1").arg(i));
    module.setView(nullptr);

    // Stands for one start of the program: a fresh generator with the fixed seed, a clock at the
    // given time and an empty module. The clock and generator are locals, which is fine because
    // only the local Platform copy points to them.
    auto firstTestOfAStartAt = [&](double seconds) {
        FakeClock clock;
        clock.seconds = seconds;
        MixingRandom fresh{12345};
        Platform started = env->platform;
        started.clock = &clock;
        started.random = &fresh;
        Module stack;
        // QCOMPARE leaves its function with a bare return on failure, which would not compile in a
        // lambda that returns a list. The inner lambda returns nothing, so the macro fits; a
        // failure is still recorded, but the outer lambda carries on.
        [&] { QCOMPARE(LoadTestWords(started, *db, stack, {category}), QVariant(true)); }();
        return englishInStackOrder(stack);
    };
    const QStringList first = firstTestOfAStartAt(43200.0);
    QCOMPARE(firstTestOfAStartAt(43200.0), first); // nothing else varies
    QVERIFY(firstTestOfAStartAt(otherStart) != first);
}

void tst_loadtestwords::shuffleIsRoughlyUniform()
{
    const qint32 category = addCategory(*db, QStringLiteral("Three"), german);
    const QStringList words{"a", "b", "c"};
    for (const QString &word : words)
        addWord(*db, category, word, QVariant(), word.toUpper());
    module.setView(nullptr);

    // The order in which the words are asked is what the draws decide: each
    // of the six should come up about a sixth of the time.  (Queuing each
    // word's query position would ask them in query order two times in three.)
    QHash<QStringList, int> orders;
    const int loads = 1200;
    for (int i = 0; i < loads; ++i) {
        // Moves the clock on by a twentieth of a second, so successive loads re-seed from
        // different times.
        env->clock.seconds += 0.05;
        QCOMPARE(LoadTestWords(env->platform, *db, module, {category}), QVariant(true));
        ++orders[englishInStackOrder(module)];
    }
    // The hash holds only orders that occurred, so the loop below could not notice a missing one;
    // this count does.
    QCOMPARE(orders.size(), 6);
    for (auto it = orders.cbegin(); it != orders.cend(); ++it) {
        const QStringList order = it.key();
        // 1200 loads over 3! = 6 orders give 200 expected for each. The spread is about 13, the
        // root of 1200 * 1/6 * 5/6, so the limits lie more than four spreads away and a fair
        // shuffle stays inside them.
        QVERIFY2(it.value() > 140 && it.value() < 260,
                 qPrintable(QStringLiteral("%1 came %2 times").arg(order.join(QLatin1Char(','))).arg(it.value())));
    }
}

void tst_loadtestwords::databaseFailurePropagates()
{
    db->Execute(QStringLiteral("DROP TABLE Words"), 128);
    // The exception must reach the caller as a Failure, and the check after it makes sure no box
    // was shown on the way.
    QVERIFY_THROWS_EXCEPTION(Failure, LoadTestWords(env->platform, *db, module, {1}));
    QCOMPARE(env->dialogs.boxes.size(), 0);
}

void tst_loadtestwords::moreCategoriesThanOneStatementHolds()
{
    // More categories than one statement takes: read in batches.
    QVector<qint64> ids;
    // One transaction around the inserts spares SQLite a separate commit for each of them.
    db->Execute(QStringLiteral("BEGIN"));
    for (int i = 0; i < 1200; ++i) {
        const qint64 category = addCategory(*db, QStringLiteral("Lesson %1").arg(i), german);
        ids << category;
        // Two of every three categories get a word: i = 0 and 1 do, 2 does not, and so on. That
        // makes 800 words and 400 empty categories spread over the batches.
        if (i % 3 != 2)
            addWord(*db, category, QStringLiteral("w%1").arg(i), QVariant(), QStringLiteral("f%1").arg(i));
    }
    db->Execute(QStringLiteral("COMMIT"));
    module.setView(nullptr);

    QCOMPARE(LoadTestWords(env->platform, *db, module, ids), QVariant(true));

    QCOMPARE(module.stackCount(), 800);
    QCOMPARE(sorted(module.stackEntries()), zeroTo(800));
    QStringList english = englishInStackOrder(module);
    english.removeDuplicates();
    // Since the words all have different texts, 800 left after removing duplicates means none was
    // read twice.
    QCOMPARE(english.size(), 800);
    QVERIFY(env->dialogs.boxes.isEmpty());
}

void tst_loadtestwords::batchesSeeOneMomentOfTheFile()
{
    // A second instance moves a word from a category of the second batch to
    // one of the first, just as the second batch is about to be read.  Read
    // apart, the word would be in neither batch; read in one transaction,
    // the move waits (or stays unseen) and the word is asked once.
    QVector<qint64> ids;
    db->Execute(QStringLiteral("BEGIN"));
    for (int i = 0; i < 1200; ++i) {
        const qint64 category = addCategory(*db, QStringLiteral("Lesson %1").arg(i), german);
        ids << category;
        addWord(*db, category, QStringLiteral("w%1").arg(i), QVariant(), QStringLiteral("f%1").arg(i));
    }
    db->Execute(QStringLiteral("COMMIT"));
    module.setView(nullptr);

    struct Intruder
    {
        sqlite3 *other = nullptr;
        qint64 from = 0;
        qint64 to = 0;
        int statements = 0;
        // SQLite's result codes are not negative, so -1 can only mean that the move was never
        // tried.
        int moved = -1; // SQLite's result of the move
    } intruder{nullptr, ids.last(), ids.first()};
    // The intruder needs its own connection to the same file, since statements on the program's
    // connection would belong to the program's own transaction.
    QVERIFY(sqlite3_open_v2(db->fileName().toUtf8().constData(), &intruder.other, SQLITE_OPEN_READWRITE, nullptr) ==
            SQLITE_OK);
    // Qt's SQLite driver returns its sqlite3 pointer wrapped in a QVariant. constData() therefore
    // points to that pointer, and one more dereference is needed.
    sqlite3 *program = *static_cast<sqlite3 *const *>(db->connection().driver()->handle().constData());
    // SQLite calls this as a statement starts to run, before it yields rows. The lambda captures
    // nothing, because only then does it convert to the plain function pointer SQLite takes; its
    // state travels through the context argument.
    const auto onStatement = [](unsigned, void *context, void *, void *x) -> int {
        auto *in = static_cast<Intruder *>(context);
        const QByteArray sql(static_cast<const char *>(x)); // the statement's text
        // Only statements that read Words are counted, so a BEGIN does not shift the number. At
        // the second one the first batch has been read and the second has not, and the equality
        // makes the move run once.
        if (sql.contains("FROM Words") && ++in->statements == 2) {
            const QByteArray move = "UPDATE Words SET Category = " + QByteArray::number(in->to) +
                                    " WHERE Category = " + QByteArray::number(in->from);
            // The result is stored but not judged: the move may succeed or be refused because the
            // file is locked, and the loaded words must be the same either way.
            in->moved = sqlite3_exec(in->other, move.constData(), nullptr, nullptr, nullptr);
        }
        return 0;
    };
    sqlite3_trace_v2(program, SQLITE_TRACE_STMT, onStatement, &intruder);
    const QVariant loaded = LoadTestWords(env->platform, *db, module, ids);
    // Tracing ends before the intruder's connection is closed and before any check can leave the
    // function, because the callback holds a pointer to a local.
    sqlite3_trace_v2(program, 0, nullptr, nullptr);
    sqlite3_close_v2(intruder.other);

    QCOMPARE(loaded, QVariant(true));
    // With a single read the move would never have been tried, and the counts below would prove
    // nothing.
    QVERIFY2(intruder.statements >= 2, "the test was read in one batch");
    QVERIFY(intruder.moved != -1);
    // A word lost between the batches would make this 1199.
    QCOMPARE(module.stackCount(), 1200);
    QStringList english = englishInStackOrder(module);
    english.removeDuplicates();
    QCOMPARE(english.size(), 1200);
}

VELKO_TEST_MAIN(tst_loadtestwords)
#include "tst_loadtestwords.moc"
