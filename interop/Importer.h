#pragma once

#include "interop/ImportTable.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <exception>
#include <functional>
#include <memory>

class Database;
struct sqlite3;

struct ImportedCategory
{
    QString language;
    QString category;
    int words = 0;
    bool created = false; // the import made it
};

struct ImportResult
{
    int stored = 0;
    int answers = 0;        // recorded answers stored with the words
    int answersLeft = 0;    // answers that came with words but could not be kept (the file keeps none)
    int duplicates = 0;     // words skipped as already in their category (among `skipped`)
    QVector<ImportedCategory> categories; // in the order first used
    QVector<SkippedRow> skipped;          // the file's and the duplicates, by line
    QVector<qint64> categoryIds;          // beside `categories`
    QStringList notices;                  // what else the import did or left out, for the summary

    // "12 words imported into 2 categories, 4 already there skipped, 3 rows skipped." with the
    // notices after it: "...; 40 cloze notes skipped."
    QString summary() const;
    // The summary, one line per category and one per skipped row (all of
    // them, or the first `maxSkipped`).
    QString details(int maxSkipped = -1) const;
};

// Thrown through the import when the progress callback asks to stop.
struct ImportCancelled : std::exception
{
    const char *what() const noexcept override { return "The import was cancelled."; }
};

// Called now and then with the rows done and the total; false cancels.
using ImportProgress = std::function<bool(qsizetype done, qsizetype total)>;

// Stores the words in one transaction: languages are found by name letter
// case aside (as the category dialog finds them) and made when missing,
// categories likewise within their language.  With `skipDuplicates` a word
// whose English word, article and foreign word equal (exactly) one already
// in its category, or one stored before it, is skipped.  A failure or a
// cancel rolls everything back and throws.  Recorded answers already in the
// file are never touched; a word's answers that come with it (another
// learner's vocabulary) are added for the new word, in their order.
ImportResult storeWords(Database &db, const PreparedImport &prepared, bool skipDuplicates,
                        const ImportProgress &progress = {});

// storeWords one word at a time, for words made while they are stored: the
// transaction begins when the writer is made and is rolled back unless
// finish() is reached.
class WordWriter
{
public:
    WordWriter(Database &db, bool skipDuplicates);
    ~WordWriter();
    WordWriter(const WordWriter &) = delete;
    WordWriter &operator=(const WordWriter &) = delete;

    // Returns the new word's ID, or 0 when it was skipped as a duplicate.
    qint64 add(const ImportWord &word);
    // The connection, for statements of the same transaction.
    sqlite3 *handle() const;
    // Commits.  The result's skipped rows are `skipped` (the file's) and the
    // duplicates, by file and line.
    ImportResult finish(const QVector<SkippedRow> &skipped);

private:
    struct State;
    std::unique_ptr<State> d;
};

// The articles the words of a language (by name, letter case aside) use,
// and for a language this program knows, its singular articles.
QStringList articlesOfLanguage(Database &db, const QString &language);
