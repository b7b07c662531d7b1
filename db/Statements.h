#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

// Every statement the program sends to the vocabulary database.  The texts
// are joined from fixed pieces and the program's own numeric IDs; what the
// user typed travels only as a bound parameter.  Texts are compared under
// the program's own collations (see TextCollation), named in the statements:
// DICTIONARY where words are sorted, CASEBLIND where texts are matched.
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
// 12 in the same order, read along the words' sort keys (see WordOrder):
// the first rows come at once however large the category.  For a file whose
// keys are filled (WordOrder::update returned true).
QString wordsOfCategoryByKey(const QString &idText, int sortOrder);
// 13: the words of any of the categories, in no particular order.
QString wordsOfTest(const QVector<qint64> &categoryIds);
// The identical-entries check: pairs of different words of one category
// whose English or foreign words are equal (letter case aside).  Its fields
// are "Words1.ID", "Words1.WordEnglish", "Words1.WordForeign" and the same
// for Words2; the bare names find the Words1 side.
QString identicalEntries(const QString &idText);

} // namespace Statements
