/*
 * Recognises another learner's vocabulary database and turns its rows into an ImportTable.
 * isVocabularyFile judges by the name or the leading bytes alone, without opening the file as a
 * database. tableFromVocabularyFile opens it through UntrustedFile and checks the tables and
 * columns first, because its queries name them outright. It then reads the words and, where they
 * are present, the answers. The two meet through the word's ID: a record keeps it as sourceWord,
 * and the answers are grouped under the same number.
 */
#include "interop/VocabularyFile.h"

#include "app/Failure.h"
#include "db/Database.h"
#include "db/UntrustedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Runs parallel to wordRoles and to the SELECT list of the words: cell c of a record is result
// column c + 1, since column 0 is the ID. A change of order has to be made in all three, and in
// the lesson, which is taken from cell 4, Category.
const QStringList wordColumns{QStringLiteral("English"), QStringLiteral("Article"), QStringLiteral("Foreign"),
                              QStringLiteral("Language"), QStringLiteral("Category")};
const ColumnRole wordRoles[] = {ColumnRole::English, ColumnRole::Article, ColumnRole::Foreign, ColumnRole::Language,
                                ColumnRole::Category};

// Throws at the first missing column, so that a foreign database is refused with a readable reason
// before a query trips over it. The comparison is in lower case, while the message keeps the
// spelling given.
void require(UntrustedFile &file, const QString &path, const QString &table, const QStringList &columns)
{
    const QStringList found = file.columns(table);
    for (const QString &column : columns) {
        if (!found.contains(column.toLower()))
            throw Failure(QStringLiteral("%1: not a vocabulary database: it has no %2 column %3.")
                              .arg(QDir::toNativeSeparators(path), table, column));
    }
}

} // namespace

bool isVocabularyFile(const QString &path)
{
    // A .mdb counts by its name alone, even when it is missing or holds something else.
    if (path.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive))
        return true;
    // Only a regular file is looked into: a pipe would block the read.
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    QFile file(path);
    // The length 16 makes the literal's zero byte part of the comparison: SQLite's header is these
    // 15 characters and a NUL. A shorter file yields fewer bytes and compares unequal.
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

ImportTable tableFromVocabularyFile(const QString &path, const QString &openDatabase)
{
    const std::unique_ptr<UntrustedFile> file = UntrustedFile::open(path, openDatabase);
    const QStringList tables = file->tables();
    // Table names are compared without regard to case, as SQLite itself treats them.
    for (const char *table : {"Languages", "Categories", "Words"}) {
        if (!tables.contains(QLatin1String(table), Qt::CaseInsensitive))
            throw Failure(QStringLiteral("%1: not a vocabulary database: it has no table %2.")
                              .arg(QDir::toNativeSeparators(path), QLatin1String(table)));
    }
    require(*file, path, QStringLiteral("Words"),
            {QStringLiteral("ID"), QStringLiteral("Category"), QStringLiteral("WordEnglish"), QStringLiteral("Article"),
             QStringLiteral("WordForeign")});
    require(*file, path, QStringLiteral("Categories"),
            {QStringLiteral("ID"), QStringLiteral("Category"), QStringLiteral("Language")});
    require(*file, path, QStringLiteral("Languages"), {QStringLiteral("ID"), QStringLiteral("Language")});

    ImportTable table;
    table.format = ImportFormat::Vocabulary;
    table.fileName = QFileInfo(path).fileName();
    table.title = QFileInfo(path).completeBaseName();
    table.hasLessons = true;
    for (qsizetype c = 0; c < wordColumns.size(); ++c) {
        ImportColumn column;
        column.name = wordColumns.at(c);
        column.role = wordRoles[c];
        table.columns << column;
    }
    // Texts only: a number or a blob another tool stored reads as its text,
    // NULL as empty.  A word in no category of the file, or a category in no
    // language, comes with an empty cell and is skipped as such.
    int line = 0;
    file->ReadRows(QStringLiteral("SELECT Words.ID, CAST(Words.WordEnglish AS TEXT), CAST(Words.Article AS TEXT), "
                                  "CAST(Words.WordForeign AS TEXT), CAST(Languages.Language AS TEXT), "
                                  "CAST(Categories.Category AS TEXT) FROM Words "
                                  "LEFT JOIN Categories ON Categories.ID = Words.Category "
                                  "LEFT JOIN Languages ON Languages.ID = Categories.Language ORDER BY Words.ID"),
                   {}, [&](const RowReader &row) {
                       ImportRecord record;
                       record.line = ++line;
                       record.sourceWord = row.integer(0);
                       for (int c = 1; c <= 5; ++c)
                           record.cells << row.text(c).trimmed();
                       record.lesson = record.cells.at(4);
                       table.records << record;
                   });
    // Answers are optional: without the table, or without one of the three columns tested below,
    // the result simply has words and no answers.
    if (tables.contains(QLatin1String("Answers"), Qt::CaseInsensitive)) {
        const QStringList columns = file->columns(QStringLiteral("Answers"));
        if (columns.contains(QLatin1String("word")) && columns.contains(QLatin1String("askedat"))
            && columns.contains(QLatin1String("grade"))) {
            // A missing column is replaced by the constant 0 in the query, so the result always
            // has five columns and such a row reads as direction 0 without a hint.
            const auto optional = [&](const char *name) {
                return columns.contains(QLatin1String(name)) ? QString::fromLatin1(name) : QStringLiteral("0");
            };
            // SQLite can store any type in an ordinary column, so typeof drops rows whose word,
            // grade or time is NULL or of another type. Ordering by ID, or by rowid where there is
            // none, gives each word's list a fixed order.
            file->ReadRows(QStringLiteral("SELECT Word, CAST(AskedAt AS TEXT), %1, Grade, %2 FROM Answers "
                                          "WHERE typeof(Word) = 'integer' AND typeof(Grade) = 'integer' "
                                          "AND typeof(AskedAt) = 'text' ORDER BY %3")
                               .arg(optional("Direction"), optional("Hint"),
                                    columns.contains(QLatin1String("id")) ? QStringLiteral("ID") : QStringLiteral("rowid")),
                           {}, [&](const RowReader &row) {
                               ImportedAnswer answer;
                               answer.askedAt = row.text(1);
                               // Two directions; whatever else a tool stored reads as the first.
                               answer.direction = row.integer(2) == 1 ? 1 : 0;
                               answer.grade = int(row.integer(3));
                               answer.hint = row.integer(4) != 0;
                               table.answers[row.integer(0)].append(answer);
                           });
        }
    }
    return table;
}
