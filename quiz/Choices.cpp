#include "quiz/Choices.h"

#include "app/Platform.h"
#include "db/Database.h"
#include "quiz/AnswerCheck.h"

#include <algorithm>

namespace Choices {

namespace {

// Candidates looked at per question in each bucket: enough to find three
// good ones, few enough that a question costs microseconds at any size.
constexpr int samplesPerBucket = 24;

bool isNoun(const Candidate &word)
{
    return !word.article.trimmed().isEmpty();
}

// Every form the learner could type for the word on the side: each
// alternative, with each of its articles and without one.
QStringList forms(const Candidate &word, bool foreignSide)
{
    if (!foreignSide)
        return AnswerCheck::alternatives(word.english);
    QStringList out;
    const QStringList words = AnswerCheck::alternatives(word.foreign);
    QStringList articles = word.article.isEmpty() ? QStringList() : AnswerCheck::articles(word.article);
    for (const QString &alternative : words) {
        for (const QString &article : articles)
            out << AnswerCheck::articleWordForeign(article, alternative);
        out << alternative;
    }
    return out;
}

// The judge accepts `typed` for `word`, or takes it for it with only its
// letter case or article wrong: to a learner choosing, the same answer.
bool accepts(const Candidate &word, const QString &typed, bool foreignSide)
{
    static const AnswerCheck::Rules exact;
    const AnswerCheck::Grade grade =
        foreignSide ? AnswerCheck::judge(typed, word.article, word.foreign, exact, AnswerCheck::Side::Foreign).grade
                    : AnswerCheck::judge(typed, QString(), word.english, exact, AnswerCheck::Side::English).grade;
    return grade == AnswerCheck::Grade::Correct || grade == AnswerCheck::Grade::WrongCase
           || grade == AnswerCheck::Grade::WrongArticle;
}

// Nothing to choose: no letters but blanks and separators.
bool blank(const QString &word)
{
    return std::all_of(word.cbegin(), word.cend(), [](QChar c) { return c.isSpace() || c == QLatin1Char(';'); });
}

int commonStart(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    int i = 0;
    while (i < n && a.at(i).toCaseFolded() == b.at(i).toCaseFolded())
        ++i;
    return i;
}

} // namespace

QString sideText(const Candidate &word, bool foreignSide)
{
    return foreignSide ? AnswerCheck::articleWordForeign(word.article, word.foreign) : word.english;
}

bool sameAnswer(const Candidate &a, const Candidate &b, bool foreignSide)
{
    // The texts as shown count too: shown, they are what the learner reads.
    if (accepts(a, sideText(b, foreignSide), foreignSide) || accepts(b, sideText(a, foreignSide), foreignSide))
        return true;
    const QStringList ofB = forms(b, foreignSide);
    for (const QString &form : ofB)
        if (accepts(a, form, foreignSide))
            return true;
    const QStringList ofA = forms(a, foreignSide);
    for (const QString &form : ofA)
        if (accepts(b, form, foreignSide))
            return true;
    // Stored as nothing but separators, a word has no forms: its text as
    // shown is then all there is to compare.
    return ofA.isEmpty() && ofB.isEmpty() && sideText(a, foreignSide) == sideText(b, foreignSide);
}

Pool::Pool(QVector<Candidate> words) : m_words(std::move(words))
{
    m_byId.reserve(m_words.size());
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        const Candidate &word = m_words.at(i);
        m_byId.insert(word.id, i);
        m_byCategory[{word.category, isNoun(word)}].append(i);
        m_byLanguage[{word.language, isNoun(word)}].append(i);
    }
}

Pool Pool::load(Database &db, const QVector<qint64> &categoryIds)
{
    QVector<Candidate> words;
    QStringList ids;
    for (const qint64 id : categoryIds)
        ids << QString::number(id);
    const QString languages = categoryIds.isEmpty()
                                  ? QStringLiteral("SELECT Language FROM Categories")
                                  : QStringLiteral("SELECT Language FROM Categories WHERE ID IN (%1)").arg(ids.join(QLatin1Char(',')));
    db.ReadRows(QStringLiteral("SELECT Words.ID, Words.Category, Categories.Language, Words.WordEnglish, Words.Article, "
                               "Words.WordForeign FROM Words JOIN Categories ON Categories.ID = Words.Category "
                               "WHERE Categories.Language IN (%1)")
                    .arg(languages),
                [&](const RowReader &row) {
                    Candidate &word = words.emplace_back();
                    word.id = row.integer(0);
                    word.category = row.integer(1);
                    word.language = row.integer(2);
                    word.english = row.text(3);
                    word.article = row.text(4);
                    word.foreign = row.text(5);
                });
    return Pool(std::move(words));
}

const Candidate *Pool::find(qint64 id) const
{
    const auto at = m_byId.constFind(id);
    return at == m_byId.constEnd() ? nullptr : &m_words.at(*at);
}

QVector<qsizetype> Pool::sample(const QVector<qsizetype> &bucket, int most, RandomSource &random) const
{
    if (bucket.size() <= most)
        return bucket;
    QVector<qsizetype> picked;
    picked.reserve(most);
    for (int i = 0; i < most; ++i)
        picked.append(bucket.at(std::min<qsizetype>(qsizetype(random.next() * double(bucket.size())), bucket.size() - 1)));
    return picked;
}

QVector<Option> Pool::options(qint64 id, bool foreignSide, int count, RandomSource &random) const
{
    QVector<Option> out;
    const Candidate *asked = find(id);
    if (!asked)
        return out;
    const bool noun = isNoun(*asked);
    const QString answer = sideText(*asked, foreignSide);
    const QSet<qint64> confused = m_confused.value(id);

    struct Scored
    {
        qsizetype index;
        int lesson;     // 0: the same lesson
        int length;     // 0: within two letters
        int look;       // 0: same start or few edits
        int confusedBy; // 0: confused before
        bool operator<(const Scored &o) const
        {
            return std::tie(lesson, length, look, confusedBy, index) < std::tie(o.lesson, o.length, o.look, o.confusedBy, o.index);
        }
    };
    QVector<Scored> scored;
    QSet<qsizetype> seen;
    const auto consider = [&](const QVector<qsizetype> &bucket) {
        for (const qsizetype i : sample(bucket, samplesPerBucket, random)) {
            const Candidate &c = m_words.at(i);
            if (c.id == id || seen.contains(i))
                continue;
            seen.insert(i);
            if (blank(foreignSide ? c.foreign : c.english))
                continue;
            const QString text = sideText(c, foreignSide);
            const qsizetype lengthApart = std::abs(text.size() - answer.size());
            // Counted only for words short enough that it costs nothing.
            const bool alike = commonStart(text, answer) >= 2
                               || (lengthApart <= 2 && text.size() <= 40 && AnswerCheck::editDistance(text, answer) <= 2);
            scored.append({i, c.category == asked->category ? 0 : 1, lengthApart <= 2 ? 0 : 1, alike ? 0 : 1,
                           confused.contains(c.id) ? 0 : 1});
        }
    };
    consider(m_byCategory.value({asked->category, noun}));
    consider(m_byLanguage.value({asked->language, noun}));
    // Words confused before are always looked at.
    for (const qint64 other : confused) {
        const auto at = m_byId.constFind(other);
        if (at != m_byId.constEnd() && m_words.at(*at).language == asked->language)
            consider({*at});
    }
    QVector<const Candidate *> chosen{asked};
    const auto choose = [&] {
        std::sort(scored.begin(), scored.end());
        for (const Scored &s : scored) {
            if (chosen.size() >= count)
                break;
            const Candidate &c = m_words.at(s.index);
            if (std::none_of(chosen.cbegin(), chosen.cend(), [&](const Candidate *o) { return sameAnswer(*o, c, foreignSide); }))
                chosen.append(&c);
        }
    };
    choose();
    // A noun alone among verbs, or the one verb among nouns: the other kind
    // rather than a question with one answer.
    if (chosen.size() == 1) {
        scored.clear();
        consider(m_byLanguage.value({asked->language, !noun}));
        choose();
    }
    for (const Candidate *c : chosen)
        out.append({sideText(*c, foreignSide), sideText(*c, !foreignSide), c->id, c == asked});
    // The right one at a fair place.
    const qsizetype place = std::min<qsizetype>(qsizetype(random.next() * double(out.size())), out.size() - 1);
    std::swap(out[0], out[place]);
    return out;
}

bool Pool::hasDistractor(qint64 id, bool foreignSide, RandomSource &random) const
{
    return options(id, foreignSide, 2, random).size() > 1;
}

void Pool::noteConfused(qint64 asked, qint64 chosen)
{
    m_confused[asked].insert(chosen);
}

QStringList Pool::articlesOf(qint64 language) const
{
    // Asked before every Articles question: counted once a language.
    const auto known = m_articles.constFind(language);
    if (known != m_articles.constEnd())
        return *known;
    QHash<QString, int> uses;
    for (const qsizetype i : m_byLanguage.value({language, true}))
        for (const QString &article : AnswerCheck::articles(m_words.at(i).article))
            if (!article.trimmed().isEmpty())
                ++uses[article.normalized(QString::NormalizationForm_C)];
    QStringList out = uses.keys();
    std::sort(out.begin(), out.end(), [&](const QString &a, const QString &b) {
        return uses.value(a) != uses.value(b) ? uses.value(a) > uses.value(b) : a < b;
    });
    m_articles.insert(language, out);
    return out;
}

} // namespace Choices
