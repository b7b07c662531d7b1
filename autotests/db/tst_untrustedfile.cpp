// The connection to a database file the program did not make, setting by
// setting: what each one stops, seen from the SQL a hostile file could hold.
#include "Queries.h"
#include "common/AnotherTool.h"
#include "common/TestEnvironment.h"
#include "common/TestMain.h"
#include "db/ConnectionSafety.h"
#include "db/Database.h"
#include "db/UntrustedFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <sqlite3.h>

namespace untrusted {

QString firstValue(UntrustedFile &file, const QString &sql)
{
    QString value;
    file.ReadRows(sql, {}, [&](const RowReader &row) { value = row.text(0); });
    return value;
}

} // namespace untrusted

using namespace untrusted;

class tst_UntrustedFile : public QObject
{
    Q_OBJECT

private slots:
    void settings_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("value"); // the first column of the first row, or what the failure says
        QTest::addRow("trusted_schema off") << "PRAGMA trusted_schema" << "0";
        QTest::addRow("cell_size_check on") << "PRAGMA cell_size_check" << "1";
        QTest::addRow("no memory mapping") << "PRAGMA mmap_size" << "0";
        QTest::addRow("views off") << "SELECT * FROM Everything" << "access to view";
        QTest::addRow("the copy cannot be written") << "DELETE FROM Words RETURNING ID" << "readonly";
        QTest::addRow("no attached files") << "ATTACH 'other.db' AS other" << "too many attached";
        QTest::addRow("no long values") << "SELECT length(zeroblob(2000000))" << "too big";
        QTest::addRow("no fts3_tokenizer pointer") << "SELECT fts3_tokenizer('simple', x'4141414141414141')"
                                                   << "fts3tokenize disabled";
        QTest::addRow("no statement without a bound")
            << "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n" << "took too long";
    }
    void settings()
    {
        QFETCH(QString, sql);
        QFETCH(QString, value);
        TestEnvironment env;
        const QString path = env.makeDatabase(QStringLiteral("other.mdb"));
        anotherTool::run(path, QStringLiteral("CREATE VIEW Everything AS SELECT * FROM Words; "
                                     "INSERT INTO Words (WordEnglish, WordForeign) VALUES ('dog', 'Hund')"));
        const auto file = UntrustedFile::open(path);
        // A small bound, so that the endless statement stops at once.
        const qint64 budget = ConnectionSafety::setStepBudget(1'000'000);
        QString got;
        const QString failure = failureOf([&] { got = firstValue(*file, sql); });
        ConnectionSafety::setStepBudget(budget);
        QVERIFY2((failure.isEmpty() ? got : failure).contains(value), qPrintable(failure.isEmpty() ? got : failure));
    }

    // A run killed while it read a file leaves its private copy behind: the
    // next reading removes it, and leaves a live process's own.
    void leftoversRemoved()
    {
        TestEnvironment env;
        // The pid of a process that has ended: started and waited for.
        QProcess child;
        child.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
        QVERIFY(child.waitForFinished());
        const QString pid = QString::fromLatin1(child.readAllStandardOutput()).trimmed();
        QVERIFY(!pid.isEmpty());
        const QString left = QDir::tempPath() + QStringLiteral("/velko-untrusted-%1-test%2").arg(pid).arg(QCoreApplication::applicationPid());
        const QString live = QDir::tempPath() + QStringLiteral("/velko-untrusted-1-test%1").arg(QCoreApplication::applicationPid());
        QVERIFY(QDir().mkpath(left));
        QVERIFY(QDir().mkpath(live));
        QFile copy(left + QStringLiteral("/copy.db"));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.close();
        UntrustedFile::open(env.makeDatabase(QStringLiteral("other.mdb")));
        QVERIFY(!QFileInfo::exists(left));
        QVERIFY(QFileInfo::exists(live)); // process 1 lives
        QDir(live).removeRecursively();
    }
};

VELKO_TEST_GUILESS_MAIN(tst_UntrustedFile)
#include "tst_untrustedfile.moc"
