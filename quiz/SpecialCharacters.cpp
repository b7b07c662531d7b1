#include "quiz/SpecialCharacters.h"

#include "db/Database.h"

#include <algorithm>

namespace SpecialCharacters {

namespace {

bool plainAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// A character worth a button: visible, and not something a keyboard types
// anyway (a blank of any width) or that shows nothing (soft hyphen, joiners,
// unpaired halves of a surrogate pair, the mark of broken text).
bool offered(char32_t c)
{
    if (c < 0x80 || QChar::isSpace(c) || c == 0xFFFD)
        return false;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

QString fromCodePoint(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

} // namespace

void Counter::count(char32_t c)
{
    if (!offered(c))
        return;
    c = QChar::toLower(c);
    if (c < m_near.size())
        ++m_near[c];
    else
        ++m_far[c];
}

void Counter::add(const QString &text)
{
    if (plainAscii(text))
        return;
    // A decomposed é (e + combining acute) is offered as the one letter é;
    // answers are judged on the composed form too.  Only text with a
    // combining mark can change, so the rest is not copied.
    const bool marks = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() >= 0x300 && (c.isMark() || c.isSurrogate());
    });
    const QString composed = marks ? text.normalized(QString::NormalizationForm_C) : text;
    const qsizetype size = composed.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = composed.at(i);
        if (c.unicode() < 0x80)
            continue;
        if (c.isHighSurrogate() && i + 1 < size && composed.at(i + 1).isLowSurrogate()) {
            count(QChar::surrogateToUcs4(c, composed.at(i + 1)));
            ++i;
        } else {
            count(c.unicode());
        }
    }
}

QStringList Counter::result(int limit) const
{
    std::vector<std::pair<char32_t, qint64>> ranked;
    for (char32_t c = 0; c < m_near.size(); ++c) {
        if (m_near[c] > 0)
            ranked.emplace_back(c, m_near[c]);
    }
    for (auto it = m_far.cbegin(); it != m_far.cend(); ++it)
        ranked.emplace_back(it.key(), it.value());
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    QStringList letters;
    for (const auto &[c, count] : ranked) {
        if (letters.size() >= limit)
            break;
        letters.append(fromCodePoint(c));
    }
    return letters;
}

QStringList find(const QStringList &texts, int limit)
{
    Counter counter;
    for (const QString &text : texts)
        counter.add(text);
    return counter.result(limit);
}

QString shifted(const QString &character)
{
    const QList<uint> codes = character.toUcs4();
    if (codes.size() != 1)
        return character;
    return fromCodePoint(QChar::toUpper(char32_t(codes.first())));
}

QStringList lettersOfLanguage(Database &db, qint64 categoryId, int limit)
{
    Counter counter;
    db.ReadRows(QStringLiteral("SELECT Words.Article, Words.WordForeign FROM Words "
                               "INNER JOIN Categories ON Words.Category = Categories.ID "
                               "WHERE Categories.Language = (SELECT Language FROM Categories WHERE ID = ?)"),
                {categoryId}, [&](const RowReader &row) {
                    counter.add(row.text(QStringLiteral("Article")));
                    counter.add(row.text(QStringLiteral("WordForeign")));
                });
    return counter.result(limit);
}

} // namespace SpecialCharacters
