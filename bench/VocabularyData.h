#pragma once

#include <QString>
#include <QtGlobal>

// Made-up vocabularies for the benchmarks: languages with their own letters
// (umlauts, accents, Cyrillic, Greek) and articles, categories spread evenly
// over the languages and words spread evenly over the categories.  The same
// layout and seed always give the same database.
namespace VocabularyData {

struct Layout
{
    int languages = 20; // at most languageCount()
    int categories = 1000;
    int words = 100000;
    quint64 seed = 20240611;
};

struct Made
{
    int languages = 0;
    int categories = 0;
    int words = 0;
    int withArticle = 0;
    int twoWordEntries = 0;
    int nonAscii = 0; // entries with a letter outside ASCII
};

// How many distinct languages the generator knows.
int languageCount();

// Copies the empty template to `target` (replacing it) and fills it in one
// transaction.  Throws a Failure with the engine's message when a step fails.
Made make(const QString &templatePath, const QString &target, const Layout &layout);

} // namespace VocabularyData
