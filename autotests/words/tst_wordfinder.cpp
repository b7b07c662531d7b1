// Finding words in the whole file: what matches (case and accents, the
// article, other scripts), hostile queries, and the searching thread that
// reads the file again when another connection has changed it.
#include "common/TestEnvironment.h"
#include "common/TestMain.h"

#include "db/Database.h"
#include "words/WordFinder.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {

using WordFinder::Index;
using WordFinder::Query;

// The lesson IDs of the sample words. They start at 1 because a query whose category is 0 searches
// the whole index, and 99 must stay unused for the row that asks for a lesson that is not there.
constexpr qint64 german = 1, arabic = 2, other = 3;

// One word per line of the table below; the English words name them in the rows.
Index sampleIndex()
{
    // The order of the add calls is part of the expected results: hits are compared as lists, and
    // they come back in the order the words went in. A word added here can turn up in the rows for
    // short queries such as "h" or "o" and changes their totals.
    Index index;
    index.addCategory(german, QStringLiteral("Lektion 1"), QStringLiteral("German"));
    index.addCategory(arabic, QStringLiteral("Dars"), QStringLiteral("Arabic"));
    index.addCategory(other, QStringLiteral("Mixed"), QStringLiteral("Other"));
    index.add(1, german, u"bridge", u"die", u"Brücke");
    index.add(2, german, u"house", u"das", u"Haus");
    // Decomposed, as another tool may store it: u + combining diaeresis.
    index.add(3, german, u"to cook", u"", QString::fromUtf16(u"ko\u0308chen"));
    // Stored with its vowel marks, while the query in the table is typed without them, so the
    // marks have to be passed over in the stored text.
    index.add(4, arabic, u"book", u"", u"كِتَاب");
    index.add(5, other, u"water", u"", u"вода");
    // The percent sign stands in both fields and the underscore only in the foreign one; a search
    // that took either as a wildcard would bring in other words too.
    index.add(6, other, u"100% sure", u"", u"zu 100_%");
    index.add(7, other, u"it's \"quoted\"", u"", u"l'eau");
    index.add(8, other, QString::fromUtf16(u"tab\there"), u"", u"x");
    index.add(9, other, u"Tokyo", u"", u"東京");
    index.add(10, german, u"street", u"die", u"Straße");
    return index;
}

// Turns the numbers find() returns into English words. They are handles for hit(), not word IDs;
// the ID is in the hit's own field.
QStringList englishOf(const Index &index, const QVector<int> &found)
{
    QStringList words;
    for (const int i : found)
        words << index.hit(i).english;
    return words;
}

} // namespace

class tst_WordFinder : public QObject
{
    Q_OBJECT

private slots:
    void matches_data()
    {
        // Each row also fixes the total, which the test takes from the length of the expected
        // list.
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<qint64>("category");
        QTest::addColumn<QStringList>("found");

        const QStringList none;
        QTest::addRow("empty query finds nothing") << "" << false << qint64(0) << none;
        QTest::addRow("letter case ignored") << "BRÜ" << false << qint64(0) << QStringList{"bridge"};
        QTest::addRow("accents ignored") << "brucke" << false << qint64(0) << QStringList{"bridge"};
        QTest::addRow("a decomposed word found by its composed letters")
            << QString::fromUtf16(u"köch") << false << qint64(0) << QStringList{"to cook"};
        QTest::addRow("a composed query found in a decomposed word, exactly")
            << QString::fromUtf16(u"köch") << true << qint64(0) << QStringList{"to cook"};
        // The same text as the "accents ignored" row with only the exact flag turned, so the two
        // rows together show what the flag does.
        QTest::addRow("exact keeps the accents") << "brucke" << true << qint64(0) << none;
        QTest::addRow("exact keeps the case") << "brü" << true << qint64(0) << none;
        QTest::addRow("exact as stored") << "Brü" << true << qint64(0) << QStringList{"bridge"};
        QTest::addRow("the article is searched") << "DAS" << false << qint64(0) << QStringList{"house"};
        QTest::addRow("a part in the middle") << "ous" << false << qint64(0) << QStringList{"house"};
        // "house" matches in both "house" and "Haus" yet is listed and counted once. "to cook"
        // matches through its foreign word alone.
        QTest::addRow("each word once, whatever it matches in") << "h" << false << qint64(0)
                                                               << QStringList{"house", "to cook", "tab\uFFFDhere"};
        // "bridge" is followed by its article "die", so fields joined without a break would hold
        // "edie".
        QTest::addRow("never across two fields") << "edie" << false << qint64(0) << none;
        // "köchen" is directly followed by "book", the English of the next word added, so words
        // run together would hold "chenbook".
        QTest::addRow("never across two words") << "chenbook" << false << qint64(0) << none;
        QTest::addRow("% is a letter like any other") << "%" << false << qint64(0) << QStringList{"100% sure"};
        QTest::addRow("_ is a letter like any other") << "0_" << false << qint64(0) << QStringList{"100% sure"};
        QTest::addRow("an apostrophe") << "'" << false << qint64(0) << QStringList{"it's \"quoted\""};
        QTest::addRow("double quotes") << "\"quoted\"" << false << qint64(0) << QStringList{"it's \"quoted\""};
        // Control characters stand for nothing typed: they match one
        // another, and show as U+FFFD.
        QTest::addRow("a NUL matches only a control character")
            << QString(QChar(0)) << false << qint64(0) << QStringList{"tab\uFFFDhere"};
        QTest::addRow("Arabic without its vowel marks") << "كتاب" << false << qint64(0) << QStringList{"book"};
        QTest::addRow("Cyrillic in capitals") << "ВОДА" << false << qint64(0) << QStringList{"water"};
        // The capitals have two letters where the stored word has one, so "Straße" must be
        // compared as if written with "ss".
        QTest::addRow("ß written in capitals") << "STRASSE" << false << qint64(0) << QStringList{"street"};
        QTest::addRow("Chinese") << "東" << false << qint64(0) << QStringList{"Tokyo"};
        // Longer than anything stored: the answer has to be an empty list, reached without
        // trouble.
        QTest::addRow("10,000 letters") << QString(10000, QLatin1Char('a')) << false << qint64(0) << none;
        // Without a lesson the same query also finds the word with the tab, which is filed under
        // another lesson.
        QTest::addRow("one lesson only") << "h" << false << german << QStringList{"house", "to cook"};
        QTest::addRow("one lesson only, the others' words left out") << "str" << false << german << QStringList{"street"};
        // An unknown lesson gives nothing; it does not fall back to searching the whole index.
        QTest::addRow("a lesson that is not there") << "h" << false << qint64(99) << none;
    }

    void matches()
    {
        QFETCH(QString, query);
        QFETCH(bool, exact);
        QFETCH(qint64, category);
        QFETCH(QStringList, found);
        const Index index = sampleIndex();
        // Starts at a value no search can give, so that a find() that leaves the total unset fails
        // even in the rows expecting 0.
        int total = -1;
        // The limit of -1 lets every match through, which is why the total must equal the length
        // of the list.
        QCOMPARE(englishOf(index, index.find({query, exact, category}, -1, &total)), found);
        QCOMPARE(total, found.size());
    }

    void hitsCarryTheirLessonAndAreCounted()
    {
        const Index index = sampleIndex();
        int total = 0;
        // The limit cuts the list to two, but the total goes on counting past it: 2 hits are
        // returned of 5.
        const QVector<int> found = index.find({QStringLiteral("o"), false, 0}, 2, &total);
        QCOMPARE(found.size(), 2);
        QCOMPARE(total, 5); // house, to cook, book, it's "quoted", Tokyo: the Cyrillic о is another letter
        // The first match in the order of adding is "house". The hit brings the lesson's name and
        // language along, looked up from what addCategory() was given.
        const WordFinder::Hit hit = index.hit(found.at(0));
        QCOMPARE(hit.word, qint64(2));
        QCOMPARE(hit.category, german);
        QCOMPARE(hit.article, QStringLiteral("das"));
        QCOMPARE(hit.foreign, QStringLiteral("Haus"));
        QCOMPARE(hit.categoryName, QStringLiteral("Lektion 1"));
        QCOMPARE(hit.language, QStringLiteral("German"));
    }

    void aSearchGivesWayWhenCancelled()
    {
        // Each of the 100,000 words matches, so a shorter list can only come from the cancelling.
        Index index;
        for (int i = 0; i < 100000; ++i)
            index.add(i, 1, u"word", u"", u"Wort");
        int asked = 0;
        // The callback says "go on" the first time and "stop" the second. A non-empty list shows
        // that matches found before the stop are kept, and a short one that the question is asked
        // again before the end.
        const QVector<int> found = index.find({QStringLiteral("wor"), false, 0}, -1, nullptr, [&] { return ++asked > 1; });
        QVERIFY(!found.isEmpty());
        QVERIFY(found.size() < 100000);
    }

    // The searching thread reads the file on a connection of its own and
    // reads it again after another connection has saved.
    void theSearchSeesOtherConnectionsEdits()
    {
        TestEnvironment env;
        const QString file = env.makeDatabase();
        auto db = Database::open(file);
        const qint64 language = addLanguage(*db, QStringLiteral("German"));
        const qint64 lesson = addCategory(*db, QStringLiteral("Lektion 1"), language);
        addWord(*db, lesson, QStringLiteral("bridge"), QStringLiteral("die"), QStringLiteral("Brücke"));

        WordFinder::Search search;
        search.setDatabase(file);
        QSignalSpy found(&search, &WordFinder::Search::found);
        // Searches and waits for the answer, which arrives through the event loop. The spy is
        // cleared first so that takeFirst() cannot pick up an earlier answer; after ten seconds
        // without one a default Result is returned.
        auto find = [&](const QString &text) {
            found.clear();
            search.find({text, false, 0});
            if (!found.wait(10000))
                return WordFinder::Result{};
            return found.takeFirst().at(0).value<WordFinder::Result>();
        };
        WordFinder::Result result = find(QStringLiteral("bru"));
        QCOMPARE(result.total, 1);
        QCOMPARE(result.hits.value(0).language, QStringLiteral("German"));

        // "brush" matches "bru" by its English word, since "Bürste" without its accent is
        // "burste". "bridge" matches by "Brücke", so the total is 2.
        addWord(*db, lesson, QStringLiteral("brush"), QVariant(), QStringLiteral("Bürste"));
        result = find(QStringLiteral("bru"));
        QCOMPARE(result.total, 2);
        // A deletion must be noticed as well as an addition; a stale index would still count 2.
        db->Execute(QStringLiteral("DELETE FROM Words WHERE WordEnglish = 'bridge'"));
        result = find(QStringLiteral("bru"));
        QCOMPARE(result.total, 1);
        QCOMPARE(result.hits.value(0).english, QStringLiteral("brush"));
    }

    void onlyTheNewestSearchComesBack()
    {
        TestEnvironment env;
        const QString file = env.makeDatabase();
        {
            auto db = Database::open(file);
            const qint64 lesson = addCategory(*db, QStringLiteral("L"), addLanguage(*db, QStringLiteral("German")));
            addWord(*db, lesson, QStringLiteral("bridge"), QVariant(), QStringLiteral("Brücke"));
        }
        WordFinder::Search search;
        search.setDatabase(file);
        QSignalSpy found(&search, &WordFinder::Search::found);
        // The four searches are asked for without returning to the event loop, as when typing runs
        // ahead of the searching.
        for (const char *typed : {"b", "br", "bri", "brid"})
            search.find({QString::fromLatin1(typed), false, 0});
        QVERIFY(found.wait(10000));
        // Leaves time for a late answer to an earlier search to arrive; without it the count of 1
        // could pass too soon.
        QTest::qWait(50);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0).at(0).value<WordFinder::Result>().query.text, QStringLiteral("brid"));
    }

    void aFileThatIsNoDatabaseIsReported()
    {
        TestEnvironment env;
        const QString file = env.path(QStringLiteral("garbage.mdb"));
        QFile garbage(file);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // These bytes lack the header a SQLite file begins with, so the file opens as a file but
        // cannot be read as a database.
        garbage.write(QByteArray(4096, 'x'));
        garbage.close();
        WordFinder::Search search;
        search.setDatabase(file);
        QSignalSpy found(&search, &WordFinder::Search::found);
        search.find({QStringLiteral("a"), false, 0});
        // The failure arrives through the same signal as a normal result, with the error text
        // filled in, so whoever waits for found() is not left waiting.
        QVERIFY(found.wait(10000));
        const auto result = found.at(0).at(0).value<WordFinder::Result>();
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(result.total, 0);
    }
};

VELKO_TEST_GUILESS_MAIN(tst_WordFinder)
#include "tst_wordfinder.moc"
