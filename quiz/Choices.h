#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>
#include <QtGlobal>

class Database;
class RandomSource;

// The options a Choose question offers: the right answer and a few others
// (distractors) from the same language and the same side, nouns (a stored
// article) for nouns and other words for the rest, preferring the word's own
// lesson, then words of similar length, then words that look alike, then
// words the learner has confused with it in this test.
//
// No option is ever one the judge would accept for the word asked, nor two
// options the same in that sense: equal in any accepted form (an
// alternative of "a; b", an optional part left out, either of two articles,
// the article left out, letter case, NFC), either way round.  With fewer
// such words there are fewer options, never a repeat.
namespace Choices {

struct Candidate
{
    qint64 id = 0;
    qint64 category = 0;
    qint64 language = 0;
    QString english;
    QString article;
    QString foreign;
};

struct Option
{
    QString text;    // as shown: the answer on the side asked for
    QString meaning; // the other side: what the option means
    qint64 word = 0;
    bool right = false;
};

// The text an option shows of a word, on the foreign side (the article and
// the word, as typed) or the English side.
QString sideText(const Candidate &word, bool foreignSide);
// Whether the judge accepts some form of one as the other, either way round.
bool sameAnswer(const Candidate &a, const Candidate &b, bool foreignSide);

class Pool
{
public:
    Pool() = default;
    explicit Pool(QVector<Candidate> words);
    // The words of the languages of the categories (every word of every
    // language a category of them is in).  Database failures propagate.
    static Pool load(Database &db, const QVector<qint64> &categoryIds);

    qsizetype size() const { return m_words.size(); }
    bool contains(qint64 id) const { return m_byId.contains(id); }
    const Candidate *find(qint64 id) const;

    // At most `count` options for the word `id` (which must be in the
    // pool), the answer on the foreign side or the English side, the right
    // one at a random place.  Only the right one when no other word will do.
    QVector<Option> options(qint64 id, bool foreignSide, int count, RandomSource &random) const;
    // How many valid distractors the word has at most, looked for as
    // options() looks (so a test can tell it cannot start).
    bool hasDistractor(qint64 id, bool foreignSide, RandomSource &random) const;

    // The learner chose `chosen` for `asked`: it is offered again first.
    void noteConfused(qint64 asked, qint64 chosen);

    // The articles stored in the words of a language, each once ("der/das"
    // gives both), the most used first.
    QStringList articlesOf(qint64 language) const;

private:
    QVector<qsizetype> sample(const QVector<qsizetype> &bucket, int most, RandomSource &random) const;

    QVector<Candidate> m_words;
    QHash<qint64, qsizetype> m_byId;
    // Word indices by (category, noun) and by (language, noun).
    QHash<QPair<qint64, bool>, QVector<qsizetype>> m_byCategory;
    QHash<QPair<qint64, bool>, QVector<qsizetype>> m_byLanguage;
    QHash<qint64, QSet<qint64>> m_confused;
    mutable QHash<qint64, QStringList> m_articles;
};

} // namespace Choices
