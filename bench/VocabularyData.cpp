/*
 * Fills a copy of an empty database template with generated languages, categories and words. A
 * seeded generator drives everything: make() turns letter tables into letter lists, word() strings
 * letters together, entry() chooses lengths, and prepared INSERTs store the results. Languages go
 * in first, because categories need their row IDs, and words need those of the categories. One
 * generator is shared by all the draws, so adding, removing or reordering a draw changes
 * everything generated after it.
 */
#include "bench/VocabularyData.h"

#include "app/Failure.h"
#include "db/Database.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace VocabularyData {

namespace {

// splitmix64: the same numbers on every machine and standard library, which
// std's distributions do not promise.
class Random
{
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    // The state moves on by a fixed odd step, wrapping modulo 2^64, and the shifts and
    // multiplications only scramble a copy of it. Changing a constant or a shift changes every
    // generated vocabulary.
    quint64 next()
    {
        quint64 z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in 0 .. n - 1.
    int below(int n) { return int((next() >> 11) * double(n) / 9007199254740992.0); }
    // below(100) gives 0 to 99, so 0 percent never holds and 100 percent always does.
    bool chance(int percent) { return below(100) < percent; }

private:
    // The whole state of the generator. Functions take the Random by reference, because a copy
    // would hand out the same numbers again.
    quint64 m_state;
};

// One row of the tables below. An empty `special` or `articles` switches that feature off for the
// language, while `vowels` and `consonants` must not be empty, as word() picks from them without a
// check.
struct Language
{
    const char *name;
    const char *vowels;     // UTF-8
    const char *consonants; // UTF-8
    const char *special;    // letters that show up now and then, UTF-8
    const char *articles;   // blank-separated; an article may end in an apostrophe
    bool capitalised;       // nouns start with a capital letter
};

// Twelve of the twenty have articles; about 55 % of their words carry one,
// so about a third of all words do.
const Language languages[] = {
    {"German", "aeiou", "bcdfghklmnprstwz", "äöüß", "der die das", true},
    {"French", "aeiou", "bcdfglmnprstv", "éèêàçôù", "le la l' les", false},
    {"Spanish", "aeiou", "bcdfglmnprstv", "ñáéíóú", "el la los las", false},
    {"Italian", "aeiou", "bcdfglmnprstv", "àèéìòù", "il lo la l' gli", false},
    {"Portuguese", "aeiou", "bcdfglmnprstv", "ãõçáéâê", "o a os as", false},
    {"Swedish", "aeiouy", "bdfghjklmnprstv", "åäö", "en ett", false},
    {"Norwegian", "aeiouy", "bdfghjklmnprstv", "æøå", "en et ei", false},
    {"Danish", "aeiouy", "bdfghjklmnprstv", "æøå", "en et", false},
    {"Dutch", "aeiou", "bdfghjklmnprstvwz", "ëï", "de het", false},
    {"Russian", "аеиоуыя", "бвгджзклмнпрстфхцчшщ", "ёйьъэю", "", false},
    {"Greek", "αεηιουω", "βγδζθκλμνξπρστφχψ", "άέήίόύώ", "ο η το", false},
    {"Finnish", "aeiouy", "hjklmnprstv", "äö", "", false},
    {"Polish", "aeiouy", "bcdgjklmnprstwz", "ąćęłńóśźż", "", false},
    {"Czech", "aeiouy", "bcdhjklmnprstvz", "áčďéěíňóřšťúůýž", "", false},
    {"Turkish", "aeiou", "bcdgklmnprstyz", "çğışöü", "", false},
    {"Catalan", "aeiou", "bcdfglmnprstv", "àçèéíòóú", "el la l' els", false},
    {"Icelandic", "aeiouy", "bdfghjklmnprstv", "áðéíóúýþæö", "", false},
    {"Hungarian", "aeiou", "bcdfghjklmnprstvz", "áéíóöőúüű", "a az", false},
    {"Romanian", "aeiou", "bcdfglmnprstv", "ăâîșț", "", false},
    {"Ukrainian", "аеиоуя", "бвгджзклмнпрстфхцчш", "іїєґь", "", false},
};
// Kept out of the table above, so that it is neither counted by languageCount() nor used as a
// foreign language.
const Language english = {"English", "aeiou", "bcdfghklmnprstvwy", "", "", false};

// Names for the categories. make() goes through them in order and starts over with a higher number
// when they run out.
const char *const topics[] = {"Food",    "Travel",   "Family",  "Work",     "House",  "Weather", "Body",
                              "Animals", "Colours",  "Numbers", "School",   "Sports", "Town",    "Clothes",
                              "Time",    "Feelings", "Nature",  "Shopping", "Health", "Music"};

// A Language split into single letters and articles, so that the UTF-8 is decoded once per
// language and not for every word.
struct Letters
{
    QStringList vowels, consonants, special, articles;
    bool capitalised = false;
};

// Gives one list entry per UTF-16 unit. A letter in the tables must therefore be a single unit: an
// accent written as a separate combining character would become a letter of its own.
QStringList lettersOf(const char *utf8)
{
    QStringList letters;
    for (const QChar c : QString::fromUtf8(utf8))
        letters << QString(c);
    return letters;
}

Letters lettersOf(const Language &language)
{
    Letters letters;
    letters.vowels = lettersOf(language.vowels);
    letters.consonants = lettersOf(language.consonants);
    letters.special = lettersOf(language.special);
    // SkipEmptyParts turns an empty article string into an empty list, which make() takes as a
    // language without articles; a plain split would give one empty article.
    letters.articles = QString::fromUtf8(language.articles).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    letters.capitalised = language.capitalised;
    return letters;
}

// A pronounceable word of `length` letters: consonants and vowels take
// turns, with now and then a letter special to the language.
QString word(Random &random, const Letters &letters, int length)
{
    // The length counts UTF-16 units and must be at least 1, since a capitalised language changes
    // the first letter without looking whether there is one. A special letter takes the place of
    // whichever kind was due.
    QString text;
    bool vowel = random.chance(30);
    while (text.size() < length) {
        if (!letters.special.isEmpty() && random.chance(9))
            text += letters.special.at(random.below(int(letters.special.size())));
        else if (vowel)
            text += letters.vowels.at(random.below(int(letters.vowels.size())));
        else
            text += letters.consonants.at(random.below(int(letters.consonants.size())));
        // Two consonants in a row now and then ("st", "nd").
        if (vowel || !random.chance(25))
            vowel = !vowel;
    }
    // In a two-word entry each word passes through here, so both start with a capital.
    if (letters.capitalised)
        text[0] = text.at(0).toUpper();
    return text;
}

// One entry: mostly a single word of `shortest` to `longest` letters, with
// most lengths near the middle; 7 % are two shorter words.
QString entry(Random &random, const Letters &letters, int shortest, int longest, bool &twoWords)
{
    // Reported through the reference, because make() counts such entries. Their words have 3 to 7
    // letters each and ignore `shortest` and `longest`.
    twoWords = random.chance(7);
    if (twoWords)
        return word(random, letters, 3 + random.below(5)) + QLatin1Char(' ') +
               word(random, letters, 3 + random.below(5));
    // The two draws of 0 to 3 add at most 6, and the tail covers the rest. With 3 and 14 the tail
    // is 5, so lengths run from 3 to 3 + 3 + 3 + 5 = 14. `longest` must be at least `shortest` +
    // 6, or the tail turns negative.
    const int tail = longest - shortest - 6; // the rare long words
    const int length = shortest + random.below(4) + random.below(4) + (random.chance(33) ? random.below(tail + 1) : 0);
    return word(random, letters, length);
}

bool hasNonAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return true;
    }
    return false;
}

// exec() reports an error only through its return value; throwing here stops make() before its
// commit.
void run(QSqlQuery &query)
{
    if (!query.exec())
        throw Failure(query.lastError().text());
}

} // namespace

int languageCount()
{
    return int(std::size(languages));
}

Made make(const QString &templatePath, const QString &target, const Layout &layout)
{
    // With at least as many categories as languages, each language gets one or more. Zero words is
    // allowed and leaves the categories empty. The check comes before the old target is removed,
    // so a bad layout leaves that file alone.
    if (layout.languages < 1 || layout.languages > languageCount() || layout.categories < layout.languages ||
        layout.words < 0)
        throw Failure(QStringLiteral("Impossible layout: %1 languages, %2 categories, %3 words")
                          .arg(layout.languages)
                          .arg(layout.categories)
                          .arg(layout.words));
    // QFile::copy does not overwrite an existing file, so an old target has to go first.
    QFile::remove(target);
    if (!QFile::copy(templatePath, target))
        throw Failure(QStringLiteral("Cannot copy the template %1 to %2").arg(templatePath, target));
    // The copy takes over the template's permissions; a read-only template would otherwise block
    // the inserts.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    std::unique_ptr<Database> database = Database::open(target);
    Made made;
    {
        // This block ends the life of the connection handle and the queries before the database is
        // closed below.
        QSqlDatabase db = database->connection();
        if (!db.transaction())
            throw Failure(db.lastError().text());

        Random random(layout.seed);
        const Letters englishLetters = lettersOf(english);
        QList<Letters> foreignLetters;
        QList<qint32> languageIds;

        QSqlQuery language(db);
        language.prepare(QStringLiteral("INSERT INTO Languages (Language) VALUES (?)"));
        for (int l = 0; l < layout.languages; ++l) {
            // Position l in foreignLetters and in languageIds means the same language; the
            // category loop relies on both lists growing together.
            foreignLetters << lettersOf(languages[l]);
            language.bindValue(0, QString::fromUtf8(languages[l].name));
            run(language);
            languageIds << language.lastInsertId().toInt();
            ++made.languages;
        }

        QSqlQuery category(db);
        category.prepare(QStringLiteral("INSERT INTO Categories (Category, Language) VALUES (?, ?)"));
        QSqlQuery insertWord(db);
        insertWord.prepare(
            QStringLiteral("INSERT INTO Words (Category, WordEnglish, Article, WordForeign) VALUES (?, ?, ?, ?)"));
        const int topicCount = int(std::size(topics));
        for (int c = 0; c < layout.categories; ++c) {
            // Round the languages, so every language has categories of every size.
            const int l = c % layout.languages;
            const int round = c / layout.languages;
            // With 20 languages, category 425 has l = 5 and round = 21: topic 21 % 20 = 1 and
            // number 21 / 20 + 1 = 2 give "Travel 2" in Swedish. The number keeps names distinct
            // within a language.
            category.bindValue(
                0, QStringLiteral("%1 %2").arg(QLatin1String(topics[round % topicCount])).arg(round / topicCount + 1));
            category.bindValue(1, languageIds.at(l));
            run(category);
            const qint32 categoryId = category.lastInsertId().toInt();
            ++made.categories;

            const Letters &letters = foreignLetters.at(l);
            // The first words % categories categories take one word more, so the counts add up
            // exactly: 10 words in 4 categories give 3, 3, 2, 2.
            const int count = layout.words / layout.categories + (c < layout.words % layout.categories ? 1 : 0);
            for (int w = 0; w < count; ++w) {
                bool twoEnglish = false, twoForeign = false;
                const QString wordEnglish = entry(random, englishLetters, 3, 14, twoEnglish);
                const QString wordForeign = entry(random, letters, 3, 16, twoForeign);
                QVariant article; // Null: the program stores no empty articles
                if (!letters.articles.isEmpty() && random.chance(55)) {
                    article = letters.articles.at(random.below(int(letters.articles.size())));
                    ++made.withArticle;
                }
                // All four values are bound anew for each row. A word without an article binds the
                // null variant, so no article is left over from the row before.
                insertWord.bindValue(0, categoryId);
                insertWord.bindValue(1, wordEnglish);
                insertWord.bindValue(2, article);
                insertWord.bindValue(3, wordForeign);
                run(insertWord);
                ++made.words;
                if (twoEnglish || twoForeign)
                    ++made.twoWordEntries;
                if (hasNonAscii(wordForeign))
                    ++made.nonAscii;
            }
        }
        // Finished statements hold no cursor or lock that could get in the way of the commit.
        language.finish();
        category.finish();
        insertWord.finish();
        if (!db.commit())
            throw Failure(db.lastError().text());
    }
    database->Close();
    return made;
}

} // namespace VocabularyData
