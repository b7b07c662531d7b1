// --sync from the command line: two databases of one learner (two settings
// folders, as two computers) meet in one folder.
#include "common/TestEnvironment.h"
#include "common/TestMain.h"
#include "db/Database.h"
#include "interop/CommandLine.h"

#include <QDir>
#include <QTest>
#include <QTextStream>

// Drives CommandLine::run inside the test's own process and judges it by exit code and text.
// sync() puts a program name before the arguments and collects output and errors in two strings.
// twoComputers() sends a word from one database through the shared folder into another, while
// failures() runs each row of failures_data() on a database made for that row.
class tst_SyncCommandLine : public QObject
{
    Q_OBJECT

    int sync(const QStringList &arguments, QString *out, QString *err)
    {
        QTextStream o(out), e(err);
        return CommandLine::run(QStringList{QStringLiteral("velko-vocabulary")} + arguments, o, e);
    }

private slots:
    void twoComputers()
    {
        TestEnvironment env;
        const QString one = env.makeDatabase(QStringLiteral("one.mdb"));
        const QString two = env.makeDatabase(QStringLiteral("two.mdb"));
        const QString shared = env.path(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(shared));
        {
            auto db = Database::open(one);
            db->Execute(QStringLiteral("INSERT INTO Words (WordEnglish, WordForeign) VALUES ('dog', 'Hund')"), Db::dbFailOnError);
        }
        QString out, err;
        // One settings file stands for both here: the second gets an id of its own.
        QCOMPARE(sync({QStringLiteral("--database"), one, QStringLiteral("--sync"), shared}, &out, &err), 0);
        QVERIFY2(out.contains(QStringLiteral("Synced")), qPrintable(out + err));
        // Emptied so that the line count below sees the second run alone.
        out.clear();
        QCOMPARE(sync({QStringLiteral("--database"), two, QStringLiteral("--sync"), shared, QStringLiteral("--new-sync-id")}, &out, &err), 0);
        QCOMPARE(out.count(QLatin1Char('\n')), 1);
        QVERIFY2(out.contains(QStringLiteral(": 1 word, 0 answers")), qPrintable(out + err));
        auto db = Database::open(two);
        // The sync's triggers are the program's own: the next open keeps them.
        QCOMPARE(db->schemaNote(), QString());
        int triggers = 0;
        // Only triggers whose names begin with Sync are counted; others in the file do not matter.
        db->ReadRows(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'Sync%'"),
                     [&](const RowReader &r) { triggers = int(r.integer(0)); });
        QCOMPARE(triggers, 12);
        int words = 0;
        // Looked up by its text, since a row ID need not be the same in both databases.
        db->ReadRows(QStringLiteral("SELECT count(*) FROM Words WHERE WordForeign = 'Hund'"), [&](const RowReader &r) { words = int(r.integer(0)); });
        QCOMPARE(words, 1);
    }

    void failures_data()
    {
        // Exit code 1 is expected where the folder is the trouble, 2 where the options do not fit
        // together.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        QTest::addRow("no folder chosen") << QStringList{"--sync"} << 1 << "No sync folder";
        QTest::addRow("folder missing") << QStringList{"--sync", "missing"} << 1 << "is not there";
        QTest::addRow("with import") << QStringList{"--sync", "--import", "x.tsv"} << 2 << "cannot be used together";
        QTest::addRow("new id alone") << QStringList{"--new-sync-id"} << 2 << "goes with --sync";
    }
    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, says);
        TestEnvironment env;
        const QString db = env.makeDatabase();
        QString out, err;
        // The row's arguments come last, so in "no folder chosen" nothing follows --sync, and in
        // "with import" the next word is another option, not a folder.
        QCOMPARE(sync(QStringList{QStringLiteral("--database"), db} + arguments, &out, &err), code);
        QVERIFY2(err.contains(says), qPrintable(err));
    }
};

VELKO_TEST_GUILESS_MAIN(tst_SyncCommandLine)
#include "tst_synccommandline.moc"
