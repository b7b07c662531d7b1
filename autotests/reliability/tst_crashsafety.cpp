// The program killed while it saves words, again and again at random
// moments: the database file stays sound and keeps every word whose save
// had finished.
#include "HelperProcess.h"
#include "VocabularyWindow.h"
#include "common/TestMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <csignal>

namespace {

// Helper: opens the category in the window and types words into the grid,
// "<prefix>1", "<prefix>2", ..., printing "saved N" once word N is stored.
int runSaver(const QStringList &args)
{
    const QString path = args.value(0);
    const qint32 category = args.value(1).toInt();
    const QString prefix = args.value(2);
    VocabularyWindow f(path);
    failOnAnyBox(f.env.dialogs);
    if (!f.open(category))
        return 2;
    helperSays("ready");
    for (int n = 1; n < 1000000; ++n) {
        if (!f.typeWord(prefix + QString::number(n), QStringLiteral("Wort %1").arg(n)))
            return 2;
        helperSays("saved " + QByteArray::number(n));
    }
    return 0;
}

} // namespace

class tst_CrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileSavingKeepsEverySavedWord();
};

void tst_CrashSafety::killedWhileSavingKeepsEverySavedWord()
{
    const int runs = 30;
    TestEnvironment env;
    const QString path = env.makeDatabase();
    qint32 category = 0;
    {
        auto db = Database::open(path);
        category = addCategory(*db, QStringLiteral("Saved under fire"), addLanguage(*db, QStringLiteral("German")));
    }
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("random seed %u", seed);

    int wordsSaved = 0;
    int killsInStartUp = 0;
    int savedUnreported = 0;
    qint64 startUpMs = 1000; // until the first run measures it
    for (int run = 1; run <= runs; ++run) {
        const QString prefix = QStringLiteral("r%1-w").arg(run);
        QProcess saver;
        startHelper(saver, QStringLiteral("saver"), {path, QString::number(category), prefix});
        QVERIFY(saver.waitForStarted());
        QElapsedTimer clock;
        clock.start();

        // One run in five is killed while the window still starts (opening
        // the file, perhaps with the journal of the last kill); the others
        // while words are being saved.
        const bool inStartUp = run > 1 && random.bounded(5) == 0;
        const qint64 killAt = inStartUp ? random.bounded(int(startUpMs)) : -1;
        const int delayAfterReady = random.bounded(1, 400);
        QByteArray out;
        qint64 readyAt = -1;
        while (saver.state() == QProcess::Running) {
            const qint64 now = clock.elapsed();
            if (readyAt < 0 && out.contains("ready\n"))
                readyAt = now;
            if ((inStartUp && now >= killAt) || (readyAt >= 0 && now >= readyAt + delayAfterReady))
                break;
            QVERIFY2(now < 120000, "the helper never got ready");
            saver.waitForReadyRead(1);
            out += saver.readAllStandardOutput();
        }
        QVERIFY2(saver.state() == QProcess::Running, saver.readAllStandardError().constData());
        ::kill(pid_t(saver.processId()), SIGKILL);
        QVERIFY(saver.waitForFinished());
        out += saver.readAllStandardOutput();
        QCOMPARE(saver.exitStatus(), QProcess::CrashExit);
        if (run == 1 && readyAt > 0)
            startUpMs = readyAt;
        killsInStartUp += readyAt < 0 ? 1 : 0;

        // What the next start finds: a sound file with every finished save.
        QCOMPARE(integrityCheck(path), QStringLiteral("ok"));
        const int saved = lastCount(out, "saved");
        QStringList mine;
        for (const QString &word : storedWords(path, category)) {
            if (word.startsWith(prefix))
                mine << word.section(QLatin1Char('|'), 0, 0);
        }
        // The save under way at the kill may have finished unreported.
        QVERIFY2(mine.size() == saved || mine.size() == saved + 1,
                 qPrintable(QStringLiteral("run %1: %2 reported, %3 stored").arg(run).arg(saved).arg(mine.size())));
        for (int n = 0; n < mine.size(); ++n)
            QCOMPARE(mine.at(n), prefix + QString::number(n + 1));
        wordsSaved += mine.size();
        savedUnreported += mine.size() - saved;
    }
    QCOMPARE(storedWords(path, category).size(), wordsSaved);
    qInfo("%d kills (%d while starting, %d just after a save finished), %d words saved in all", runs,
          killsInStartUp, savedUnreported, wordsSaved);
}

static int runCrashSafety(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--helper") && args.value(2) == QLatin1String("saver"))
        return runSaver(args.mid(3));
    tst_CrashSafety test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
VELKO_TEST_RUN(runCrashSafety)

#include "tst_crashsafety.moc"
