/*
 * Records changes to a vocabulary database and checks that the resulting steps undo and redo them
 * exactly. init() gives each test a fresh file with the rows of fill(); record() runs a change
 * inside an EditRecording, whose sink hands over the finished step, and the test calls undo() and
 * redo() on it. Whole states are compared as text through dump(). Other tests put something
 * between the change and its undo or redo: a second connection, a deleted or replaced file, a
 * lock, a full disk. An undo or redo that fails must leave the dump unchanged.
 */
#include "common/AnotherTool.h"
#include "common/FullDisk.h"
#include "common/TestEnvironment.h"
#include "common/TestMain.h"
#include "db/Database.h"
#include "edit/EditRecording.h"
#include "edit/EditStep.h"
#include "edit/WordMove.h"
#include "edit/WordPaste.h"
#include "progress/WordMemory.h"

#include <QFile>
#include <QTest>

#include <functional>
#include <optional>
#include <vector>

namespace {

// Everything a learner's change may touch, and what the file's triggers
// keep beside it (the words' memory with their due days), as text.
QString dump(Database &db)
{
    // The memory table is brought up to date first, with the same arguments at each call, so two
    // dumps differ only where the file's own rows differ.
    WordMemory::refresh(db, WordMemory::parametersFor(WordMemory::defaultRetentionPercent), 20000);
    // Each value quoted as SQLite holds it: a text "5" is not the number 5.
    QStringList lines;
    // WordMemory comes last: movedWordsKeepTheirAnswers() cuts the dump at its first line and
    // takes the rest for the memory.
    for (const char *table : {"Languages", "Categories", "Words", "Answers", "WordMemory"}) {
        QStringList quoted;
        // The columns are asked for at each dump, not listed here, so a column another tool adds,
        // such as Note, is compared too.
        db.ReadRows(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {QLatin1String(table)},
                    [&](const RowReader &row) { quoted << QStringLiteral("quote(\"%1\")").arg(row.text(0)); });
        // With the columns ID and Language the statement is SELECT 'Languages|' || quote("ID") ||
        // '|' || quote("Language") FROM Languages ORDER BY 1. quote() turns NULL into the text
        // NULL; a bare NULL would make the whole joined line NULL. Sorting by the line itself
        // keeps the result free of the order in which rows are stored.
        db.ReadRows(QStringLiteral("SELECT '%1|' || %2 FROM %1 ORDER BY 1").arg(QLatin1String(table), quoted.join(" || '|' || ")),
                    [&](const RowReader &row) { lines << row.text(0); });
    }
    return lines.join(QLatin1Char('\n'));
}

// Writes the row directly, with Direction and Hint 0, so a test chooses just the word, the time
// and the grade.
void answer(Database &db, qint64 word, const QString &at, int grade)
{
    db.Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, ?, 0, ?, 0)"), 0,
               {qlonglong(word), at, grade});
}

// Collects what recordings hand over: steps[i] and texts[i] belong together.
struct Steps
{
    std::vector<std::unique_ptr<EditStep>> steps;
    std::vector<QString> texts;
    // The sink keeps a pointer to this object, so a Steps must stay where it is and outlive each
    // recording that was given its sink.
    EditSink sink()
    {
        return [this](std::unique_ptr<EditStep> step, const QString &text) {
            steps.push_back(std::move(step));
            texts.push_back(text);
        };
    }
};

using Change = std::function<void(Database &)>;

} // namespace

class tst_EditStep : public QObject
{
    Q_OBJECT

private:
    // Optional, so that init() can build a new environment for each test and cleanup() can end it
    // at a chosen moment.
    std::optional<TestEnvironment> m_env;
    std::unique_ptr<Database> m_db;
    QString m_path;
    // IDs of the rows fill() made. The changes in the data functions read them through this when
    // they run; the data functions themselves run before init(), when these still hold 0 or an
    // earlier test's values.
    qint64 m_german = 0, m_french = 0, m_lesson1 = 0, m_lesson2 = 0, m_house = 0, m_tree = 0, m_chat = 0;

    // Two languages; German's lesson 1 holds two words with answers, its
    // lesson 2 none; French one lesson and word.
    void fill()
    {
        Database &db = *m_db;
        // The order of the inserts fixes the IDs, and several tests write them as plain numbers:
        // French is language 2, the lessons are 1, 2 and 3, house is word 1, tree 2 and chat 3.
        m_german = addLanguage(db, QStringLiteral("Deutsch"));
        m_french = addLanguage(db, QStringLiteral("Français"));
        m_lesson1 = addCategory(db, QStringLiteral("Lektion 1"), m_german);
        m_lesson2 = addCategory(db, QStringLiteral("Lektion 2"), m_german);
        const qint64 french = addCategory(db, QStringLiteral("Leçon 1"), m_french);
        m_house = addWord(db, m_lesson1, QStringLiteral("house"), QStringLiteral("das"), QStringLiteral("Haus"));
        m_tree = addWord(db, m_lesson1, QStringLiteral("tree"), QStringLiteral("der"), QStringLiteral("Baum"));
        m_chat = addWord(db, french, QStringLiteral("cat"), QStringLiteral("le"), QStringLiteral("chat"));
        // Four answers in all, three of them in lesson 1. hostileFile() deletes that lesson's
        // words and counts four again after the undo.
        answer(db, m_house, QStringLiteral("2026-12-01T10:00:00Z"), 0);
        answer(db, m_house, QStringLiteral("2026-12-03T10:00:00Z"), 3);
        answer(db, m_tree, QStringLiteral("2026-12-02T10:00:00Z"), 0);
        answer(db, m_chat, QStringLiteral("2026-12-02T11:00:00Z"), 1);
    }

    // Runs the change in a recording of its own and returns its step. The result is null unless
    // exactly one step came out, so callers check it before use.
    std::unique_ptr<EditStep> record(const Change &change, QString *text = nullptr)
    {
        // Declared outside the block, because the recording's sink writes into it.
        Steps steps;
        {
            // The block ends the recording before the steps are counted below.
            EditRecording recording(m_db.get(), steps.sink());
            change(*m_db);
        }
        if (steps.steps.size() != 1)
            return nullptr;
        if (text)
            *text = steps.texts.front();
        return std::move(steps.steps.front());
    }

private slots:
    void init()
    {
        m_env.emplace();
        m_path = m_env->makeDatabase();
        m_db = Database::open(m_path);
        fill();
    }
    void cleanup()
    {
        // The connection is closed before the environment that made its file goes away.
        m_db.reset();
        m_env.reset();
    }

    // Undo gives back the file as it was, IDs, answers and due days
    // included; redo the file as the change left it; and again.
    void undoAndRedoRestoreExactly_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("text");
        // The change captures this and not the ID: m_house gets its value in init(), after this
        // row has been built.
        QTest::addRow("a cell typed") << Change([this](Database &db) {
            db.Execute(QStringLiteral("UPDATE Words SET WordForeign = 'Häuschen' WHERE ID = ?"), 0, {qlonglong(m_house)});
        }) << "Edit Word 'house'";
        QTest::addRow("a word added") << Change([this](Database &db) {
            addWord(db, m_lesson2, QStringLiteral("dog"), QVariant(), QStringLiteral("Hund"));
        }) << "New Word 'dog'";
        // Two statements in one recording make one step, and its text counts the words. Their
        // three answers must come back with them.
        QTest::addRow("words deleted with their answers") << Change([this](Database &db) {
            db.Execute(QStringLiteral("DELETE FROM Words WHERE ID = ?"), 0, {qlonglong(m_house)});
            db.Execute(QStringLiteral("DELETE FROM Words WHERE ID = ?"), 0, {qlonglong(m_tree)});
        }) << "Delete 2 Words";
        // Rows go from three tables, children first. Once lesson 3 is gone no category names
        // language 2, so the last statement removes French and leaves German. The text names the
        // category alone.
        QTest::addRow("a lesson deleted, its language with it") << Change([](Database &db) {
            db.Execute(QStringLiteral("DELETE FROM Words WHERE Category IN (SELECT ID FROM Categories WHERE Language = 2)"));
            db.Execute(QStringLiteral("DELETE FROM Categories WHERE Language = 2"));
            db.Execute(QStringLiteral("DELETE FROM Languages WHERE ID NOT IN (SELECT Language FROM Categories)"));
        }) << "Delete Category 'Leçon 1'";
        // The new language is part of the same step: undo has to point the lesson back to German
        // and remove Nederlands as well.
        QTest::addRow("a lesson moved to a new language") << Change([this](Database &db) {
            const qint64 dutch = addLanguage(db, QStringLiteral("Nederlands"));
            db.Execute(QStringLiteral("UPDATE Categories SET Language = ? WHERE ID = ?"), 0,
                       {qlonglong(dutch), qlonglong(m_lesson2)});
        }) << "Move Category 'Lektion 2'";
        QTest::addRow("a lesson renamed") << Change([this](Database &db) {
            db.Execute(QStringLiteral("UPDATE Categories SET Category = 'Lektion 3' WHERE ID = ?"), 0,
                       {qlonglong(m_lesson2)});
        }) << "Rename Category 'Lektion 2'";
        QTest::addRow("a language renamed") << Change([this](Database &db) {
            db.Execute(QStringLiteral("UPDATE Languages SET Language = 'German' WHERE ID = ?"), 0, {qlonglong(m_german)});
        }) << "Rename Language 'Deutsch'";
        // The recording gets no name here, so the text is made from the change itself. A command
        // that names its recording gives a text of its own.
        QTest::addRow("words pasted") << Change([this](Database &db) {
            pasteWords(db, m_lesson2, "dog\tHund\ncat\tdie\tKatze\n");
        }) << "Add 2 Words";
        // The test stores a blob as this word's WordEnglish, and the expected text names the word
        // by its WordForeign, 1099511627776, instead.
        QTest::addRow("odd values: their word deleted") << Change([this](Database &db) {
            db.Execute(QStringLiteral("DELETE FROM Words WHERE ID = ?"), 0, {qlonglong(m_tree)});
        }) << "Delete Word '1099511627776'";
        QTest::addRow("odd values: their word edited") << Change([this](Database &db) {
            db.Execute(QStringLiteral("UPDATE Words SET Article = 'der' WHERE ID = ?"), 0, {qlonglong(m_tree)});
        }) << "Edit Word '1099511627776'";
        QTest::addRow("words moved to another lesson") << Change([this](Database &db) {
            moveWords(db, {m_house, m_tree}, m_lesson2);
        }) << "Move 2 Words";
    }
    void undoAndRedoRestoreExactly()
    {
        QFETCH(Change, change);
        QFETCH(QString, text);
        // Chosen by the start of the row's name, so a new row that needs these values has to begin
        // the same way. They are stored before the first dump and outside the recording, which
        // makes them part of the state that undo gives back.
        if (QByteArray(QTest::currentDataTag()).startsWith("odd values")) {
            // What another tool may store: a blob, a real, a large number,
            // a text of other scripts with a NUL in it, a grade as text.
            m_db->Execute(QStringLiteral("UPDATE Words SET WordEnglish = x'00ff10', Article = 2.5, WordForeign = 1099511627776 "
                                         "WHERE ID = ?"), 0, {qlonglong(m_tree)});
            // The NUL is made by SQLite's char(0), since a NUL in the statement's own text would
            // end the statement there.
            m_db->Execute(QStringLiteral("UPDATE Answers SET AskedAt = 'あ\U0001F600' || char(0) || 'x', Grade = '0', "
                                         "Direction = 2.5, Hint = 1099511627776 WHERE Word = ?"), 0, {qlonglong(m_tree)});
        }
        const QString before = dump(*m_db);
        QString told;
        const auto step = record(change, &told);
        QVERIFY(step);
        QCOMPARE(told, text);
        const QString after = dump(*m_db);
        // Without a real difference the comparisons below would pass even if undo and redo did
        // nothing.
        QVERIFY(after != before);
        step->undo(*m_db);
        QCOMPARE(dump(*m_db), before);
        step->redo(*m_db);
        QCOMPARE(dump(*m_db), after);
        // The same step is used a third time: neither undo nor redo may use up what it recorded.
        step->undo(*m_db);
        QCOMPARE(dump(*m_db), before);
    }

    // A new word after an undone deletion never takes a restored ID, and a
    // redone addition gets its ID again.
    void idsAreNeverHandedOutTwice()
    {
        // The word chat has ID 3, so dog gets 4, which the undo then leaves free.
        const auto added = record([this](Database &db) { addWord(db, m_lesson2, "dog", QVariant(), "Hund"); });
        QVERIFY(added);
        added->undo(*m_db);
        const qint64 other = addWord(*m_db, m_lesson2, "cow", QVariant(), "Kuh");
        // cow must get 5 or more. Had it taken the free 4, the redo below would find dog's ID in
        // use.
        QVERIFY(other > m_chat + 1);
        added->redo(*m_db);
        QCOMPARE(m_db->OpenRecordset("SELECT ID FROM Words WHERE WordEnglish = 'dog'", 4)->Field("ID").toLongLong(),
                 m_chat + 1);
    }

    // What another program did between the change and its undo is never
    // lost: the undo says so and changes nothing.
    void anotherProgramsChangeStopsTheUndo_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("meanwhile"); // run by another connection
        // The other program's statement is plain text without bound values, so it finds its row by
        // content rather than by ID.
        QTest::addRow("the edited word edited again")
            << Change([this](Database &db) {
                   db.Execute("UPDATE Words SET WordForeign = 'Hütte' WHERE ID = ?", 0, {qlonglong(m_house)});
               })
            << "UPDATE Words SET WordForeign = 'Villa' WHERE WordEnglish = 'house'";
        QTest::addRow("the edited word deleted")
            << Change([this](Database &db) {
                   db.Execute("UPDATE Words SET WordForeign = 'Hütte' WHERE ID = ?", 0, {qlonglong(m_house)});
               })
            << "DELETE FROM Words WHERE WordEnglish = 'house'";
        // Undoing the addition would delete dog, and with it an answer the step knows nothing of.
        // The next two rows are the same case one and two levels up: a word in the lesson, a
        // lesson in the language.
        QTest::addRow("an answer for the added word")
            << Change([this](Database &db) { addWord(db, m_lesson2, "dog", QVariant(), "Hund"); })
            << "INSERT INTO Answers (Word, AskedAt, Grade) SELECT ID, '2026-12-05', 0 FROM Words WHERE WordEnglish = 'dog'";
        QTest::addRow("a word in the new lesson")
            << Change([this](Database &db) { addCategory(db, "Lektion 9", m_german); })
            << "INSERT INTO Words (Category, WordEnglish) SELECT ID, 'bird' FROM Categories WHERE Category = 'Lektion 9'";
        QTest::addRow("a lesson in the new language")
            << Change([](Database &db) { addLanguage(db, "Suomi"); })
            << "INSERT INTO Categories (Category, Language) SELECT 'Oppitunti', ID FROM Languages WHERE Language = 'Suomi'";
        // Undo would put house back under ID 1, where the intruder now sits.
        QTest::addRow("the deleted word's ID taken")
            << Change([this](Database &db) { db.Execute("DELETE FROM Words WHERE ID = ?", 0, {qlonglong(m_house)}); })
            << "INSERT INTO Words (ID, Category, WordEnglish) VALUES (1, 1, 'intruder')";
    }
    void anotherProgramsChangeStopsTheUndo()
    {
        QFETCH(Change, change);
        QFETCH(QString, meanwhile);
        const auto step = record(change);
        QVERIFY(step);
        {
            // The second connection is closed again before the undo, so the undo meets changed
            // rows and not a lock.
            auto other = Database::open(m_path);
            other->Execute(meanwhile);
        }
        // Taken after the other program's change: this is the state the refused undo must leave.
        const QString theirs = dump(*m_db);
        bool conflict = false;
        try {
            // Only EditConflict is caught. Another kind of failure would leave the test function
            // and fail it.
            step->undo(*m_db);
        } catch (const EditConflict &failure) {
            conflict = true;
            QVERIFY2(!failure.message().contains(QLatin1Char('\n')), qPrintable(failure.message()));
            QVERIFY(failure.message().contains(QLatin1String("Another program")));
        }
        QVERIFY(conflict);
        QCOMPARE(dump(*m_db), theirs);
        // A transaction left open by the refused undo would keep hold of the file and get in the
        // way of the next change.
        QVERIFY(!m_db->inTransaction());
    }

    // A column another tool adds to Words after the program has recorded
    // changes is part of the next change: its undo gives the column's value
    // back too.  Added while a change is being recorded, it leaves that
    // change without an undo rather than with half of one.
    void columnAnotherToolAdds_data()
    {
        QTest::addColumn<bool>("duringTheChange");
        QTest::addRow("between two changes") << false;
        QTest::addRow("during a change") << true;
    }
    void columnAnotherToolAdds()
    {
        QFETCH(bool, duringTheChange);
        // A first recording, made while Words has no Note column, so that the second one shows
        // whether the column list is looked up again. It is undone at once to start from the rows
        // of fill().
        const auto first = record([this](Database &db) {
            db.Execute("UPDATE Words SET WordForeign = 'Hütte' WHERE ID = ?", 0, {qlonglong(m_house)});
        });
        QVERIFY(first);
        first->undo(*m_db);
        // The column starts as NULL; giving each word 'old' means that the undo has a value to
        // bring back.
        const QString addColumn = QStringLiteral("ALTER TABLE Words ADD COLUMN Note; UPDATE Words SET Note = 'old';");
        if (!duringTheChange)
            anotherTool::run(m_path, addColumn);
        const QString before = dump(*m_db);
        const auto step = record([&](Database &db) {
            if (duringTheChange)
                anotherTool::run(m_path, addColumn);
            // One statement changes the new column and an old one, so an undo that knew only the
            // old columns would restore Haus and leave 'new' behind.
            db.Execute("UPDATE Words SET Note = 'new', WordForeign = 'Villa' WHERE ID = ?", 0, {qlonglong(m_house)});
        });
        if (duringTheChange) {
            // No step was handed over, so there is nothing to undo and the rest does not apply.
            QVERIFY(!step);
            return;
        }
        QVERIFY(step);
        step->undo(*m_db);
        QCOMPARE(dump(*m_db), before);
        step->redo(*m_db);
        QCOMPARE(anotherTool::countOf(*m_db, QStringLiteral("SELECT count(*) FROM Words WHERE Note = 'new'")), 1);
    }

    // The file behind the step gone, replaced or held by another program:
    // nothing changes, and a lock that is let go lets the undo through.
    void hostileFile_data()
    {
        QTest::addColumn<QString>("fault");
        // Whether the failure must be an EditConflict (true) or another Failure (false). A lock
        // passes, so the step is worth trying again.
        QTest::addColumn<bool>("conflict");
        QTest::addRow("deleted") << "deleted" << true;
        QTest::addRow("replaced by another file") << "replaced" << true;
        QTest::addRow("locked by another program") << "locked" << false;
    }
    void hostileFile()
    {
        QFETCH(QString, fault);
        QFETCH(bool, conflict);
        const auto step = record([this](Database &db) {
            db.Execute("DELETE FROM Words WHERE Category = ?", 0, {qlonglong(m_lesson1)});
        });
        QVERIFY(step);
        const QString after = dump(*m_db);
        std::unique_ptr<Database> holder;
        if (fault == QLatin1String("deleted")) {
            // On Unix an open file outlives its name, so m_db can still read the rows for the dump
            // at the end.
            QVERIFY(QFile::remove(m_path));
        } else if (fault == QLatin1String("replaced")) {
            // The copy has the same contents under the same path but is another file, so comparing
            // rows alone could not tell the two apart. The old file is removed first because
            // QFile::rename() does not overwrite.
            const QString copy = m_env->path("copy.mdb");
            QVERIFY(QFile::copy(m_path, copy));
            QVERIFY(QFile::remove(m_path));
            QVERIFY(QFile::rename(copy, m_path));
        } else {
            holder = Database::open(m_path);
            // BEGIN IMMEDIATE takes the write lock at once, without a change of the holder's own.
            holder->Execute("BEGIN IMMEDIATE");
        }
        QString message;
        bool wasConflict = false;
        try {
            step->undo(*m_db);
        } catch (const EditConflict &failure) {
            // The handler for the conflict stands first, because the first one that matches takes
            // the exception and only this one sets the flag.
            wasConflict = true;
            message = failure.message();
        } catch (const Failure &failure) {
            message = failure.message();
        }
        // The message doubles as the sign of failure: it stays empty when undo() returns normally.
        QVERIFY2(!message.isEmpty(), "the undo went through");
        QCOMPARE(wasConflict, conflict);
        QVERIFY(!message.contains(QLatin1Char('\n')));
        QCOMPARE(dump(*m_db), after);
        if (holder) {
            QVERIFY(message.contains(QLatin1String("locked")));
            holder->Execute("ROLLBACK");
            // The same step, refused a moment ago, must work once the lock is gone: a failed undo
            // may not change the step.
            step->undo(*m_db);
            // One answer, chat's, was never deleted; three come back, which makes four.
            QCOMPARE(m_db->OpenRecordset("SELECT count(*) AS n FROM Answers", 4)->Field("n").toInt(), 4);
        }
    }

    // A full disk while a redo writes: it fails, the file stays as it was,
    // and once there is room again the redo goes through.
    void fullDiskDuringRedo()
    {
        SmallDisk disk(m_env->path("disk"), 4 * 1024 * 1024);
        if (!disk.mounted())
            QSKIP("mounting a tmpfs needs root");
        // The connection is closed before the file is copied, and a new one is opened on the small
        // disk.
        m_db.reset();
        const QString small = m_env->path("disk/vkVocabulary.mdb");
        QVERIFY(QFile::copy(m_path, small));
        m_db = Database::open(small);
        // A hundred words with two such texts each come to about 400,000 characters. They fit on
        // the 4 MiB disk at first, but not once it has been filled.
        const QString big(2000, QLatin1Char('x'));
        const auto step = record([&](Database &db) {
            for (int i = 0; i < 100; ++i)
                addWord(db, 1, big + QString::number(i), QVariant(), big);
        });
        QVERIFY(step);
        step->undo(*m_db);
        const QString undone = dump(*m_db);
        // Filled after the undo, so that only the redo runs out of room.
        QVERIFY(disk.fill());
        bool failed = false;
        try {
            step->redo(*m_db);
        } catch (const Failure &) {
            failed = true;
        }
        QVERIFY(failed);
        QVERIFY(!m_db->inTransaction());
        // Room is made before the dump, which refreshes WordMemory before it reads.
        disk.empty();
        QCOMPARE(dump(*m_db), undone);
        step->redo(*m_db);
        // The three words of fill() and the hundred that the redo brought back.
        QCOMPARE(m_db->OpenRecordset("SELECT count(*) AS n FROM Words", 4)->Field("n").toInt(), 103);
    }

    // A change inside another is part of it; what was rolled back is no step.
    void nestedAndRolledBackChanges()
    {
        Steps steps;
        {
            EditRecording outer(m_db.get(), steps.sink(), "Outer");
            addWord(*m_db, m_lesson2, "dog", QVariant(), "Hund");
            {
                // The inner recording has a sink too, but hands nothing over while the outer one
                // is open: its name is dropped and its word joins the outer step.
                EditRecording inner(m_db.get(), steps.sink(), "Inner");
                addWord(*m_db, m_lesson2, "cow", QVariant(), "Kuh");
            }
        }
        QCOMPARE(steps.texts, std::vector<QString>{"Outer"});
        // Both dog and cow are in the one step.
        QCOMPARE(steps.steps.front()->table("Words")->ids.size(), size_t(2));
        {
            EditRecording nothing(m_db.get(), steps.sink());
            // The transaction begins and ends inside the recording, so at its end the file is as
            // it was at its start.
            m_db->Execute("BEGIN");
            addWord(*m_db, m_lesson2, "pig", QVariant(), "Schwein");
            m_db->Execute("ROLLBACK");
        }
        QCOMPARE(steps.steps.size(), size_t(1));
    }

    // Ten thousand steps undone one after the other, newest first, give
    // back the file as it was.
    void tenThousandUndos()
    {
        // Each change and each undo is a commit: waiting for the disk at
        // each would be most of what this test costs, and proves nothing.
        m_db->Execute("PRAGMA synchronous = OFF");
        const QString before = dump(*m_db);
        Steps steps;
        for (int i = 0; i < 10000; ++i) {
            // A recording for each turn of the loop: it ends with the loop's body, which gives one
            // step per change.
            EditRecording recording(m_db.get(), steps.sink());
            m_db->Execute("UPDATE Words SET WordForeign = ? WHERE ID = ?", 0, {QString::number(i), qlonglong(m_house)});
        }
        QCOMPARE(steps.steps.size(), size_t(10000));
        // Newest first is the only order that works. The last step left '9999' and finds it, then
        // gives back '9998', and so on down to Haus; the first step, tried first, would look for
        // '0' and find '9999'.
        for (auto step = steps.steps.rbegin(); step != steps.steps.rend(); ++step)
            (*step)->undo(*m_db);
        QCOMPARE(dump(*m_db), before);
    }

    // Moving words keeps their IDs, so their answers and due days go with
    // them; a lesson another program deleted moves nothing.
    void movedWordsKeepTheirAnswers()
    {
        // Only the WordMemory lines are compared, as the Words lines change with the lesson.
        const QString memory = dump(*m_db).section(QStringLiteral("\nWordMemory"), 1);
        // 9999 is no word's ID: it is passed over and not counted, so three IDs give 2.
        QCOMPARE(moveWords(*m_db, {m_house, m_tree, 9999}, m_lesson2), qsizetype(2));
        QCOMPARE(m_db->OpenRecordset("SELECT count(*) AS n FROM Words WHERE Category = 2", 4)->Field("n").toInt(), 2);
        QCOMPARE(dump(*m_db).section(QStringLiteral("\nWordMemory"), 1), memory);
        // No lesson has the ID 4242. The move fails as a whole, and house stays in lesson 2, where
        // the first move put it.
        QVERIFY(failureOf([this] { moveWords(*m_db, {m_house}, 4242); }).contains(QLatin1String("lesson is gone")));
        QCOMPARE(m_db->OpenRecordset("SELECT Category FROM Words WHERE ID = 1", 4)->Field("Category").toLongLong(),
                 m_lesson2);
    }

    // What a pasted line becomes.
    void pastedLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("stored"); // English|article|foreign
        QTest::addRow("two parts") << "dog\tHund" << QStringList{"dog|NULL|Hund"};
        QTest::addRow("three parts") << "cat\tdie\tKatze" << QStringList{"cat|die|Katze"};
        QTest::addRow("an empty article is none") << "cat\t\tKatze" << QStringList{"cat|NULL|Katze"};
        QTest::addRow("one part") << "bird" << QStringList{"bird|NULL|NULL"};
        // Four line ends but two words: the empty line and the one of two blanks give none, and no
        // carriage return stays on Hund or Kuh.
        QTest::addRow("Windows lines, blank lines")
            << "dog\tHund\r\n\r\n  \ncow\tKuh\r\n" << QStringList{"dog|NULL|Hund", "cow|NULL|Kuh"};
        QTest::addRow("quotes and percent stay") << "it's\t100 %\t\"x\"" << QStringList{"it's|100 %|\"x\""};
    }
    void pastedLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, stored);
        const QVector<qint64> ids = pasteWords(*m_db, m_lesson2, text);
        // One ID comes back for each word stored, not for each line pasted.
        QCOMPARE(ids.size(), stored.size());
        QStringList rows;
        // Lesson 2 starts empty, so these are the pasted words alone, and the order of their IDs
        // is the order of the lines.
        m_db->ReadRows("SELECT WordEnglish, Article, WordForeign FROM Words WHERE Category = ? ORDER BY ID",
                       {qlonglong(m_lesson2)}, [&](const RowReader &row) {
                           QStringList fields;
                           // NULL is written out, so that a value that is absent differs from an
                           // empty text.
                           for (int i = 0; i < 3; ++i)
                               fields << (row.isNull(i) ? QStringLiteral("NULL") : row.text(i));
                           rows << fields.join(QLatin1Char('|'));
                       });
        QCOMPARE(rows, stored);
    }

private:
    // Returns the failure's message, or an empty text when the statement went through, so a check
    // with contains() also fails if nothing was thrown.
    static QString failureOf(const std::function<void()> &statement)
    {
        try {
            statement();
        } catch (const Failure &failure) {
            return failure.message();
        }
        return QString();
    }
};

VELKO_TEST_GUILESS_MAIN(tst_EditStep)
#include "tst_editstep.moc"
