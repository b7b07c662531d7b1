#include "db/Statements.h"

#include <QStringList>

#include <limits>

// The texts are kept piece by piece as they have always been joined; the
// spaces inside the pieces are part of them.
namespace Statements {

namespace {

// The number at the start of a text, as the classic Val reads it: blanks
// skipped, an optional sign, the digits up to the first other character;
// no number gives 0.
qint64 leadingNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            break;
        value = value * 10 + (text.at(i).unicode() - '0');
    }
    return negative ? -value : value;
}

} // namespace

QString startupWords()
{
    return QStringLiteral("SELECT * FROM Words ") + QStringLiteral("  WHERE Category IN ") +
           QStringLiteral("    (SELECT Min(ID) FROM Categories) ");
}

QString deleteOldLanguages()
{
    return QStringLiteral("DELETE FROM Languages ") + QStringLiteral("  WHERE ID NOT IN ") +
           QStringLiteral("    (SELECT Language FROM Categories) ");
}

QString languageOfCategory(const QString &idText)
{
    return QStringLiteral(" SELECT Languages.Language ") + QStringLiteral(" FROM Categories, Languages ") +
           QStringLiteral(" WHERE Languages.ID = Categories.Language ") + QStringLiteral("   AND Categories.ID = ") +
           idText;
}

QString languagesTable()
{
    return QStringLiteral("Languages");
}

QString categoriesWithLanguages()
{
    return QStringLiteral(" SELECT Categories.ID, Categories.Category, Categories.Language, ") +
           QStringLiteral("        Languages.Language AS LanguageDescription ") +
           QStringLiteral(" FROM Categories INNER JOIN Languages ") +
           QStringLiteral("   ON Categories.Language = Languages.ID ");
}

Bound renameLanguage(qint64 id, const QString &name)
{
    return {QStringLiteral("UPDATE Languages SET Language = ? WHERE ID = ?"), {name, qlonglong(id)}};
}

QString languageNames()
{
    return QStringLiteral("SELECT Language FROM Languages");
}

Bound findLanguage(const QString &name)
{
    return {QStringLiteral("SELECT ID, Language FROM Languages WHERE Language = ? COLLATE CASEBLIND"), {name}};
}

QString categoryForSave(const QString &idText)
{
    return QStringLiteral(" SELECT Category, Language ") + QStringLiteral(" FROM Categories ") +
           QStringLiteral(" WHERE ID = ") + idText;
}

QString deleteWordsOfCategory(const QString &idText)
{
    return QStringLiteral("DELETE FROM Words ") + QStringLiteral("  WHERE Category = ") + idText;
}

QString deleteCategory(const QString &idText)
{
    return QStringLiteral("DELETE FROM Categories ") + QStringLiteral("  WHERE ID = ") + idText;
}

QString wordsOfCategory(const QString &idText, int sortOrder)
{
    QString sql = QStringLiteral("SELECT * FROM Words ") + QStringLiteral("WHERE Category = ") +
                  QString::number(leadingNumber(idText));
    if (sortOrder == 0)
        sql += QStringLiteral(" ORDER BY WordEnglish COLLATE DICTIONARY ");
    else if (sortOrder == 1)
        sql += QStringLiteral(" ORDER BY WordForeign COLLATE DICTIONARY ");
    return sql;
}

QString wordsOfCategoryByKey(const QString &idText, int sortOrder)
{
    if (sortOrder != 0 && sortOrder != 1)
        return wordsOfCategory(idText, sortOrder);
    const QString field = sortOrder == 0 ? QStringLiteral("WordEnglish") : QStringLiteral("WordForeign");
    const QString key = sortOrder == 0 ? QStringLiteral("EnglishKey") : QStringLiteral("ForeignKey");
    // The index on (Category, key) gives the rows in key order; only rows
    // whose keys tie are compared in full, a few at a time.
    return QStringLiteral("SELECT Words.* FROM WordKeys INNER JOIN Words ON Words.ID = WordKeys.ID "
                          "WHERE WordKeys.Category = ") +
           QString::number(leadingNumber(idText)) + QStringLiteral(" ORDER BY WordKeys.") + key +
           QStringLiteral(", Words.") + field + QStringLiteral(" COLLATE DICTIONARY ");
}

QString wordsOfTest(const QVector<qint64> &categoryIds)
{
    // The words of any of the categories.  One IN list, not a chain of ORs:
    // SQLite then seeks each category through its index instead of reading
    // the whole table, and the list has no depth limit.
    QString sql = QStringLiteral(" SELECT * FROM Words ") + QStringLiteral(" WHERE Category IN (");
    for (qsizetype i = 0; i < categoryIds.size(); ++i) {
        if (i > 0)
            sql += QLatin1Char(',');
        sql += QString::number(categoryIds.at(i));
    }
    return sql + QLatin1Char(')');
}

QString identicalEntries(const QString &idText)
{
    // Named by table, as the join's columns have always been called; the
    // record set also finds them by their bare names (the Words1 side).
    return QStringLiteral("SELECT Words1.ID AS \"Words1.ID\", Words1.WordEnglish AS \"Words1.WordEnglish\", "
                          "Words1.WordForeign AS \"Words1.WordForeign\", Words2.ID AS \"Words2.ID\", "
                          "Words2.WordEnglish AS \"Words2.WordEnglish\", Words2.WordForeign AS \"Words2.WordForeign\" "
                          "FROM Words AS Words1, Words AS Words2 "
                          "WHERE Words1.ID <> Words2.ID AND Words1.Category = ") +
           idText + QStringLiteral(" AND Words2.Category = ") + idText +
           QStringLiteral(" AND (Words1.WordEnglish = Words2.WordEnglish COLLATE CASEBLIND"
                          " OR Words1.WordForeign = Words2.WordForeign COLLATE CASEBLIND)"
                          " ORDER BY Words1.ID, Words2.ID");
}

} // namespace Statements
