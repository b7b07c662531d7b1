// Two copies of the program on one database file, both adding and changing
// words at full speed: neither is told the file is locked, and every word
// and every change of both is in the file afterwards.
#include "HelperProcess.h"
#include "VocabularyWindow.h"
#include "common/TestMain.h"
#include "words/WordGrid.h"
#include "words/WordRowsModel.h"

#include <QApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QtTest>
#include <iostream>
#include <string>

namespace {

const int editedRows = 40;

QString preloaded(int i)
{
    return QStringLiteral("pre%1").arg(i, 4, 10, QLatin1Char('0'));
}

// Helper: in the window, changes every second one of the category's first
// rows (from `parity` on) without scrolling further, then adds `count` words
// at the end of the grid, changing each again after it is saved.
int runWriter(const QStringList &args)
{
    const QString path = args.value(0);
    const qint32 category = args.value(1).toInt();
    const QString prefix = args.value(2);
    const int count = args.value(3).toInt();
    const int parity = args.value(4).toInt();
    VocabularyWindow f(path);
    failOnAnyBox(f.env.dialogs);
    if (!f.open(category))
        return 2;
    // Both windows show the list before either writes.
    helperSays("open");
    std::string go;
    std::getline(std::cin, go);
    for (int row = parity; row < editedRows; row += 2) {
        if (!f.editWord(row, QStringLiteral("changed by ") + prefix))
            return 2;
    }
    for (int n = 1; n <= count; ++n) {
        if (f.rows()->newRow() < 0)
            f.grid()->fetchAll(); // scrolled to the blank row at the end
        const int row = f.rows()->newRow();
        if (!f.typeWord(prefix + QString::number(n), QStringLiteral("Wort")))
            return 2;
        if (!f.editWord(row, QStringLiteral("Wort %1").arg(n)))
            return 2;
    }
    helperSays("done");
    return 0;
}

// Helper: shows the category and waits, as a user reading the list does,
// until a line arrives on stdin.
int runViewer(const QStringList &args)
{
    VocabularyWindow f(args.value(0));
    failOnAnyBox(f.env.dialogs);
    if (!f.open(args.value(1).toInt()))
        return 2;
    helperSays("open");
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, qApp, &QCoreApplication::quit);
    return QCoreApplication::exec();
}

qint32 makeSharedCategory(const QString &path, int words)
{
    auto db = Database::open(path);
    const qint32 category = addCategory(*db, QStringLiteral("Shared"), addLanguage(*db, QStringLiteral("German")));
    db->Execute(QStringLiteral("BEGIN"));
    for (int i = 0; i < words; ++i)
        addWord(*db, category, preloaded(i), QVariant(), QStringLiteral("as loaded"));
    db->Execute(QStringLiteral("COMMIT"));
    return category;
}

// Waits until the helper shows its window.
bool waitUntilOpen(QProcess &helper)
{
    QByteArray out;
    while (!out.contains("open\n")) {
        if (helper.state() == QProcess::NotRunning && !helper.waitForStarted())
            return false;
        if (!helper.waitForReadyRead(60000))
            return false;
        out += helper.readAllStandardOutput();
    }
    return true;
}

} // namespace

class tst_TwoInstances : public QObject
{
    Q_OBJECT

private slots:
    void bothInstancesWriteAtOnce_data();
    void bothInstancesWriteAtOnce();
    void longListOnShowLetsTheOtherWrite();
};

void tst_TwoInstances::bothInstancesWriteAtOnce_data()
{
    QTest::addColumn<int>("wordsBefore");
    QTest::addRow("small category") << editedRows;
    // The grid reads a long list in parts as it is scrolled; reading the
    // first part must not keep the file from the other instance.
    QTest::addRow("category longer than the grid reads at once") << 1500;
}

void tst_TwoInstances::bothInstancesWriteAtOnce()
{
    QFETCH(int, wordsBefore);
    const int count = 150;
    TestEnvironment env;
    const QString path = env.makeDatabase();
    const qint32 category = makeSharedCategory(path, wordsBefore);

    // Both sort after the words already there, which keep their rows.
    const QStringList prefixes{QStringLiteral("x"), QStringLiteral("y")};
    QProcess writers[2];
    for (int i = 0; i < 2; ++i) {
        startHelper(writers[i], QStringLiteral("writer"),
                    {path, QString::number(category), prefixes[i], QString::number(count), QString::number(i)});
    }
    for (QProcess &writer : writers)
        QVERIFY2(waitUntilOpen(writer), writer.readAllStandardError().constData());
    for (QProcess &writer : writers) {
        writer.write("go\n");
        QVERIFY(writer.waitForBytesWritten());
    }
    for (QProcess &writer : writers) {
        QVERIFY(writer.waitForFinished(240000));
        QVERIFY2(writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0,
                 writer.readAllStandardError().constData());
        QVERIFY(writer.readAllStandardOutput().contains("done"));
    }

    QCOMPARE(integrityCheck(path), QStringLiteral("ok"));
    const QStringList stored = storedWords(path, category);
    QCOMPARE(stored.size(), wordsBefore + 2 * count);
    for (int i = 0; i < editedRows; ++i)
        QCOMPARE(stored.at(i), preloaded(i) + QStringLiteral("|<null>|changed by ") + prefixes[i % 2]);
    for (const QString &prefix : prefixes) {
        for (int n = 1; n <= count; ++n) {
            const QString word = prefix + QString::number(n) + QStringLiteral("|<null>|Wort %1").arg(n);
            QCOMPARE(stored.count(word), 1);
        }
    }
}

void tst_TwoInstances::longListOnShowLetsTheOtherWrite()
{
    // One instance only shows a list longer than the grid reads at once;
    // the other saves words meanwhile, none of them kept waiting for long.
    TestEnvironment env;
    const QString path = env.makeDatabase();
    const qint32 category = makeSharedCategory(path, 1500);
    QProcess viewer;
    startHelper(viewer, QStringLiteral("viewer"), {path, QString::number(category)});
    QVERIFY2(waitUntilOpen(viewer), viewer.readAllStandardError().constData());

    const int count = 50;
    QProcess writer;
    startHelper(writer, QStringLiteral("writer"), {path, QString::number(category), QStringLiteral("x"),
                                                   QString::number(count), QStringLiteral("0")});
    QVERIFY2(waitUntilOpen(writer), writer.readAllStandardError().constData());
    writer.write("go\n");
    QVERIFY(writer.waitForBytesWritten());
    QVERIFY(writer.waitForFinished(240000));
    QVERIFY2(writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0,
             writer.readAllStandardError().constData());

    viewer.write("quit\n");
    QVERIFY(viewer.waitForBytesWritten());
    QVERIFY(viewer.waitForFinished(60000));
    QVERIFY2(viewer.exitCode() == 0, viewer.readAllStandardError().constData());
    QCOMPARE(integrityCheck(path), QStringLiteral("ok"));
    QCOMPARE(storedWords(path, category).size(), 1500 + count);
}

static int runTwoInstances(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--helper") && args.value(2) == QLatin1String("writer"))
        return runWriter(args.mid(3));
    if (args.value(1) == QLatin1String("--helper") && args.value(2) == QLatin1String("viewer"))
        return runViewer(args.mid(3));
    tst_TwoInstances test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
VELKO_TEST_RUN(runTwoInstances)

#include "tst_twoinstances.moc"
