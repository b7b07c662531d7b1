#pragma once

#include "interop/ArticleSplitter.h"
#include "interop/DelimitedText.h"
#include "interop/TextDecoding.h"

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <iterator>
#include <memory>

struct AnkiPackage;
struct KvtmlDocument;

// A file to import, read into one shape whatever its format: named columns
// (a delimited file's columns, a KVTML file's identifiers) and records.
enum class ColumnRole { Text, English, Foreign, Article, Language, Category, Ignored };

struct ImportColumn
{
    QString name;   // from the header row, the "#columns:" line or the identifier; may be empty
    QString locale; // KVTML only
    ColumnRole role = ColumnRole::Text; // what its name says it is
    QStringList articles; // the file's article table for this language (KVTML)
};

struct ImportRecord
{
    QStringList cells;          // one per column, missing cells empty
    QStringList genderArticles; // KVTML: the article a noun's gender gives, per column
    QString lesson;             // KVTML lesson path, or the deck a flash-card line names
    int line = 0;
    qint64 sourceWord = 0;      // a vocabulary database: the word's ID in that file
};

// A recorded answer of a word in another learner's vocabulary database.
struct ImportedAnswer
{
    QString askedAt;
    int direction = 0;
    int grade = 0;
    bool hint = false;
};

// The records of a file: a list, or for delimited text read from a file its
// compact cells (a record is then made when asked for), so that a file of a
// million rows costs little more than its text.
class ImportRecords
{
public:
    qsizetype size() const { return m_compact ? m_cells.size() - m_first : m_list.size(); }
    bool isEmpty() const { return size() == 0; }
    ImportRecord at(qsizetype row) const;
    ImportRecord first() const { return at(0); }
    // A record's parts without making the record; a cell past its last is "".
    QString cell(qsizetype row, qsizetype column) const;
    qsizetype cellCount(qsizetype row) const;
    int line(qsizetype row) const;
    QString lesson(qsizetype row) const;
    QString genderArticle(qsizetype row, qsizetype column) const;
    qsizetype sourceWord(qsizetype row) const { return m_compact ? 0 : m_list.at(row).sourceWord; }

    void clear() { *this = ImportRecords(); }
    void reserve(qsizetype count) { m_list.reserve(count); }
    ImportRecords &operator<<(const ImportRecord &record)
    {
        m_list << record;
        return *this;
    }
    // The records of `cells` from `first` on, each in `lesson`; the cells of
    // `deckColumn` read "Unit::Lesson" as "Unit / Lesson".
    void setCells(const DelimitedCells &cells, qsizetype first, const QString &lesson, int deckColumn);

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ImportRecord;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = ImportRecord;
        const_iterator() = default;
        const_iterator(const ImportRecords *records, qsizetype row) : m_records(records), m_row(row) {}
        ImportRecord operator*() const { return m_records->at(m_row); }
        const_iterator &operator++()
        {
            ++m_row;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_row;
            return before;
        }
        bool operator==(const const_iterator &other) const { return m_row == other.m_row; }

    private:
        const ImportRecords *m_records = nullptr;
        qsizetype m_row = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    QVector<ImportRecord> m_list;
    bool m_compact = false;
    DelimitedCells m_cells;
    qsizetype m_first = 0;
    QString m_lesson;
    int m_deckColumn = -1;
};

enum class ImportFormat { Delimited, Kvtml, Vocabulary, Anki };

struct ImportTable
{
    ImportFormat format = ImportFormat::Delimited;
    QString fileName;  // without folder
    QString title;     // KVTML title, or the file's base name
    QString encoding;  // delimited text only
    QString encodingWarning; // delimited text: the lines with bytes that are not UTF-8, or ""
    int openQuoteLine = 0;   // delimited text: where a quote that never closes began, or 0
    QChar separator;   // delimited text only
    bool headerRow = false;   // the first row named the columns and is not a word
    bool hasLessons = false;  // records carry lessons
    QVector<ImportColumn> columns;
    ImportRecords records;
    // A vocabulary database: the recorded answers of its words, by the
    // words' IDs in that file (ImportRecord::sourceWord), in their order.
    QHash<qint64, QVector<ImportedAnswer>> answers;
    // An Anki package: its notes' GUIDs, decks and reviews (a record's line
    // is its note's number, from 1).
    std::shared_ptr<const AnkiPackage> anki;
};

// Delimited text: a header row is recognised (Auto), forced or refused.
enum class HeaderRow { Auto, Yes, No };

// Reads a .kvtml file as KVTML, a vocabulary database of this program (a
// .mdb, or any SQLite file) as one opened untrusted (VocabularyFile.h;
// `openDatabase` is refused as a source), an .apkg or .colpkg as an Anki
// package (AnkiPackage.h), anything else as delimited text (in
// `encoding`, or the one it is found to be in).  Throws Failure with the
// file system's or the reader's message; refuses, without waiting and
// without reading, anything but a regular file (a pipe, a device, a folder)
// and a file over `maxImportFileSize`, and refuses a file that is not text.
ImportTable readImportFile(const QString &path, QChar separator = QChar(), HeaderRow header = HeaderRow::Auto,
                           TextEncoding encoding = TextEncoding::Auto, const QString &openDatabase = QString());
constexpr qint64 maxImportFileSize = 512LL * 1024 * 1024;

// The bytes of a file to import, with the refusals above; `path` names it
// in the messages.
QByteArray readImportBytes(const QString &path);
ImportTable tableFromDelimited(const DelimitedDocument &doc, const QString &fileName, HeaderRow header);
ImportTable tableFromKvtml(const KvtmlDocument &doc, const QString &fileName);

// Whether a row names columns: every filled cell is a column word (English,
// Article, Foreign, Language, Category) or a language's name, and one is.
bool looksLikeHeader(const QStringList &cells);

// What the user (or the command line) chose.
struct ImportChoices
{
    int englishColumn = -1;
    int foreignColumn = -1;
    int articleColumn = -1;  // -1: none
    int languageColumn = -1; // -1: every word goes to `language`
    QString language;        // used when there is no language column, or its cell is empty
    bool categoriesFromFile = false; // lessons / Category column / deck
    int categoryColumn = -1;
    QString category;        // the one category, or for words in no lesson
    bool splitArticles = false;
    // Importing one's own export, or the same list twice, adds nothing.
    bool skipDuplicates = true;
    // The file's own separator between a word's alternatives (", " or "/"),
    // written as the "; " this program reads; empty: none, the words as
    // they stand.  For both word columns, never for articles.
    QString alternativesSeparator;
    // A vocabulary database: each word's recorded answers come with it.
    bool withAnswers = false;
};

// A word's alternatives separated by `separator` (", " or "/") rewritten
// with "; ".  A comma counts only with a blank after it ("1,5" stays), a
// slash with or without blanks around it; a separator inside parentheses
// stays, and so does a text that would be left with no alternative ("/").
// Any other separator, or none, leaves the text as it is.
QString mapAlternatives(const QString &text, const QString &separator);

// The command line's defaults: English is the column or identifier named
// English (or with an English locale), else the first; the foreign one is
// the next text column; the language is its name unless that is a generic
// word ("Foreign", "Back"); categories come from the file where it has any,
// else one named after the file's title.
ImportChoices defaultChoices(const ImportTable &table);

// The language a column's name or locale gives, or "" when it names none.
QString languageOfColumn(const ImportColumn &column);

struct ImportWord
{
    QString language;
    QString category;
    QString english;
    QString article;
    QString foreign;
    int line = 0;
    QString file; // set when one import reads several files
    QVector<ImportedAnswer> answers; // stored with the word (ImportChoices::withAnswers)
};

struct SkippedRow
{
    int line = 0;
    QString reason;
    QString file;
};

struct PreparedImport
{
    QVector<ImportWord> words;
    QVector<SkippedRow> skipped;
};

// Throws Failure, as prepareWords does, when the choices cannot work.
void checkChoices(const ImportTable &table, const ImportChoices &choices);

// The words as prepareWords makes them, one at a time in the file's order,
// to `take`, and the rows left out to `skip`, so that a big file is stored
// without a list of every word.
void forEachWord(const ImportTable &table, const ImportChoices &choices, const ArticleSplitter &splitter,
                 const std::function<void(ImportWord &)> &take, const std::function<void(SkippedRow &)> &skip,
                 int limit = -1);

// The words as they will be stored.  `splitter` holds the articles to take
// off the foreign word when the choices ask for it.  Throws Failure when the
// choices cannot work (no foreign column, no language).  `limit` >= 0 stops
// after that many records (for a preview).
PreparedImport prepareWords(const ImportTable &table, const ImportChoices &choices, const ArticleSplitter &splitter,
                            int limit = -1);

// The file's own article table for the foreign column (KVTML), for the splitter.
QStringList fileArticles(const ImportTable &table, const ImportChoices &choices);
