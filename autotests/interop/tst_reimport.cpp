// Importing the same words twice adds nothing, whatever the format: the
// words already in their category are skipped unless the learner asks to
// keep them, and the result says how many were skipped.
#include "Fixtures.h"
#include "common/TestEnvironment.h"
#include "common/TestMain.h"
#include "db/Database.h"
#include "interop/CommandLine.h"

#include <QtTest>

namespace reimport {

// Opens the file anew for each count, so the number is what the import stored. The count starts at
// -1, so a query that hands over no row can't pass for an empty table.
int wordCount(const QString &path)
{
    auto db = Database::open(path);
    int n = -1;
    db->ReadRows(QStringLiteral("SELECT COUNT(*) FROM Words"), [&](const RowReader &row) { n = int(row.integer(0)); });
    return n;
}

struct ImportOutcome
{
    int code;
    QString out;
    QString err;
};

// Runs the command line inside the test process, with both output streams writing into strings.
// The program name and --import come first, so the caller's list must begin with the file to
// import.
ImportOutcome importing(const QStringList &arguments)
{
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    const int code =
        CommandLine::run(QStringList{QStringLiteral("velko-vocabulary"), QStringLiteral("--import")} + arguments, outStream,
                         errStream);
    // QTextStream buffers, and the strings are copied into the result before the streams are
    // destroyed. Without the flush the copies could lack text.
    outStream.flush();
    errStream.flush();
    return {code, out, err};
}

} // namespace reimport

using namespace reimport;

class tst_Reimport : public QObject
{
    Q_OBJECT

private slots:
    // The number in each row serves three times: as the words stored by the first run, as the
    // words skipped by the second, and doubled as the total after the third.
    void twiceAddsNothing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("words");
        QTest::addRow("delimited text") << fixture(QStringLiteral("spreadsheet.csv")) << QStringList{"--language", "German"} << 5;
        QTest::addRow("KVTML") << fixture(QStringLiteral("lessons.kvtml")) << QStringList{} << 5;
        // MDB is a marker, not a path: the file has to be built inside the test, where there is an
        // environment to hold it.
        QTest::addRow("another learner's vocabulary") << QStringLiteral("MDB") << QStringList{} << 2;
    }
    void twiceAddsNothing()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, options);
        QFETCH(int, words);
        TestEnvironment env;
        const QString db = env.makeDatabase(QStringLiteral("ours.mdb"));
        if (file == QLatin1String("MDB")) {
            file = env.makeDatabase(QStringLiteral("other.mdb"));
            auto other = Database::open(file);
            const qint64 food = addCategory(*other, QStringLiteral("Food"), addLanguage(*other, QStringLiteral("German")));
            addWord(*other, food, QStringLiteral("bread"), QStringLiteral("das"), QStringLiteral("Brot"));
            addWord(*other, food, QStringLiteral("milk"), QStringLiteral("die"), QStringLiteral("Milch"));
        }
        const QStringList arguments = QStringList{file, "--database", db} + options;
        const ImportOutcome first = importing(arguments);
        QVERIFY2(first.code == CommandLine::Success, qPrintable(first.err));
        QCOMPARE(wordCount(db), words);

        const ImportOutcome second = importing(arguments);
        QVERIFY2(second.code == CommandLine::Success, qPrintable(second.err));
        QCOMPARE(wordCount(db), words);
        // Checked with startsWith, because a contains would also accept "10 words imported into ".
        const QString skipped = QStringLiteral("0 words imported into ");
        QVERIFY2(second.out.startsWith(skipped), qPrintable(second.out));
        QVERIFY2(second.out.contains(QStringLiteral("%1 already there skipped").arg(words)), qPrintable(second.out));

        // Asked for, the words come again.
        const ImportOutcome third = importing(arguments + QStringList{"--keep-duplicates"});
        QVERIFY2(third.code == CommandLine::Success, qPrintable(third.err));
        // For the KVTML row the count goes 5, 5, 10; for the other learner's file it goes 2, 2, 4.
        QCOMPARE(wordCount(db), 2 * words);
    }

    // The two options contradict each other, so the run must end as a usage error that names the
    // option, not let one of them win.
    void keepAndSkipTogetherIsAMistake()
    {
        TestEnvironment env;
        const ImportOutcome both = importing({fixture(QStringLiteral("lessons.kvtml")), "--database", env.makeDatabase(),
                                        "--keep-duplicates", "--skip-duplicates"});
        QCOMPARE(both.code, int(CommandLine::UsageError));
        QVERIFY2(both.err.contains(QLatin1String("--keep-duplicates")), qPrintable(both.err));
    }
};

VELKO_TEST_GUILESS_MAIN(tst_Reimport)
#include "tst_reimport.moc"
