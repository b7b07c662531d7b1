// Anki packages in: the three package versions from producers that are not
// ours (fixtures/anki/), notes to words with their reviews, the re-import by
// GUID, and the hostile packages, each refused with its own message or read
// for what it is, with no file left behind.
#include "AnkiMaker.h"
#include "Fixtures.h"
#include "common/TestEnvironment.h"
#include "db/AnswersTable.h"
#include "db/Database.h"
#include "db/Transaction.h"
#include "interop/AnkiCollection.h"
#include "interop/AnkiImport.h"
#include "interop/AnkiPackage.h"
#include "interop/CommandLine.h"
#include "interop/Importer.h"
#include "interop/SqliteAccess.h"
#include "progress/AnswerLog.h"
#include "progress/Fsrs.h"
#include "progress/WordMemory.h"
#include "common/TestMain.h"

#include <QtTest>
#include <unistd.h>

// A row's value where it is used, without a variable of its own.
#define FETCHED(Type, name) (*static_cast<Type *>(QTest::qData(#name, ::qMetaTypeId<Type>())))

namespace {

// The name is appended as given, so it needs its suffix: "current.apkg" becomes
// fixtures/anki/current.apkg under the tests' source folder.
QString anki(const QString &name)
{
    return fixture(QStringLiteral("anki/") + name);
}

// Files of ours in the temporary folder: the import leaves none.
QStringList leftovers()
{
    // The process ID in the pattern keeps out folders of other test programs running at the same
    // time. A folder made under this name by a test itself, as leftoversRemoved() does, matches
    // too, so such a test has to delete it again.
    return QDir(QDir::tempPath())
        .entryList({QStringLiteral("velko-anki-%1-*").arg(QCoreApplication::applicationPid())}, QDir::Dirs | QDir::Hidden);
}

// Imports `path` as the window does, English from column `englishColumn`, into German.
ImportResult importPackage(Database &db, const QString &path, int englishColumn = 0, bool skipDuplicates = false)
{
    // Reading and storing are separate steps: the table read here supplies the default choices,
    // and forEachWord() below turns it into words for the note writer.
    const ImportTable table = readImportFile(path);
    ImportChoices choices = defaultChoices(table);
    choices.englishColumn = englishColumn;
    // Works for the two-field notes of these tests: column 0 as English leaves 1 as the foreign
    // one, and column 1 leaves 0.
    choices.foreignColumn = 1 - englishColumn;
    choices.language = QStringLiteral("German");
    choices.skipDuplicates = skipDuplicates;
    WordWriter writer(db, skipDuplicates);
    // Words go through this writer and not straight to `writer`: it adds what a package has beyond
    // a word list, the reviews and the GUIDs, and it has the notices about them.
    AnkiNoteWriter notes(writer, table, choices);
    QVector<SkippedRow> skipped;
    forEachWord(
        table, choices, ArticleSplitter(), [&](ImportWord &word) { notes.add(word); },
        [&](SkippedRow &row) { skipped << row; });
    // The order matters here: the notices are taken from the note writer, which is then closed,
    // and only then does finish() make the import lasting. Without finish() no word stays in the
    // database, as intoSummaryUnfinished() checks.
    const QStringList notices = notes.notices();
    notes.close();
    ImportResult result = writer.finish(skipped);
    result.notices = notices;
    return result;
}

// Gives one string per row with the cells joined by '|', so a whole result compares against a
// plain list: two columns 1 and 4500 become "1|4500". No rows give an empty list, which differs
// from a COUNT that returns the single row "0".
QStringList rows(Database &db, const QString &sql)
{
    QStringList out;
    db.ReadRows(sql, [&](const RowReader &row) {
        QStringList cells;
        // The width is taken from the row itself, so the same helper serves SELECT * on tables
        // whose columns the test does not name.
        for (int c = 0; c < int(row.columnNames().size()); ++c)
            cells << row.text(c);
        out << cells.join(QLatin1Char('|'));
    });
    return out;
}

// Milliseconds in a day, 24 * 60 * 60 * 1000, as the review times made here are milliseconds since
// the epoch.
constexpr qint64 day = 86400000;
constexpr qint64 start = 1767603600000; // 2026-01-05 09:00 UTC

} // namespace

// Each slot ending in _data supplies the rows for the slot named before that ending, which Qt Test
// then runs once per row. Tests that store something make a TestEnvironment and a database of
// their own, so none depends on words left by another.
class tst_AnkiPackage : public QObject
{
    Q_OBJECT
private slots:
    // The expected values are flattened to strings and counts so that versions() can compare a
    // whole package in a few steps. A note whose deck comes back empty starts with a bare colon,
    // as ": horse" does; on import such a note gets a category named after the file.
    void versions_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QStringList>("notes"); // "deck: first | second"
        QTest::addColumn<int>("reviews");
        QTest::addColumn<QString>("skipped"); // cloze, other types by name, without cards
        QTest::addColumn<int>("sounds");
        QTest::addColumn<int>("images");
        QTest::addRow("anki2 (anki-apkg-export)")
            << "npm-anki2.apkg" << 1 << "collection.anki2"
            << QStringList{"Spanisch / Tiere: the dog | el perro", "Spanisch / Tiere: cat; kitty | el gato",
                           "Spanisch / Tiere: bird | el pájaro", ": horse | el caballo"}
            << 5 << "0 {} 1" << 1 << 1;
        // The expected notes and counts equal those of the row above, while version and collection
        // differ: the collection.anki21 has to win over the collection.anki2 that lies beside it.
        QTest::addRow("anki21 beside the dummy anki2")
            << "npm-anki21.apkg" << 2 << "collection.anki21"
            << QStringList{"Spanisch / Tiere: the dog | el perro", "Spanisch / Tiere: cat; kitty | el gato",
                           "Spanisch / Tiere: bird | el pájaro", ": horse | el caballo"}
            << 5 << "0 {} 1" << 1 << 1;
        // The dog is listed twice, under two decks, because reading keeps both notes. Merging them
        // by GUID is the import's work: reimport() gets three words from these four notes.
        QTest::addRow("anki21b, zstd, meta version 3")
            << "current.apkg" << 3 << "collection.anki21b"
            << QStringList{"Deutsch / Kapitel 1: the dog | der Hund", "Deutsch / Kapitel 2: cat; kitty | die Katze",
                           ": the house | das Haus", "Deutsch / Kapitel 2: the dog | der Hund"}
            << 6 << "1 {Image Occlusion: 1, Vocab (custom): 1} 1" << 1 << 0;
        // A collection without notes is read without a failure and gives empty lists. The refusal
        // comes later, in the command line, which ends with code 1 for this same file.
        QTest::addRow("colpkg of no notes") << "empty.colpkg" << 3 << "collection.anki21b" << QStringList{} << 0
                                            << "0 {} 0" << 0 << 0;
    }
    void versions()
    {
        QFETCH(QString, file);
        // Read with the default limits; hostile() passes smaller ones.
        const AnkiPackage package = readAnkiPackage(anki(file));
        QCOMPARE(package.version, FETCHED(int, version));
        QCOMPARE(package.collection, FETCHED(QString, collection));
        QStringList notes;
        // One string holds deck and both fields, so the single comparison below also covers the
        // number of notes and their order. Indexing fields 0 and 1 requires that each note read
        // here has at least two.
        for (const AnkiNote &note : package.notes)
            notes << QStringLiteral("%1: %2 | %3").arg(note.deck, note.fields[0], note.fields[1]);
        QCOMPARE(notes, FETCHED(QStringList, notes));
        QCOMPARE(int(package.reviews.size()), FETCHED(int, reviews));
        QStringList others;
        for (auto it = package.otherTypes.cbegin(); it != package.otherTypes.cend(); ++it)
            others << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
        // Builds the same shape as the expected text: one cloze note, two other types and one note
        // without cards give "1 {Image Occlusion: 1, Vocab (custom): 1} 1", and nothing skipped
        // gives "0 {} 0".
        QCOMPARE(QStringLiteral("%1 {%2} %3").arg(package.clozeNotes).arg(others.join(QLatin1String(", "))).arg(package.notesWithoutCards),
                 FETCHED(QString, skipped));
        QCOMPARE(package.soundFiles, FETCHED(int, sounds));
        QCOMPARE(package.images, FETCHED(int, images));
        QVERIFY(leftovers().isEmpty());
    }

    // Columns are the field's HTML, the plain text it must become, and how many sound and image
    // references were met on the way.
    void fieldText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("sounds");
        QTest::addColumn<int>("images");
        QTest::addRow("plain") << "der Hund" << "der Hund" << 0 << 0;
        QTest::addRow("tags dropped") << "<b>der</b> <i>Hund</i>" << "der Hund" << 0 << 0;
        // A line break and a block both start a new line, and the lines are joined with "; ": the
        // three pieces dog, hound and cur become "dog; hound; cur".
        QTest::addRow("br and div lines are alternatives") << "dog<br>hound<div>cur</div>" << "dog; hound; cur" << 0 << 0;
        // The block and the three breaks leave lines with nothing in them. These must not turn
        // into empty alternatives, so the result has no stray "; ".
        QTest::addRow("empty lines go") << "<div><br></div>dog<br/><br />" << "dog" << 0 << 0;
        // Covers named, decimal and hexadecimal references: &#228; is ä and &#x263A; is ☺. The <
        // that comes from &lt; is text and must not be taken for the start of a tag, or the "3"
        // and what follows would be lost.
        QTest::addRow("entities") << "Tom &amp; Jerry&nbsp;&lt;3 &eacute;t&eacute; &#228; &#x263A;" << "Tom & Jerry <3 été ä ☺"
                                  << 0 << 0;
        QTest::addRow("unknown entity kept") << "a &bogus; b" << "a &bogus; b" << 0 << 0;
        // A space after the < means that no tag begins there, so the rest of the text is kept.
        QTest::addRow("a lone < kept") << "1 < 2" << "1 < 2" << 0 << 0;
        // References leave no trace in the text but are counted, two sounds and one image, so that
        // the import can report the files it did not take over.
        QTest::addRow("sound and image left out") << "Haus [sound:haus.mp3]<img src=\"h.png\">[sound:b.ogg]" << "Haus" << 2
                                                  << 1;
        // Here the content goes along with the tags, unlike <b> or <i>, whose content stays.
        QTest::addRow("style and script dropped whole") << "<style>.x{}</style>dog<script>alert(1)</script>" << "dog" << 0
                                                        << 0;
        // With no closing > the rest of the field belongs to the tag and is dropped, and the space
        // before it is trimmed as well.
        QTest::addRow("an unclosed tag ends the text") << "dog <span class=" << "dog" << 0 << 0;
    }
    void fieldText()
    {
        // Both counts come back through the pointers, so they start at 0 to make the expected
        // numbers those of this one field.
        int sounds = 0, images = 0;
        QCOMPARE(ankiFieldText(FETCHED(QString, html), &sounds, &images), FETCHED(QString, text));
        QCOMPARE(sounds, FETCHED(int, sounds));
        QCOMPARE(images, FETCHED(int, images));
    }

    // The bytes are in protocol buffer wire format. An empty meta gives 0, and one that cannot be
    // parsed gives -1, so the two cases stay distinguishable.
    void metaVersion_data()
    {
        QTest::addColumn<QByteArray>("meta");
        QTest::addColumn<int>("version");
        // 0x08 opens field 1 as a varint and the next byte is its value, here 3. The explicit
        // length makes the array exactly these two bytes.
        QTest::addRow("version 3") << QByteArray("\x08\x03", 2) << 3;
        // 0x12 opens field 2 with a length, 2, followed by "hi"; the parser has to step over these
        // four bytes to reach field 1 with the value 2. The length 6 counts them all.
        QTest::addRow("other fields before") << QByteArray("\x12\x02hi\x08\x02", 6) << 2;
        QTest::addRow("empty") << QByteArray() << 0;
        // The length byte promises 127 bytes and none follow, so the parser must compare the
        // length with what is left before it skips.
        QTest::addRow("a length past the end") << QByteArray("\x12\x7f", 2) << -1;
        // Each 0xff has its top bit set, which says that another byte follows. A varint has at
        // most ten bytes, so twenty of these can never form one.
        QTest::addRow("a varint that never ends") << QByteArray(20, '\xff') << -1;
        // 0x0f is 1 * 8 + 7: field 1 with wire type 7, which the format does not define, so there
        // is no way to tell how far to skip.
        QTest::addRow("a wire type that does not exist") << QByteArray("\x0f", 1) << -1;
    }
    void metaVersion() { QCOMPARE(ankiMetaVersion(FETCHED(QByteArray, meta)), FETCHED(int, version)); }

    // Notes to words with their reviews, in the card's direction, and the
    // same deck again: by GUID, nothing twice.
    void reimport()
    {
        TestEnvironment env;
        auto db = Database::open(env.makeDatabase());
        // The first import into an empty database is the base for the later steps, which all work
        // on the same file: the IDs 1 to 3 checked below stay in use until the dog is deleted.
        ImportResult result = importPackage(*db, anki(QStringLiteral("current.apkg")));
        QCOMPARE(result.summary(), QStringLiteral("3 words imported into 3 categories; 6 reviews imported; 1 cloze note, 1 "
                                                  "note of type 'Image Occlusion', 1 note of type 'Vocab (custom)' and 1 note "
                                                  "without cards skipped; 1 note repeated an earlier note's GUID and went to "
                                                  "its word; 1 sound file not imported."));
        // Ordered by ID, the words show the order in which they were stored. The dog stays in the
        // first deck it came from, and the house, which has no deck, falls into "current", the
        // file's name without its suffix.
        QCOMPARE(rows(*db, "SELECT Categories.Category, WordEnglish, WordForeign FROM Words JOIN Categories ON "
                           "Categories.ID = Words.Category ORDER BY Words.ID"),
                 (QStringList{"Deutsch / Kapitel 1|the dog|der Hund", "Deutsch / Kapitel 2|cat; kitty|die Katze",
                              "current|the house|das Haus"}));
        // The dog's front card asks English (0), its reverse the German (1);
        // Again is wrong (3), Hard correct after a hint, the reschedule left out.
        const QStringList dog{"2026-01-05T09:00:00.000Z|0|0|0", "2026-01-06T09:00:00.000Z|1|3|0",
                              "2026-01-06T09:10:00.000Z|1|0|1", "2026-01-07T09:00:00.000Z|0|0|0",
                              "2026-01-09T09:00:00.000Z|1|0|0", "2026-01-12T09:00:00.000Z|0|0|0"};
        // Word 1 is the dog, the first note stored. AskedAt is text of fixed width in UTC, so
        // sorting it as text sorts it by time.
        const QString dogAnswers = "SELECT AskedAt, Direction, Grade, Hint FROM Answers WHERE Word = 1 ORDER BY AskedAt";
        QCOMPARE(rows(*db, dogAnswers), dog);
        // This table ties a GUID to its word, which is how a later import recognises a note even
        // when its text has changed. The repeated g-hund has one row here, not two.
        QCOMPARE(rows(*db, "SELECT Guid, Word FROM AnkiNotes ORDER BY Word"),
                 (QStringList{"g-hund|1", "g-katze|2", "g-haus|3"}));

        // The same file a second time: the GUIDs are known and the reviews are there, so the
        // counts stay at 3 words and 6 answers.
        result = importPackage(*db, anki(QStringLiteral("current.apkg")));
        QCOMPARE(result.stored, 0);
        QVERIFY2(result.notices.contains("0 reviews imported"), qPrintable(result.notices.join('\n')));
        QCOMPARE(rows(*db, "SELECT COUNT(*) FROM Words"), QStringList{"3"});
        QCOMPARE(rows(*db, "SELECT COUNT(*) FROM Answers"), QStringList{"6"});

        // A newer version: the changed text, the new note and the new reviews only.
        result = importPackage(*db, anki(QStringLiteral("current-newer.apkg")));
        // `stored` counts new words only, here the bird. The dog's changed text is an update and
        // shows up in the notices instead.
        QCOMPARE(result.stored, 1);
        QVERIFY(result.notices.contains("1 word updated"));
        QVERIFY(result.notices.contains("3 reviews imported")); // the dog's, the bird's two

        QCOMPARE(rows(*db, "SELECT WordForeign FROM Words WHERE ID = 1"), QStringList{"der Hund; der Rüde"});
        // 6 answers from the first import and 3 new ones; the reviews that both packages hold are
        // not added again.
        QCOMPARE(rows(*db, "SELECT COUNT(*) FROM Answers"), QStringList{"9"});

        // The older one again leaves the newer text.
        result = importPackage(*db, anki(QStringLiteral("current.apkg")));
        // The note's modification time decides, not the order of the imports: the older text must
        // not replace the newer one.
        QCOMPARE(result.stored, 0);
        QCOMPARE(rows(*db, "SELECT WordForeign FROM Words WHERE ID = 1"), QStringList{"der Hund; der Rüde"});

        // A word deleted since is made again, with its reviews.
        db->Execute("DELETE FROM Words WHERE ID = 1");
        result = importPackage(*db, anki(QStringLiteral("current.apkg")));
        QCOMPARE(result.stored, 1);
        // The word is looked up through its GUID, so the test does not rest on which ID the new
        // word gets. It has 6 answers and not 7, because the dog's latest review is in the newer
        // package and this import reads the older one.
        QCOMPARE(rows(*db, "SELECT COUNT(*) FROM Answers WHERE Word = (SELECT Word FROM AnkiNotes WHERE Guid = 'g-hund')"),
                 QStringList{"6"});
        QVERIFY(leftovers().isEmpty());
    }

    // Two packages of the same notes (one a copy under another version): the second adds nothing.
    void samePackagesTwice()
    {
        TestEnvironment env;
        auto db = Database::open(env.makeDatabase());
        // The two files hold the same four notes and five reviews under different package
        // versions, so a repeat must be recognised by what the collection holds, not by the file
        // or its layout.
        QCOMPARE(importPackage(*db, anki("npm-anki2.apkg")).stored, 4);
        const ImportResult again = importPackage(*db, anki("npm-anki21.apkg"));
        QCOMPARE(again.stored, 0);
        QVERIFY(again.notices.contains("5 reviews were there already"));
        QCOMPARE(rows(*db, "SELECT COUNT(*) FROM Answers"), QStringList{"5"});
    }

    // The learner says the second field is English: each card's direction turns.
    void directionFollowsTheChoice()
    {
        TestEnvironment env;
        auto db = Database::open(env.makeDatabase());
        // Column 1 as English makes column 0 the foreign side, so the texts of the first word swap
        // places.
        importPackage(*db, anki("current.apkg"), 1);
        QCOMPARE(rows(*db, "SELECT WordEnglish, WordForeign FROM Words WHERE ID = 1"), QStringList{"der Hund|the dog"});
        // The exact inverse of the directions reimport() finds for the same reviews: 0, 1, 1, 0,
        // 1, 0 there, 1, 0, 0, 1, 0, 1 here.
        QCOMPARE(rows(*db, "SELECT Direction FROM Answers WHERE Word = 1 ORDER BY AskedAt"),
                 (QStringList{"1", "0", "0", "1", "0", "1"}));
    }

    // Each review is a self-rated recall (the Flip mode), its rating kept,
    // Easy included; an Answers table without the two columns gains them,
    // one that has one of them gains the other.
    void ratingKept_data()
    {
        // A statement run before the import. The empty one leaves the Answers table as it is.
        QTest::addColumn<QString>("before");
        QTest::addRow("neither column") << QString();
        QTest::addRow("a Rating column already") << "ALTER TABLE Answers ADD COLUMN Rating INTEGER";
    }
    void ratingKept()
    {
        QFETCH(QString, before);
        TestEnvironment env;
        auto db = Database::open(env.makeDatabase());
        // The table has to exist before the import here, since the second row's ALTER TABLE needs
        // something to alter.
        AnswerSchema::ensure(*db);
        if (!before.isEmpty())
            db->Execute(before);
        importPackage(*db, anki("current.apkg"));
        // Joining with || gives NULL as soon as one side is NULL, so an answer that lacks its mode
        // or its rating fails the comparison. The last value, 4, is Easy: in reimport() that
        // answer has the same grade 0 and hint 0 as a Good, so the rating is what tells them
        // apart.
        QCOMPARE(rows(*db, "SELECT Mode || ' ' || Rating FROM Answers WHERE Word = 1 ORDER BY AskedAt"),
                 (QStringList{"2 3", "2 1", "2 2", "2 3", "2 3", "2 4"}));
    }

    // More reviews than go into Answers in one statement: every one arrives, in order.
    void manyReviews()
    {
        TestEnvironment env;
        // Card IDs are note * 10 + template, so the two notes own the cards 10 and 20 that the
        // reviews below refer to.
        QStringList sql = AnkiMaker::note(1, "many", "dog", "Hund") + AnkiMaker::note(2, "few", "cat", "Katze");
        // r runs from 0 to 9000: its 4500 odd values go to card 10 and its 4501 even ones to card
        // 20. The reviews lie a minute apart, as the time is also the row's primary key and must
        // not repeat, and the ratings cycle from 1 to 4.
        for (int r = 0; r < 9001; ++r)
            sql << AnkiMaker::review(start + r * 60000LL, r % 2 ? 10 : 20, 1 + r % 4);
        const QString path = env.path(QStringLiteral("many.apkg"));
        AnkiMaker::legacyPackage(path, sql);
        auto db = Database::open(env.makeDatabase());
        const ImportResult result = importPackage(*db, path);
        QVERIFY(result.notices.contains("9001 reviews imported"));
        QCOMPARE(rows(*db, "SELECT Word, COUNT(*) FROM Answers GROUP BY Word"), (QStringList{"1|4500", "2|4501"}));
        // Pairs each answer with the one of the next ID if both belong to the same word, and
        // counts the pairs whose time does not increase. A batch stored out of order within a word
        // would show up here.
        QCOMPARE(rows(*db, "SELECT COUNT(*) FROM Answers a JOIN Answers b ON b.ID = a.ID + 1 AND b.Word = a.Word "
                           "WHERE b.AskedAt <= a.AskedAt"),
                 QStringList{"0"});
    }

    // Into a file that keeps the memory summary: the import marks each word
    // it gave answers once, with the summary's triggers lifted for it, and
    // the file ends as the triggers would have left it, the triggers in
    // place.  The summary then equals one computed afresh from the answers.
    void intoSummary_data()
    {
        // `words` is smaller than the number of words imported: current.apkg gives three words but
        // reviews for the dog alone, hence 1, and the newer package adds reviews for the bird,
        // hence 2.
        QTest::addColumn<QString>("before");  // in both files, before the summary
        QTest::addColumn<QStringList>("packages");
        QTest::addColumn<QString>("summary"); // where it is kept
        QTest::addColumn<int>("words");       // answered, so in the summary
        QTest::addRow("first import") << QString() << QStringList{"current.apkg"} << "WordMemory" << 1;
        // The dog has a row, current, when its new review comes.
        QTest::addRow("newer reviews for a word with a summary")
            << QString() << QStringList{"current.apkg", "current-newer.apkg"} << "WordMemory" << 2;
        // The name WordMemory is taken by a table with other columns, so the summary has to go
        // into vkWordMemory and its triggers follow that name. This checks that the import also
        // handles the second set of names.
        QTest::addRow("the summary kept aside") << "CREATE TABLE WordMemory (Note TEXT)"
                                                << QStringList{"current.apkg", "current-newer.apkg"} << "vkWordMemory" << 2;
    }
    void intoSummary()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, packages);
        QFETCH(QString, summary);
        TestEnvironment env;
        auto db = Database::open(env.makeDatabase());
        // The second database is the yardstick: it gets the same packages, but its summary is
        // first made after the last of them, so no trigger or mark has a part in it.
        auto afresh = Database::open(env.makeDatabase(QStringLiteral("afresh.mdb")));
        const Fsrs::Parameters parameters = WordMemory::parametersFor(90);
        // A fixed day for both files, so the result does not depend on when the test runs.
        const qint64 today = WordMemory::dayOf(QDate(2027, 1, 1));
        // Run in both files and before any refresh, as the name the summary takes depends on which
        // tables are already there. Otherwise the two files would keep it under different names.
        if (!before.isEmpty()) {
            db->Execute(before);
            afresh->Execute(before);
        }
        // Makes the summary and its triggers while there are no answers yet, so the imports below
        // meet a file that already keeps one.
        WordMemory::refresh(*db, parameters, today);
        const QString triggers = QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name");
        const QStringList triggersBefore = rows(*db, triggers);
        for (const QString &package : packages) {
            importPackage(*db, anki(package));
            // Compares names and full SQL text after each package, so a trigger put back in
            // altered form fails as much as one that is missing.
            QCOMPARE(rows(*db, triggers), triggersBefore);
            // Refreshing between the packages gives the dog a current row. The next package's new
            // review then has to make that row out of date, or the refresh after it would keep the
            // old values.
            WordMemory::refresh(*db, parameters, today);
            importPackage(*afresh, anki(package));
        }
        WordMemory::refresh(*afresh, parameters, today);
        const QString read = QStringLiteral("SELECT * FROM %1 ORDER BY Word").arg(summary);
        // Two empty summaries would also be equal, so the number of rows is checked before the
        // contents.
        QCOMPARE(rows(*db, read).size(), FETCHED(int, words));
        QCOMPARE(rows(*db, read), rows(*afresh, read));
    }

    // The summary's per-answer trigger, as the summary makes it under either
    // set of names, is one the import lifts (written any other way, it would
    // run again for every answer), and only inside a transaction.
    void summaryTriggerLifted()
    {
        // Goes through the statements the summary is made with and keeps those that summaryMark()
        // recognises. Exactly two must remain, one per set of names; a change to the trigger's
        // wording that the recogniser does not follow empties this list.
        QStringList marks;
        for (const QString &statement : WordMemory::statements())
            if (const auto mark = AnswersTable::summaryMark(statement))
                marks << mark->trigger + ": " + mark->summary + ", " + mark->stale;
        QCOMPARE(marks, (QStringList{"WordMemoryAnswerAdded: WordMemory, WordMemoryStale",
                                     "vkWordMemoryAnswerAdded: vkWordMemory, vkWordMemoryStale"}));

        TestEnvironment env;
        auto db = Database::open(env.makeDatabase());
        WordMemory::refresh(*db, WordMemory::parametersFor(90), WordMemory::dayOf(QDate(2027, 1, 1)));
        const QString there = "SELECT COUNT(*) FROM sqlite_master WHERE name = 'WordMemoryAnswerAdded'";
        {
            // Without a transaction nothing is lifted and the trigger stays. The block ends this
            // object's life before the transaction below begins.
            AnswersTable::BulkAnswers outside(sqliteHandle(*db));
            QCOMPARE(outside.lifted(), QStringList{});
            QCOMPARE(rows(*db, there), QStringList{"1"});
        }
        Transaction transaction(*db, Transaction::Write);
        // Inside the transaction the trigger is gone from the schema until finish() makes it
        // again. Both states are read over the same connection, so they are visible without a
        // commit.
        AnswersTable::BulkAnswers bulk(sqliteHandle(*db));
        QCOMPARE(bulk.lifted(), QStringList{"WordMemoryAnswerAdded"});
        QCOMPARE(rows(*db, there), QStringList{"0"});
        bulk.finish();
        QCOMPARE(rows(*db, there), QStringList{"1"});
    }

    // An import that fails on the way leaves the summary's triggers as they
    // were; one whose writer of notes was never closed puts them back too.
    void intoSummaryUnfinished_data()
    {
        // `closed` says whether the note writer is closed by hand, `committed` whether the word
        // writer is finished. The last row combines an unclosed note writer with a commit, so a
        // trigger still missing at that point would be lost for good.
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("committed");
        QTest::addRow("closed, then rolled back") << true << false;
        QTest::addRow("neither closed nor committed") << false << false;
        QTest::addRow("committed without close") << false << true;
    }
    void intoSummaryUnfinished()
    {
        QFETCH(bool, closed);
        QFETCH(bool, committed);
        TestEnvironment env;
        auto db = Database::open(env.makeDatabase());
        WordMemory::refresh(*db, WordMemory::parametersFor(90), WordMemory::dayOf(QDate(2027, 1, 1)));
        const QString triggers = QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name");
        const QStringList triggersBefore = rows(*db, triggers);
        // Spells out the trigger word for word, so the comparison at the end cannot pass on a list
        // that lacked it from the start. The '|' is the separator rows() puts between name and
        // SQL.
        QVERIFY(triggersBefore.contains(
            QStringLiteral("WordMemoryAnswerAdded|CREATE TRIGGER WordMemoryAnswerAdded AFTER INSERT ON Answers BEGIN "
                           "DELETE FROM WordMemory WHERE Word = new.Word; INSERT OR IGNORE INTO WordMemoryStale (Word) "
                           "SELECT new.Word WHERE typeof(new.Word) = 'integer'; END")));
        {
            // The nested blocks set the order in which things end: the note writer is destroyed
            // first, then the word writer is finished or not, then it is destroyed too. If the
            // note writer lived on past finish(), the triggers would come back after the commit
            // instead of before it.
            const ImportTable table = readImportFile(anki(QStringLiteral("current.apkg")));
            ImportChoices choices = defaultChoices(table);
            choices.language = QStringLiteral("German");
            WordWriter writer(*db, false);
            {
                AnkiNoteWriter notes(writer, table, choices);
                forEachWord(
                    table, choices, ArticleSplitter(), [&](ImportWord &word) { notes.add(word); }, [](SkippedRow &) {});
                if (closed)
                    notes.close();
            }
            // Left out, the word writer goes away unfinished and its words are rolled back, which
            // is the 0 expected below; with it the 3 words stay.
            if (committed)
                writer.finish({});
        }
        QCOMPARE(rows(*db, triggers), triggersBefore);
        QCOMPARE(rows(*db, "SELECT COUNT(*) FROM Words"), QStringList{committed ? "3" : "0"});
        // Another tool's answer is marked as ever.
        db->Execute("DELETE FROM WordMemoryStale");
        // A plain insert from outside the import, for a word ID that no import gave. The mark for
        // 77 can therefore only come from the trigger, which shows that it works and is not merely
        // listed. The marks are cleared first so that none of the import's own is among them.
        db->Execute("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (77, '2026-01-05T09:00:00.000Z', 0, 0, 0)");
        QCOMPARE(rows(*db, "SELECT Word FROM WordMemoryStale"), QStringList{"77"});
    }

    // Only a trigger whose whole work is the summary's mark is lifted: any
    // other on Answers runs for each answer as before.
    void otherTriggersOnAnswers_data()
    {
        // The setup statements run once the summary exists, so they can drop or replace its
        // trigger. `check` is one query giving one cell.
        QTest::addColumn<QStringList>("setup"); // after the summary is made
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("expected");
        // The body of the summary's own trigger, with a space at the end so that a further
        // statement can be appended.
        const QString mark = "DELETE FROM WordMemory WHERE Word = new.Word; INSERT OR IGNORE INTO WordMemoryStale (Word) "
                             "SELECT new.Word WHERE typeof(new.Word) = 'integer'; ";
        // Six reviews arrive, so a trigger that runs for each answer leaves six rows in Seen. If
        // it were lifted along with the summary's, there would be none.
        QTest::addRow("another trigger beside the summary's")
            << QStringList{"CREATE TABLE Seen (Word INTEGER)",
                           "CREATE TRIGGER Counted AFTER INSERT ON Answers BEGIN INSERT INTO Seen (Word) VALUES (new.Word); END"}
            << "SELECT COUNT(*) FROM Seen" << "6";
        // The name and the beginning are those of the real trigger, but the extra statement has an
        // effect for each answer. Recognising it by name or by how it starts would lose the six
        // rows.
        QTest::addRow("the summary's mark and a statement more")
            << QStringList{"CREATE TABLE Seen (Word INTEGER)", "DROP TRIGGER WordMemoryAnswerAdded",
                           "CREATE TRIGGER WordMemoryAnswerAdded AFTER INSERT ON Answers BEGIN " + mark
                               + "INSERT INTO Seen (Word) VALUES (new.Word); END"}
            << "SELECT COUNT(*) FROM Seen" << "6";
        // Directions are 0 or 1, so the condition is never met and Seen stays empty. Lifting this
        // trigger and marking the word once would ignore the WHEN clause and leave one row.
        QTest::addRow("the mark on a condition never met")
            << QStringList{"CREATE TABLE Seen (Word INTEGER PRIMARY KEY)", "DROP TRIGGER WordMemoryAnswerAdded",
                           "CREATE TRIGGER WordMemoryAnswerAdded AFTER INSERT ON Answers WHEN new.Direction = 2 BEGIN "
                               "DELETE FROM WordMemory WHERE Word = new.Word; INSERT OR IGNORE INTO Seen (Word) "
                               "SELECT new.Word WHERE typeof(new.Word) = 'integer'; END"}
            << "SELECT COUNT(*) FROM Seen" << "0";
        // The same shape on tables of another name: done once per word, the
        // same in the end (the dog alone has reviews).
        QTest::addRow("a mark of the same shape on tables of its own")
            << QStringList{"CREATE TABLE Mine (Word INTEGER PRIMARY KEY)", "CREATE TABLE MineStale (Word INTEGER PRIMARY KEY)",
                           "INSERT INTO Mine (Word) VALUES (1), (2), (99)",
                           "CREATE TRIGGER MineAnswerAdded AFTER INSERT ON Answers BEGIN DELETE FROM Mine WHERE Word = "
                           "new.Word; INSERT OR IGNORE INTO MineStale (Word) SELECT new.Word WHERE typeof(new.Word) = "
                           "'integer'; END"}
            << "SELECT (SELECT group_concat(Word) FROM Mine) || ' / ' || (SELECT group_concat(Word) FROM MineStale)"
            << "2,99 / 1";
    }
    void otherTriggersOnAnswers()
    {
        QFETCH(QStringList, setup);
        TestEnvironment env;
        auto db = Database::open(env.makeDatabase());
        // Must come before the setup, since two of the rows begin by dropping the trigger made
        // here.
        WordMemory::refresh(*db, WordMemory::parametersFor(90), WordMemory::dayOf(QDate(2027, 1, 1)));
        for (const QString &statement : setup)
            db->Execute(statement);
        const QString triggers = QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name");
        const QStringList triggersBefore = rows(*db, triggers);
        importPackage(*db, anki(QStringLiteral("current.apkg")));
        // For the last row: Mine starts with 1, 2 and 99, the dog is word 1 and has all the
        // reviews, so 1 leaves Mine and enters MineStale, giving "2,99 / 1".
        QCOMPARE(rows(*db, FETCHED(QString, check)), QStringList{FETCHED(QString, expected)});
        QCOMPARE(rows(*db, triggers), triggersBefore);
    }

    // The due day right after the import is the one FSRS-6 gives for the same ratings on the same days.
    void dueDays_data()
    {
        // The two lists run in parallel and need the same length: days {0, 4, 20, 21} with eases
        // {3, 3, 1, 3} is a lapse on day 20, followed by a Good the day after.
        QTest::addColumn<QVector<int>>("days");  // after the first review
        QTest::addColumn<QVector<int>>("eases"); // 1 Again .. 4 Easy
        QTest::addRow("one Good") << QVector<int>{0} << QVector<int>{3};
        QTest::addRow("Good, Good, Good") << QVector<int>{0, 3, 11} << QVector<int>{3, 3, 3};
        QTest::addRow("a lapse") << QVector<int>{0, 4, 20, 21} << QVector<int>{3, 3, 1, 3};
        // Two reviews on one day, where no whole day has passed between them, a case the scheduler
        // treats apart from reviews on different days.
        QTest::addRow("Hard after Again the same day") << QVector<int>{0, 0, 2} << QVector<int>{1, 2, 3};
        QTest::addRow("Easy") << QVector<int>{0, 5} << QVector<int>{3, 4};
    }
    void dueDays()
    {
        QFETCH(QVector<int>, days);
        QFETCH(QVector<int>, eases);
        TestEnvironment env;
        QStringList sql = AnkiMaker::note(1, QStringLiteral("due"), QStringLiteral("dog"), QStringLiteral("Hund"));
        // The same reviews go two ways: as rows of a package through the import, and as this list
        // straight into the FSRS code. Equal due days at the end show that the import lost or
        // shifted nothing.
        std::vector<Fsrs::Answer> answers;
        WordMemory::LocalDays local;
        for (int i = 0; i < days.size(); ++i) {
            // The extra minute per review keeps the times distinct and rising when two fall on the
            // same day: for days {0, 0, 2} they lie at 0, 1 and 2 days plus 2 minutes. Equal times
            // would collide as primary keys.
            const qint64 when = start + days.at(i) * day + i * 60000;
            sql << AnkiMaker::review(when, 10, eases.at(i));
            // The day is derived from the answer's stored text in local time, not counted from
            // `days`, so that both ways agree on the day in whatever time zone the test runs.
            answers.push_back({local.of(answerTimeText(when)), Fsrs::Rating(eases.at(i))});
        }
        const QString path = env.path(QStringLiteral("due.apkg"));
        AnkiMaker::legacyPackage(path, sql);
        auto db = Database::open(env.makeDatabase());
        importPackage(*db, path);
        const Fsrs::Parameters parameters = WordMemory::parametersFor(90);
        WordMemory::refresh(*db, parameters, WordMemory::dayOf(QDate(2027, 1, 1)));
        const Fsrs::State expected = Fsrs::replay(answers, parameters);
        QCOMPARE(rows(*db, "SELECT DueDay FROM WordMemory WHERE Word = 1"), QStringList{QString::number(expected.dueDay)});
    }

    // `make` picks the branch of hostile() that builds the file. `outcome` is a part of the
    // expected message, so the wording around it may vary.
    void hostile_data()
    {
        QTest::addColumn<QString>("make");
        QTest::addColumn<QString>("outcome"); // a refusal's words, or "notes N"
        QTest::addRow("not a zip") << "text" << "not an Anki package";
        QTest::addRow("an empty file") << "empty" << "not an Anki package";
        QTest::addRow("a folder") << "folder" << "not a regular file";
        QTest::addRow("a zip without a collection") << "nocollection" << "holds no collection";
        QTest::addRow("../ and absolute names beside the collection") << "names" << "notes 1";
        QTest::addRow("an entry declared 4 GiB") << "declared4g" << "unpacks to more than";
        QTest::addRow("a zip64 size without its record") << "zip64" << "damaged";
        QTest::addRow("a zip bomb") << "zipbomb" << "unpacks to more than 4 MB";
        QTest::addRow("a zstd bomb") << "zstdbomb" << "unpacks to more than 4 MB";
        QTest::addRow("a zstd stream that never ends") << "zstdcut" << "cut short";
        QTest::addRow("a zstd collection ending on the reader's buffer") << "zstdexact" << "notes 2";
        QTest::addRow("not zstd at all") << "zstdjunk" << "not readable zstd data";
        QTest::addRow("an unknown version") << "version7" << "version 7, which this program cannot read";
        QTest::addRow("meta that is not a message") << "metajunk" << "(unreadable)";
        QTest::addRow("meta names a collection it lacks") << "metamissing" << "does not hold it";
        QTest::addRow("triggers that delete rows") << "triggers" << "notes 2";
        QTest::addRow("a view shadowing a table") << "view" << "is not a table";
        // As every file from elsewhere: an unknown collation compares bytes.
        QTest::addRow("an unknown collation") << "collation" << "notes 2";
        QTest::addRow("page size 65536 with a corrupt page") << "corrupt" << "the file is damaged";
        QTest::addRow("not a database") << "notdb" << "file is not a database";
        QTest::addRow("review rows pointing at missing cards") << "missingcards" << "notes 1";
    }
    // Builds one file, reads it under a small limit and turns either result into one string:
    // "notes N" when the package is read, the failure's message when it is refused. An exception
    // of any type other than Failure is not caught here and fails the test.
    void hostile()
    {
        QFETCH(QString, make);
        QFETCH(QString, outcome);
        TestEnvironment env;
        const QString path = env.path(QStringLiteral("p.apkg"));
        // The two notes behind the outcomes "notes 2".
        const QStringList one = AnkiMaker::note(1, "g1", "dog", "Hund") + AnkiMaker::note(2, "g2", "cat", "Katze");
        AnkiLimits limits;
        // 4 << 20 is 4194304 bytes, the "4 MB" of the messages. The two bombs unpack to 32 << 20
        // bytes, eight times as much, which is still cheap to build in a test.
        limits.collectionSize = 4 << 20;
        QFile file(path);
        const QByteArray legacy = AnkiMaker::database(AnkiMaker::legacySchema() + one);
        if (make == "text") {
            file.open(QIODevice::WriteOnly);
            file.write("front\tback\n");
            file.close();
        } else if (make == "empty") {
            // Opening for writing is enough to create the file with no bytes in it.
            file.open(QIODevice::WriteOnly);
            file.close();
        } else if (make == "folder") {
            QDir().mkdir(path);
        } else if (make == "nocollection") {
            AnkiMaker::zip(path, {{"media", "{}"}});
        } else if (make == "names") {
            const QStringList sql = AnkiMaker::note(1, "g1", "dog", "Hund");
            // The two odd names come before the collection, so a reader that unpacked entries in
            // turn would write them before it found what it needs. The checks at the end look for
            // both files; the note beside them must still be read.
            AnkiMaker::zip(path, {{"../velko-anki-escape", "x"}, {"/tmp/velko-anki-absolute", "x"},
                                  {"collection.anki21", AnkiMaker::database(AnkiMaker::legacySchema() + sql)}});
        } else if (make == "declared4g") {
            AnkiMaker::zip(path, {{"collection.anki21", legacy}});
            // ReadWrite leaves the content in place, so the archive that libzip has just written
            // can be read, patched and written back.
            file.open(QIODevice::ReadWrite);
            QByteArray bytes = file.readAll();
            // The central directory's and the local header's unpacked size: 4 GiB - 2
            // (all ones would announce a zip64 entry).
            const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
            const qsizetype local = bytes.indexOf(QByteArray("PK\x03\x04", 4));
            // The local header of the first entry sits at the very start, offset 0, while the
            // central directory comes after the entry's data, so its offset must be greater than
            // 0.
            QVERIFY(central > 0 && local >= 0);
            // Offset 24 in the central record and 22 in the local header are the unpacked size,
            // four bytes with the lowest first: FE FF FF FF is 4294967294. Changing both keeps the
            // two in agreement, so the size itself is what the reader has to object to.
            bytes.replace(central + 24, 4, QByteArray("\xfe\xff\xff\xff", 4));
            bytes.replace(local + 22, 4, QByteArray("\xfe\xff\xff\xff", 4));
            // readAll() left the position at the end. Four bytes were replaced by four, so writing
            // from the start covers the old content exactly.
            file.seek(0);
            file.write(bytes);
            file.close();
        } else if (make == "zip64") {
            AnkiMaker::zip(path, {{"collection.anki21", legacy}});
            file.open(QIODevice::ReadWrite);
            QByteArray bytes = file.readAll();
            // All ones in the size field mean that the real size is in a zip64 record. None was
            // added, so the entry contradicts itself and the archive counts as damaged.
            bytes.replace(bytes.indexOf(QByteArray("PK\x01\x02", 4)) + 24, 4, QByteArray(4, '\xff'));
            file.seek(0);
            file.write(bytes);
            file.close();
        } else if (make == "zipbomb") {
            // Zeros compress to a tiny fraction of their size, so the packed file gives no hint of
            // what comes out.
            AnkiMaker::zip(path, {{"collection.anki21", QByteArray(32 << 20, '\0')}});
        } else if (make == "zstdbomb") {
            // The same idea one layer further in: here the zstd stream expands, so the limit has
            // to hold for its output as well as for the zip entry's.
            AnkiMaker::currentPackage(path, QByteArray(32 << 20, 'a'));
        } else if (make == "zstdcut") {
            // Without its last 8 bytes the frame stays incomplete. The reader has to notice that
            // the input ended first, and neither wait for more nor accept the part it has.
            const QByteArray packed = AnkiMaker::zstd(legacy);
            AnkiMaker::zip(path, {{"collection.anki21b", packed.left(packed.size() - 8)}, {"meta", "\x08\x03"}});
        } else if (make == "zstdexact") {
            // Whole pages up to a multiple of zstd's output buffer: the last
            // output fills it exactly, and the frame is over.
            QByteArray padded = legacy;
            // With a buffer of 131072 bytes and a database of 45056, for example, 86016 zeros are
            // added. The outer remainder turns a full buffer's worth of padding into 0 when the
            // size is a multiple already.
            const qsizetype buffer = qsizetype(ZSTD_DStreamOutSize());
            padded.append(QByteArray((buffer - padded.size() % buffer) % buffer, '\0'));
            AnkiMaker::currentPackage(path, padded);
        } else if (make == "zstdjunk") {
            // The plain database under the name of the compressed one, so the very first bytes are
            // not a zstd frame.
            AnkiMaker::zip(path, {{"collection.anki21b", legacy}, {"meta", "\x08\x03"}});
        } else if (make == "version7") {
            // The collection itself is in order and compressed as version 3 has it, so the number
            // 7 in meta is the only reason to refuse.
            AnkiMaker::zip(path, {{"collection.anki21b", AnkiMaker::zstd(legacy)}, {"meta", "\x08\x07"}});
        } else if (make == "metajunk") {
            // A readable collection lies in the package, but a meta that cannot be parsed must
            // lead to a refusal, not to treating the package as one that has no meta.
            AnkiMaker::zip(path, {{"collection.anki21", legacy}, {"meta", "\x12\x7f"}});
        } else if (make == "metamissing") {
            AnkiMaker::zip(path, {{"collection.anki2", legacy}, {"meta", "\x08\x03"}});
        } else if (make == "triggers") {
            // These triggers would empty the tables if the reader inserted or deleted anything.
            // Both notes must come through.
            AnkiMaker::legacyPackage(path, one + QStringList{
                "CREATE TABLE log (x)",
                "CREATE TRIGGER wipe AFTER INSERT ON log BEGIN DELETE FROM notes; DELETE FROM cards; END",
                "CREATE TRIGGER wipe2 BEFORE DELETE ON cards BEGIN DELETE FROM notes; END"});
        } else if (make == "view") {
            QStringList schema = AnkiMaker::legacySchema();
            // schema[1] is the statement for the notes table. Renaming it frees the name for the
            // view, so a query on `notes` would run SQL chosen by the file.
            schema[1].replace("CREATE TABLE notes", "CREATE TABLE realnotes");
            AnkiMaker::zip(path, {{"collection.anki21", AnkiMaker::database(
                                       schema + QStringList{"CREATE VIEW notes AS SELECT * FROM realnotes"})}});
        } else if (make == "collation") {
            // SQLite refuses to create an index with a collation it does not know, so the index is
            // first made on another column and its text is then rewritten in the schema table. The
            // notes were inserted before that, while the schema was still ordinary.
            AnkiMaker::legacyPackage(path, one + QStringList{
                "PRAGMA writable_schema = ON",
                "UPDATE sqlite_schema SET sql = replace(sql, 'flds text', 'flds text COLLATE velkonone') WHERE name = 'notes'",
                "CREATE INDEX byflds ON notes (sfld)",
                "UPDATE sqlite_schema SET sql = 'CREATE INDEX byflds ON notes (flds COLLATE velkonone)' WHERE name = 'byflds'"});
        } else if (make == "corrupt") {
            // The page size has to be set before the first table is created, so this goes ahead of
            // the schema. 65536 is the largest size SQLite allows.
            QStringList sql{"PRAGMA page_size = 65536"};
            sql << AnkiMaker::legacySchema();
            // 400 notes with 600 characters of text each fill several pages of that size, which
            // the check on the file's size confirms before bytes are overwritten.
            for (int n = 1; n <= 400; ++n)
                sql << AnkiMaker::note(n, QStringLiteral("g%1").arg(n), QString(300, 'e'), QString(300, 'f'));
            QByteArray bytes = AnkiMaker::database(sql);
            QVERIFY(bytes.size() > 4 * 65536);
            // Overwrites 3992 bytes of the third page, from offset 131080 on, and leaves the
            // page's first 8 bytes as they are. The damage is thus met while reading the page's
            // cells and not on opening the file. The pattern is computed, so it is the same in
            // each run.
            for (qsizetype i = 2 * 65536 + 8; i < 2 * 65536 + 4000; ++i)
                bytes[i] = char(i * 7);
            AnkiMaker::zip(path, {{"collection.anki21", bytes}});
        } else if (make == "notdb") {
            AnkiMaker::zip(path, {{"collection.anki21", QByteArray(8192, 'x')}});
        } else if (make == "missingcards") {
            // Card 4242 does not exist, card 10 belongs to the note. The review without a card
            // must be dropped without taking the other along, so one review is expected. The times
            // differ by a millisecond because they are primary keys.
            AnkiMaker::legacyPackage(path, AnkiMaker::note(1, "g1", "dog", "Hund")
                                               + QStringList{AnkiMaker::review(start, 4242, 3), AnkiMaker::review(start + 1, 10, 3)});
        }
        QString got;
        try {
            const AnkiPackage package = readAnkiPackage(path, limits);
            got = QStringLiteral("notes %1").arg(package.notes.size());
            if (make == "missingcards")
                QCOMPARE(package.reviews.size(), 1);
        } catch (const Failure &failure) {
            got = failure.message();
        }
        // Passing `got` as the message shows the real outcome when a row fails.
        QVERIFY2(got.contains(outcome), qPrintable(got));
        QVERIFY(!got.startsWith("notes") || outcome.startsWith("notes"));
        // These three hold for refused and accepted files alike: nothing written under the
        // absolute name, nothing beside the test's folder, and no temporary folder left, also when
        // reading ended in an exception.
        QVERIFY(!QFileInfo::exists(QDir::tempPath() + "/velko-anki-absolute"));
        QVERIFY(!QFileInfo::exists(env.folder() + "/../velko-anki-escape"));
        QVERIFY(leftovers().isEmpty());
    }

    // The collection's connection: each setting for an untrusted file in
    // force, and nothing of the file's schema (a view, a trigger) ever runs.
    void untrustedConnection()
    {
        TestEnvironment env;
        const QString path = env.path(QStringLiteral("c.db"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file has a view and a trigger in its schema next to an ordinary note, so the checks
        // below can try to set them off.
        file.write(AnkiMaker::database(AnkiMaker::legacySchema() + AnkiMaker::note(1, "g1", "dog", "Hund") + QStringList{
            "CREATE TABLE log (x)", "CREATE VIEW everything AS SELECT * FROM notes",
            "CREATE TRIGGER wipe AFTER INSERT ON log BEGIN DELETE FROM notes; END"}));
        file.close();
        const auto collection = openCollectionReadOnly(path, QStringLiteral("c.db"));
        sqlite3 *db = collection->db;
        // Asks for a setting without changing it: -1 as the new value tells SQLite to report the
        // current one. `value` also starts at -1, so an option that SQLite does not know shows as
        // -1 and not as a plausible 0.
        const auto setting = [db](int option) {
            int value = -1;
            sqlite3_db_config(db, option, -1, &value);
            return value;
        };
        QCOMPARE(setting(SQLITE_DBCONFIG_DEFENSIVE), 1);
        QCOMPARE(setting(SQLITE_DBCONFIG_ENABLE_TRIGGER), 0);
        QCOMPARE(setting(SQLITE_DBCONFIG_ENABLE_VIEW), 0);
        QCOMPARE(setting(SQLITE_DBCONFIG_TRUSTED_SCHEMA), 0);
        QCOMPARE(setting(SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER), 0);
        QCOMPARE(setting(SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION), 0);
        QCOMPARE(sqlite3_db_readonly(db, "main"), 1);
        // A negative limit is likewise a question and changes nothing. 0 means that no further
        // database can be attached to this connection.
        QCOMPARE(sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, -1), 0);
        // Returns the first cell of the first row, or SQLite's message if preparing or running
        // fails. One helper can thus check both values and refusals.
        const auto one = [db](const char *sql) {
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
                return QString::fromUtf8(sqlite3_errmsg(db));
            const QString out = sqlite3_step(stmt) == SQLITE_ROW
                                    ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)))
                                    : QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(stmt);
            return out;
        };
        QCOMPARE(one("PRAGMA cell_size_check"), QStringLiteral("1"));
        QCOMPARE(one("PRAGMA mmap_size"), QStringLiteral("0"));
        QCOMPARE(one("PRAGMA trusted_schema"), QStringLiteral("0"));
        // Views are switched off, so this fails while being prepared and the message names the
        // view as prohibited.
        QVERIFY2(one("SELECT COUNT(*) FROM everything").contains("prohibited"), qPrintable(one("SELECT COUNT(*) FROM everything")));
        // The statement is refused because the database is read-only, before the trigger on `log`
        // could delete anything; the count after it shows the note still there.
        QVERIFY(one("INSERT INTO log VALUES (1)").contains("readonly"));
        QCOMPARE(one("SELECT COUNT(*) FROM notes"), QStringLiteral("1"));
        // Anki's collections name the collation unicase, which SQLite lacks, so the connection has
        // to register it itself. Without it this query would return an error message instead of 1.
        QCOMPARE(one("SELECT 'a' = 'A' COLLATE unicase"), QStringLiteral("1"));
    }

    // Temporary folders of an import that was killed go at the next start; a running one's stay.
    void leftoversRemoved()
    {
        // The number stands where a process ID belongs and is far above those that Linux gives
        // out, so no running process has it.
        const QString dead = QDir::tempPath() + "/velko-anki-2147480000-test";
        const QString mine = QDir::tempPath() + QStringLiteral("/velko-anki-%1-test").arg(QCoreApplication::applicationPid());
        // The parent process is certainly alive and is not this one, so its folder stands for that
        // of another import still running.
        const QString parent = QDir::tempPath() + QStringLiteral("/velko-anki-%1-test").arg(getppid());
        for (const QString &folder : {dead, mine, parent}) {
            // A folder within a folder with a file in it: removal has to go all the way down, as
            // deleting an empty folder would not be enough.
            QVERIFY(QDir().mkpath(folder + "/inner"));
            QFile file(folder + "/inner/collection.db");
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        removeAnkiLeftovers();
        QVERIFY(!QFileInfo::exists(dead));
        // Reading a package clears them first, as the window does only a
        // while after it starts.
        QVERIFY(QDir().mkpath(dead + "/inner"));
        // The package's content does not matter here; the call is made for the clearing it does
        // first.
        readAnkiPackage(anki(QStringLiteral("current.apkg")));
        QVERIFY(!QFileInfo::exists(dead));
        QVERIFY(QFileInfo::exists(mine));
        QVERIFY(QFileInfo::exists(parent));
        // The clearing rightly spares these two, so the test has to delete them itself. The one
        // with our own process ID would otherwise be found by leftovers().
        QDir(mine).removeRecursively();
        QDir(parent).removeRecursively();
    }

    // A review's time as the answer's text: what Qt writes for the same
    // moment, before the epoch, on a leap day, at the ends of a day and of
    // the years four digits hold.
    void answerTimes_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addRow("the epoch") << qint64(0);
        // Gives 2024-06-10T06:15:23.456Z, a time with a part in each place down to the
        // milliseconds.
        QTest::addRow("a review of 2024") << qint64(1718000123456);
        QTest::addRow("a leap day") << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch();
        // One millisecond before the epoch is 1969-12-31T23:59:59.999Z. Dividing with rounding
        // towards zero would place it on 1970-01-01, so the calculation has to round down.
        QTest::addRow("before the epoch") << qint64(-1);
        QTest::addRow("long before") << QDateTime(QDate(1601, 3, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        QTest::addRow("the last moment of 9999") << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch();
        QTest::addRow("year 0") << QDateTime(QDate(0, 6, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    }
    void answerTimes()
    {
        QFETCH(qint64, ms);
        const QDateTime moment = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        // Qt writes ISO text just for years of four digits, so for a moment beyond them there is
        // nothing to compare with and the round trip below is the check.
        if (moment.date().year() >= 0 && moment.date().year() <= 9999)
            QCOMPARE(answerTimeText(ms), moment.toString(Qt::ISODateWithMs));
        // Read back, each is the same moment.
        QCOMPARE(QDateTime::fromString(answerTimeText(ms), Qt::ISODateWithMs).toMSecsSinceEpoch(), ms);
    }

    void commandLine_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("answers"); // stored, as said
        QTest::addRow("current package") << "current.apkg" << 0 << "6 reviews imported" << 6;
        // Two categories: the deck "Spanisch / Tiere" and the one for the note without a deck.
        QTest::addRow("older package") << "npm-anki2.apkg" << 0 << "4 words imported into 2 categories; 5 reviews imported"
                                       << 5;
        QTest::addRow("colpkg of no notes") << "empty.colpkg" << 1 << "the file holds no words" << 0;
    }
    void commandLine()
    {
        TestEnvironment env;
        const QString database = env.makeDatabase();
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        // Runs the command line within this process, with the program's name as the first
        // argument, and collects its output in two strings.
        const int code = CommandLine::run({"velko-vocabulary", "--import", anki(FETCHED(QString, file)), "--language",
                                           "German", "--database", database},
                                          outStream, errStream);
        // A QTextStream buffers what it gets, so without flushing the strings could still lack
        // part of the output when they are searched.
        outStream.flush();
        errStream.flush();
        // Both streams are searched together, as successes and refusals need not go to the same
        // one. This comes before the exit code, so that a failing row shows what the program said.
        QVERIFY2((out + err).contains(FETCHED(QString, said)), qPrintable(out + err));
        QCOMPARE(code, FETCHED(int, code));
        // Opens the file anew after the run, so the count shows what was really stored and not
        // what the output claims.
        auto db = Database::open(database);
        QCOMPARE(rows(*db, "SELECT COUNT(*) FROM Answers"), QStringList{QString::number(FETCHED(int, answers))});
    }
};

// The .moc file is included after this because the class with Q_OBJECT is declared in a source
// file and not in a header; without it the slots' generated code would be missing when linking.
VELKO_TEST_GUILESS_MAIN(tst_AnkiPackage)
#include "tst_ankipackage.moc"
