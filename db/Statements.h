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

QString startupWords();                                  // 1
QString deleteOldLanguages();                            // 2
QString languageOfCategory(const QString &idText);       // 3
QString languagesTable();                                // 4: the table name
QString categoriesWithLanguages();                       // 5
Bound renameLanguage(qint32 id, const QString &name);    // 6
QString languageNames();                                 // 7
Bound findLanguage(const QString &name);                 // 8
QString categoryForSave(const QString &idText);          // 9
QString deleteWordsOfCategory(const QString &idText);    // 10
QString deleteCategory(const QString &idText);           // 11
QString wordsOfCategory(const QString &idText, int sortOrder); // 12
QString wordsOfTest(const QVector<qint32> &categoryIds); // 13
QString identicalEntries(const QString &idText);         // the identical-entries check

} // namespace Statements
