#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

// Every statement the program sends to the vocabulary database.  The texts
// are joined from fixed pieces and the program's own numeric IDs; what the
// user typed travels only as a bound parameter.
namespace Statements {

struct Bound
{
    QString text;
    QVariantList parameters;
};

QString startupWords();                               // 1
QString deleteOldLanguages();                         // 2
QString languageOfCategory(const QString &idText);    // 3
QString languagesTable();                             // 4: the table name
QString categoriesWithLanguages();                    // 5
Bound renameLanguage(qint64 id, const QString &name); // 6
QString languageNames();                              // 7
Bound findLanguage(const QString &name);              // 8
QString categoryForSave(const QString &idText);       // 9
QString deleteWordsOfCategory(const QString &idText); // 10
QString deleteCategory(const QString &idText);        // 11
// 12: `idText` is read as a number first (" 5" gives "5"); sort 0 orders by
// WordEnglish, 1 by WordForeign, anything else not at all.
QString wordsOfCategory(const QString &idText, int sortOrder);
QString wordsOfTest(const QVector<qint64> &categoryIds); // 13
// The identical-entries check: pairs of different words of one category
// whose English or foreign words are equal (letter case aside).  Its fields
// are "Words1.ID", "Words1.WordEnglish", "Words1.WordForeign" and the same
// for Words2; the bare names find the Words1 side.
QString identicalEntries(const QString &idText);

} // namespace Statements
