#pragma once

#include <QString>
#include <QStringList>

class Database;

// What to export: a category, a language, or everything.
struct ExportSelection
{
    enum Scope { Category, Language, Everything };
    Scope scope = Everything;
    qint64 id = 0; // the category's or the language's ID
};

// Tab-separated UTF-8 with a header row; a category gives English, Article,
// Foreign, a language or everything adds Language and Category in front.
// Fields holding a tab, a line break or a quote, or blanks at an end, are
// quoted so that they read back unchanged.  Written whole or not at all
// (writeWholeFile): the open database, its companion files and anything
// that is not a plain file are refused before a row is read, and on a full
// disk a file already there stays as it was.  Returns the number of words.
// Throws Failure, whose message names the file and says why.
int exportTsv(Database &db, const QString &path, const ExportSelection &selection);

// KVTML 2.0: one language per file (a category, or a language; everything
// is refused), two identifiers (English and the language), one lesson per
// category.  The foreign text carries its article; a noun whose article is
// one of the language's definite articles gets its gender as a word type.
int exportKvtml(Database &db, const QString &path, const ExportSelection &selection);

// One field of a tab-separated line, quoted where it must be.
QString tsvField(const QString &text);

// The language names, in ID order, with their IDs; for choosing a language.
struct LanguageName
{
    qint64 id;
    QString name;
};
QList<LanguageName> languageNames(Database &db);
