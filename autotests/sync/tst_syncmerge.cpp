// Two and three computers changing one learner's vocabulary, merged through
// their snapshots: what each rule of the merge keeps, and a random run of
// changes and merges that must end with the same content everywhere.
#include "SyncComputers.h"
#include "common/TestEnvironment.h"
#include "common/TestMain.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTest>

class tst_SyncMerge : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<Computer> a, b;

    qint64 wordIn(Computer &c, qint64 category, const QString &english, const QString &foreign)
    {
        return c.run(QStringLiteral("INSERT INTO Words (Category, WordEnglish, WordForeign) VALUES (?, ?, ?)"),
                     {category, english, foreign});
    }
    QString english(Computer &c, const QString &uid)
    {
        return c.value(QStringLiteral("SELECT WordEnglish FROM Words WHERE ID = ?"), {c.idOf(QStringLiteral("Words"), uid)})
            .toString();
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        a = std::make_unique<Computer>(TestEnvironment::templatePath(), env->path(QStringLiteral("a")), QStringLiteral("desktop"));
        b = std::make_unique<Computer>(TestEnvironment::templatePath(), env->path(QStringLiteral("b")), QStringLiteral("laptop"));
    }
    void cleanup()
    {
        a.reset();
        b.reset();
        env.reset();
    }

    // What a tool does with today's columns gets an identity, a stamp per
    // field and, deleted, a tombstone.
    void toolsChangesAreCarried()
    {
        const qint64 language = a->run(QStringLiteral("INSERT INTO Languages (Language) VALUES ('German')"));
        const qint64 category = a->run(QStringLiteral("INSERT INTO Categories (Category, Language) VALUES ('Animals', ?)"), {language});
        const qint64 word = wordIn(*a, category, QStringLiteral("dog"), QStringLiteral("Hund"));
        const QString uid = a->uidOf(QStringLiteral("Words"), word);
        QCOMPARE(uid.size(), 32);
        const QString before = a->value(QStringLiteral("SELECT WordEnglishStamp FROM SyncWords WHERE ID = ?"), {word}).toString();
        const QString category0 = a->value(QStringLiteral("SELECT CategoryStamp FROM SyncWords WHERE ID = ?"), {word}).toString();
        QVERIFY(before.endsWith(a->me.id));
        a->run(QStringLiteral("UPDATE Words SET WordEnglish = 'Dog' WHERE ID = ?"), {word}); // a change of case is a change
        QVERIFY(a->value(QStringLiteral("SELECT WordEnglishStamp FROM SyncWords WHERE ID = ?"), {word}).toString() > before);
        QCOMPARE(a->value(QStringLiteral("SELECT CategoryStamp FROM SyncWords WHERE ID = ?"), {word}).toString(), category0);
        a->run(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, '2026-01-01T10:00:00.000Z', 0, 0, 0)"), {word});
        QCOMPARE(a->value(QStringLiteral("SELECT count(*) FROM SyncAnswers")).toInt(), 1);
        a->run(QStringLiteral("DELETE FROM Words WHERE ID = ?"), {word});
        QCOMPARE(a->value(QStringLiteral("SELECT count(*) FROM SyncGone WHERE Uid = ?"), {uid}).toInt(), 1);
        // Its answer went with it and leaves no tombstone of its own.
        QCOMPARE(a->value(QStringLiteral("SELECT count(*) FROM SyncGone")).toInt(), 1);
        QCOMPARE(a->value(QStringLiteral("SELECT count(*) FROM SyncAnswers")).toInt(), 0);
    }

    // Rows made while the triggers were missing get identities, rows deleted
    // then tombstones, at the next ensure.
    void ensureCatchesUp()
    {
        const qint64 word = wordIn(*a, 1, QStringLiteral("cat"), QStringLiteral("Katze"));
        const QString uid = a->uidOf(QStringLiteral("Words"), word);
        a->run(QStringLiteral("DROP TRIGGER SyncWordsOnInsert"));
        a->run(QStringLiteral("DROP TRIGGER SyncWordsOnDelete"));
        wordIn(*a, 1, QStringLiteral("cow"), QStringLiteral("Kuh"));
        a->run(QStringLiteral("DELETE FROM Words WHERE ID = ?"), {word});
        SyncSchema::ensure(*a->db);
        QCOMPARE(a->value(QStringLiteral("SELECT count(*) FROM Words w JOIN SyncWords s ON s.ID = w.ID")).toInt(), 1);
        QCOMPARE(a->value(QStringLiteral("SELECT count(*) FROM SyncGone WHERE Uid = ?"), {uid}).toInt(), 1);
    }

    void rules()
    {
        const qint64 language = a->run(QStringLiteral("INSERT INTO Languages (Language) VALUES ('German')"));
        const qint64 animals = a->run(QStringLiteral("INSERT INTO Categories (Category, Language) VALUES ('Animals', ?)"), {language});
        const qint64 dog = wordIn(*a, animals, QStringLiteral("dog"), QStringLiteral("Hund"));
        const QString dogUid = a->uidOf(QStringLiteral("Words"), dog);
        // Both start with the same words: b has other row IDs for them.
        b->run(QStringLiteral("INSERT INTO Words (WordEnglish) VALUES ('taken ID')"));
        b->mergeFrom(*a);
        QCOMPARE(english(*b, dogUid), QStringLiteral("dog"));
        QVERIFY(b->idOf(QStringLiteral("Words"), dogUid) != dog);

        // A move there and a rename here both survive.
        const qint64 pets = a->run(QStringLiteral("INSERT INTO Categories (Category, Language) VALUES ('Pets', ?)"), {language});
        b->mergeFrom(*a);
        a->run(QStringLiteral("UPDATE Words SET WordEnglish = 'hound' WHERE ID = ?"), {dog});
        b->run(QStringLiteral("UPDATE Words SET Category = ? WHERE ID = ?"),
               {b->idOf(QStringLiteral("Categories"), a->uidOf(QStringLiteral("Categories"), pets)), b->idOf(QStringLiteral("Words"), dogUid)});
        a->mergeFrom(*b);
        b->mergeFrom(*a);
        QCOMPARE(english(*a, dogUid), QStringLiteral("hound"));
        QCOMPARE(a->value(QStringLiteral("SELECT Category FROM Words WHERE ID = ?"), {dog}).toLongLong(), pets);
        QCOMPARE(a->checksum(), b->checksum());

        // The same field changed on both: the later change wins on both.
        // Later by the clocks: each file's clock runs ahead of the wall
        // clock by what it wrote within a millisecond, and SQLite's reading
        // of the time, through a Julian day, can be a millisecond behind;
        // so on a fast disk b's change could carry a's very time.  It is
        // made once the wall clock has passed a's by more than that.
        a->run(QStringLiteral("UPDATE Words SET WordForeign = 'Köter' WHERE ID = ?"), {dog});
        const qint64 aChanged = a->value(QStringLiteral("SELECT Last FROM SyncClock")).toLongLong();
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentMSecsSinceEpoch() > aChanged + 2, 5000);
        b->run(QStringLiteral("UPDATE Words SET WordForeign = 'Hündchen' WHERE ID = ?"), {b->idOf(QStringLiteral("Words"), dogUid)});
        a->mergeFrom(*b);
        b->mergeFrom(*a);
        QCOMPARE(a->value(QStringLiteral("SELECT WordForeign FROM Words WHERE ID = ?"), {dog}).toString(), QStringLiteral("Hündchen"));
        QCOMPARE(a->checksum(), b->checksum());

        // Answers united, each once, however often merged.
        a->run(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, '2026-01-01T10:00:00.000Z', 0, 0, 0)"), {dog});
        b->run(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, '2026-01-01T11:00:00.000Z', 0, 3, 0)"),
               {b->idOf(QStringLiteral("Words"), dogUid)});
        const SyncMerge::Result brought = a->mergeFrom(*b);
        QCOMPARE(brought.answers, 1);
        QCOMPARE(brought.name, QStringLiteral("laptop"));
        QCOMPARE(a->mergeFrom(*b).answers, 0);
        b->mergeFrom(*a);
        b->mergeFrom(*a);
        QCOMPARE(a->value(QStringLiteral("SELECT count(*) FROM Answers")).toInt(), 2);
        QCOMPARE(b->value(QStringLiteral("SELECT count(*) FROM Answers")).toInt(), 2);
        // A verdict changed there ("I was right") arrives whole.
        b->run(QStringLiteral("UPDATE Answers SET Grade = 0, Hint = 1 WHERE Grade = 3"));
        a->mergeFrom(*b);
        QCOMPARE(a->value(QStringLiteral("SELECT group_concat(Grade || '/' || Hint, ' ') FROM (SELECT Grade, Hint FROM Answers ORDER BY AskedAt)")).toString(),
                 QStringLiteral("0/0 0/1"));
        QCOMPARE(a->checksum(), b->checksum());
        // The summary of the word that got answers is stale, to be recomputed.
        QCOMPARE(a->value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'WordMemoryStale'")).toInt() == 0
                     || a->value(QStringLiteral("SELECT count(*) FROM WordMemoryStale WHERE Word = ?"), {dog}).toInt() == 1,
                 true);

        // Deleted here, it does not come back from an older snapshot.
        const QString older = b->snapshot();
        const QString kept = older + QStringLiteral(".old.vksync");
        QVERIFY(QFile::copy(older, kept));
        a->run(QStringLiteral("DELETE FROM Words WHERE ID = ?"), {dog});
        SyncMerge::merge(*a->db, kept);
        QCOMPARE(a->idOf(QStringLiteral("Words"), dogUid), 0);
        b->mergeFrom(*a);
        QCOMPARE(b->idOf(QStringLiteral("Words"), dogUid), 0);
        QCOMPARE(b->value(QStringLiteral("SELECT count(*) FROM Answers")).toInt(), 0);
        QCOMPARE(a->checksum(), b->checksum());
    }

    // A lesson deleted here while a word was added to it there: the word
    // stays, and brings its lesson back on both.
    void wordsOfALessonDeletedHere()
    {
        const qint64 language = a->run(QStringLiteral("INSERT INTO Languages (Language) VALUES ('German')"));
        const qint64 lesson = a->run(QStringLiteral("INSERT INTO Categories (Category, Language) VALUES ('Food', ?)"), {language});
        wordIn(*a, lesson, QStringLiteral("bread"), QStringLiteral("Brot"));
        b->mergeFrom(*a);
        const QString lessonUid = a->uidOf(QStringLiteral("Categories"), lesson);
        const qint64 added = wordIn(*b, b->idOf(QStringLiteral("Categories"), lessonUid), QStringLiteral("milk"), QStringLiteral("Milch"));
        const QString addedUid = b->uidOf(QStringLiteral("Words"), added);
        a->run(QStringLiteral("DELETE FROM Words WHERE Category = ?"), {lesson});
        a->run(QStringLiteral("DELETE FROM Categories WHERE ID = ?"), {lesson});
        a->mergeFrom(*b);
        b->mergeFrom(*a);
        a->mergeFrom(*b);
        for (Computer *c : {a.get(), b.get()}) {
            QCOMPARE(english(*c, addedUid), QStringLiteral("milk"));
            QCOMPARE(c->value(QStringLiteral("SELECT c.Category FROM Words w JOIN Categories c ON c.ID = w.Category")).toString(),
                     QStringLiteral("Food"));
            QCOMPARE(c->value(QStringLiteral("SELECT count(*) FROM Words")).toInt(), 1); // bread stays deleted
        }
        QCOMPARE(a->checksum(), b->checksum());
    }

    // A computer whose clock runs a year ahead wins no change made after
    // its own was seen.
    void clockAhead()
    {
        const qint64 word = wordIn(*a, 1, QStringLiteral("tree"), QStringLiteral("Baum"));
        const QString uid = a->uidOf(QStringLiteral("Words"), word);
        b->mergeFrom(*a);
        b->run(QStringLiteral("UPDATE SyncClock SET Last = Last + 365 * 86400000"));
        b->run(QStringLiteral("UPDATE Words SET WordEnglish = 'ahead' WHERE ID = ?"), {b->idOf(QStringLiteral("Words"), uid)});
        a->mergeFrom(*b);
        QCOMPARE(english(*a, uid), QStringLiteral("ahead"));
        a->run(QStringLiteral("UPDATE Words SET WordEnglish = 'later' WHERE ID = ?"), {word});
        b->mergeFrom(*a);
        QCOMPARE(english(*b, uid), QStringLiteral("later"));
        QCOMPARE(english(*a, uid), QStringLiteral("later"));
    }

    // 3 computers, random changes and merges in random pairs, then merged
    // until quiet: nothing lost, nothing deleted back, one content.
    void randomRuns_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("operations");
        const int seeds = qEnvironmentVariableIntValue("VELKO_SYNC_SEEDS");
        const int operations = qEnvironmentVariableIntValue("VELKO_SYNC_OPERATIONS");
        const int first = qMax(1, qEnvironmentVariableIntValue("VELKO_SYNC_FIRST_SEED"));
        for (int seed = first; seed < first + (seeds > 0 ? seeds : 4); ++seed)
            QTest::addRow("seed %d", seed) << quint32(seed) << (operations > 0 ? operations : 150);
    }
    void randomRuns()
    {
        QFETCH(quint32, seed);
        QFETCH(int, operations);
        QRandomGenerator random(seed);
        std::vector<std::unique_ptr<Computer>> computers;
        for (int i = 0; i < 3; ++i)
            computers.push_back(std::make_unique<Computer>(TestEnvironment::templatePath(),
                                                           env->path(QStringLiteral("run%1-%2").arg(seed).arg(i)),
                                                           QStringLiteral("computer%1").arg(i)));
        QHash<QString, QString> answerUids; // answer: its word
        const auto pick = [&](Computer &c, const QString &table) {
            return c.value(QStringLiteral("SELECT ID FROM %1 ORDER BY ID LIMIT 1 OFFSET ?").arg(table),
                           {int(random.bounded(qMax(1, c.value(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt())))});
        };
        for (int step = 0; step < operations * 3; ++step) {
            Computer &c = *computers[random.bounded(3)];
            const QVariant category = pick(c, QStringLiteral("Categories"));
            const QVariant word = pick(c, QStringLiteral("Words"));
            const QString text = QStringLiteral("w%1").arg(random.bounded(1000));
            switch (random.bounded(10)) {
            case 0:
                if (c.value(QStringLiteral("SELECT count(*) FROM Categories")).toInt() < 6)
                    c.run(QStringLiteral("INSERT INTO Categories (Category, Language) VALUES (?, NULL)"), {text});
                else
                    c.run(QStringLiteral("UPDATE Categories SET Category = ? WHERE ID = ?"), {text, category}); // rename
                break;
            case 1: // add
            case 2:
                c.run(QStringLiteral("INSERT INTO Words (Category, WordEnglish, WordForeign) VALUES (?, ?, ?)"), {category, text, text});
                break;
            case 3: // edit
                c.run(QStringLiteral("UPDATE Words SET WordForeign = ? WHERE ID = ?"), {text, word});
                break;
            case 4: // delete
                c.run(QStringLiteral("DELETE FROM Words WHERE ID = ?"), {word});
                break;
            case 5: // move
                c.run(QStringLiteral("UPDATE Words SET Category = ? WHERE ID = ?"), {category, word});
                break;
            case 6: // answer
                if (!word.isNull()) {
                    const qint64 id = c.run(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) "
                                                           "VALUES (?, strftime('%Y-%m-%dT%H:%M:%fZ'), 0, ?, 0)"),
                                            {word, int(random.bounded(4))});
                    answerUids.insert(c.uidOf(QStringLiteral("Answers"), id), c.uidOf(QStringLiteral("Words"), word.toLongLong()));
                }
                break;
            case 7: { // import: several words in one transaction
                c.run(QStringLiteral("BEGIN"));
                for (int i = 0; i < 5; ++i)
                    c.run(QStringLiteral("INSERT INTO Words (Category, WordEnglish, WordForeign) VALUES (?, ?, 'i')"),
                          {category, text + QString::number(i)});
                c.run(QStringLiteral("COMMIT"));
                break;
            }
            default: { // a merge of a random pair
                Computer &other = *computers[random.bounded(3)];
                if (&other != &c)
                    c.mergeFrom(other);
            }
            }
        }
        QStringList sums;
        for (int round = 0; round < 4; ++round) {
            for (auto &to : computers)
                for (auto &from : computers)
                    if (to != from)
                        to->mergeFrom(*from);
            sums.clear();
            for (auto &c : computers)
                sums << c->checksum();
            if (sums.count(sums.first()) == 3)
                break;
        }
        Computer &c0 = *computers[0];
        qInfo("seed %u: %d operations each; %d words, %d answers, %d tombstones; checksums %s", seed, operations,
              c0.value(QStringLiteral("SELECT count(*) FROM Words")).toInt(), c0.value(QStringLiteral("SELECT count(*) FROM Answers")).toInt(),
              c0.value(QStringLiteral("SELECT count(*) FROM SyncGone")).toInt(), qPrintable(sums.join(QLatin1Char(' '))));
        QCOMPARE(sums.count(sums.first()), 3);
        for (auto &c : computers) {
            // No word alive whose deletion came after its every change.
            QCOMPARE(c->value(QStringLiteral("SELECT count(*) FROM SyncWords s JOIN SyncGone g ON g.Uid = s.Uid WHERE "
                                             "max(s.CategoryStamp, s.WordEnglishStamp, s.ArticleStamp, s.WordForeignStamp) <= g.Stamp")).toInt(), 0);
            // Every answer to a word still there is there, but for the answers
            // that went with their word where it was deleted, when a change
            // made elsewhere without knowing of the deletion kept the word.
            int lost = 0, wentWithTheirWord = 0;
            for (auto it = answerUids.constBegin(); it != answerUids.constEnd(); ++it) {
                if (c->idOf(QStringLiteral("Words"), it.value()) == 0 || c->idOf(QStringLiteral("Answers"), it.key()) != 0)
                    continue;
                if (c->value(QStringLiteral("SELECT count(*) FROM SyncGone WHERE Uid = ?"), {it.value()}).toInt() > 0)
                    ++wentWithTheirWord;
                else
                    ++lost;
            }
            if (wentWithTheirWord)
                qInfo("seed %u: %d answers went with a word deleted on one computer and kept by a later change on another",
                      seed, wentWithTheirWord);
            QCOMPARE(lost, 0);
        }
    }
};

VELKO_TEST_GUILESS_MAIN(tst_SyncMerge)
#include "tst_syncmerge.moc"
