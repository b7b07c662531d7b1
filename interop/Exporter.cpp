/*
 * Writes the words of a category, a language or the whole database to a tab-separated or a KVTML
 * file. Both exports run the same course: the target path is checked, the words are read with the
 * names of their parents, the file is built in memory, and one call puts it on disk. The order of
 * the rows matters beyond looks, because KVTML entry IDs are row positions and its lessons are
 * runs of rows of one category. What stops an export is thrown as a Failure; otherwise the number
 * of words comes back.
 */
#include "interop/Exporter.h"

#include "interop/ArticleSplitter.h"

#include "app/Failure.h"
#include "app/WholeFile.h"
#include "db/Database.h"
#include "interop/KnownLanguages.h"

#include <QDir>
#include <QHash>
#include <QXmlStreamWriter>
#include <algorithm>

namespace {

// One exported word with its parents. readRows fills it by position, so the fields must stay in
// the order of the selected columns.
struct Row
{
    qint64 languageId;
    QString language;
    qint64 categoryId;
    QString category;
    QString english;
    QString article;
    QString foreign;
};

// Words in the order the tree shows their parents: languages and
// categories by ID, words by ID.
QVector<Row> readRows(Database &db, const ExportSelection &selection)
{
    const char *sql = nullptr;
    // The three statements select the same seven columns and differ only in the filter and the
    // sort keys: a scope that fixes a parent need not sort by it. The inner joins leave out a word
    // without a category and a category without a language.
    switch (selection.scope) {
    case ExportSelection::Category:
        sql = "SELECT Languages.ID, Languages.Language, Categories.ID, Categories.Category, "
              "Words.WordEnglish, Words.Article, Words.WordForeign "
              "FROM Words JOIN Categories ON Words.Category = Categories.ID "
              "JOIN Languages ON Categories.Language = Languages.ID "
              "WHERE Categories.ID = ? ORDER BY Words.ID";
        break;
    case ExportSelection::Language:
        sql = "SELECT Languages.ID, Languages.Language, Categories.ID, Categories.Category, "
              "Words.WordEnglish, Words.Article, Words.WordForeign "
              "FROM Words JOIN Categories ON Words.Category = Categories.ID "
              "JOIN Languages ON Categories.Language = Languages.ID "
              "WHERE Languages.ID = ? ORDER BY Categories.ID, Words.ID";
        break;
    case ExportSelection::Everything:
        sql = "SELECT Languages.ID, Languages.Language, Categories.ID, Categories.Category, "
              "Words.WordEnglish, Words.Article, Words.WordForeign "
              "FROM Words JOIN Categories ON Words.Category = Categories.ID "
              "JOIN Languages ON Categories.Language = Languages.ID "
              "ORDER BY Languages.ID, Categories.ID, Words.ID";
        break;
    }
    // The values must match the placeholders in number: the statement for everything has none and
    // gets an empty list, the other two have one.
    QVariantList parameters;
    if (selection.scope != ExportSelection::Everything)
        parameters << qlonglong(selection.id);
    QVector<Row> rows;
    db.ReadRows(QString::fromLatin1(sql), parameters, [&](const RowReader &row) {
        rows.append({row.integer(0), row.text(1), row.integer(2), row.text(3), row.text(4), row.text(5), row.text(6)});
    });
    return rows;
}

// Refused before a row is read, and checked again as the file is written.
void checkTarget(Database &db, const QString &path)
{
    // unfitTarget answers with the reason as text, empty when the path will do. It gets the
    // database's file name because the open database must not be the target.
    if (const QString unfit = unfitTarget(path, db.fileName()); !unfit.isEmpty())
        throw Failure(QStringLiteral("%1 was not written: %2.").arg(QDir::toNativeSeparators(path), unfit));
}

// writeWholeFile returns its reason instead of throwing, and here it becomes the Failure the
// callers expect. Path and reason go into one arg() call, so that a "%2" inside the path stays as
// it is.
void writeExport(Database &db, const QString &path, const QByteArray &bytes)
{
    if (const QString failure = writeWholeFile(path, bytes, db.fileName()); !failure.isEmpty())
        throw Failure(QStringLiteral("%1 was not written: %2.").arg(QDir::toNativeSeparators(path), failure));
}

// The definite articles to declare: the language's own when this program
// knows the language, else the three its words use most.
void definiteArticles(const QString &language, const QVector<Row> &rows, QString definite[3], QString indefinite[3])
{
    // The index into both arrays is the gender, 0 male, 1 female, 2 neutral, and exportKvtml
    // relies on it. A known language needs no counting, so the rows are not looked at.
    if (const KnownLanguage *known = knownLanguageByName(language)) {
        for (int g = 0; g < 3; ++g) {
            definite[g] = known->definite[g];
            indefinite[g] = known->indefinite[g];
        }
        return;
    }
    // Only definite articles are guessed from the words; `indefinite` stays empty for a language
    // that is not known.
    QHash<QString, int> uses;
    for (const Row &row : rows) {
        // A noun of several articles ("der/das") uses each of them: the pair
        // is no article of the language.
        const QStringList pair = ArticleSplitter::pairParts(row.article);
        // An article that is no pair gives no parts and is counted itself. A word with "der/das"
        // adds one to "der" and one to "das", while a word with "der" adds one to "der" alone.
        for (const QString &article : pair.isEmpty() ? QStringList{row.article} : pair) {
            if (!article.isEmpty())
                ++uses[article];
        }
    }
    QStringList common = uses.keys();
    // Most used first, equal counts by text. The hash hands out its keys in no fixed order, so
    // without the second rule the same words could give different files. With "le" 5, "la" 5 and
    // "un" 2 the order is "la", "le", "un".
    std::sort(common.begin(), common.end(), [&uses](const QString &a, const QString &b) {
        return uses.value(a) != uses.value(b) ? uses.value(a) > uses.value(b) : a < b;
    });
    // With fewer than three articles the remaining places stay empty, which exportKvtml reads as
    // "none for this gender".
    for (int g = 0; g < 3 && g < common.size(); ++g)
        definite[g] = common.at(g);
}

} // namespace

// Text without a special character comes back unchanged, the empty string included. A field like
// say "hi" becomes "say ""hi""", with the quotes around it.
QString tsvField(const QString &text)
{
    // A leading "#" is quoted too, because a line that starts with a bare "#" can be read as one
    // of the "#key:value" settings.
    bool quote = text.contains(QLatin1Char('\t')) || text.contains(QLatin1Char('\n')) ||
                 text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('"')) || text.startsWith(QLatin1Char('#'));
    // Blanks at an end would be lost to a reader that trims bare fields. The test for empty text
    // must come first, since front() and back() need a character.
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
        quote = true;
    if (!quote)
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer ones are added; the other way round the outer ones
    // would be doubled as well.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A selection without words is no error here: the file then holds the header row alone and 0 is
// returned.
int exportTsv(Database &db, const QString &path, const ExportSelection &selection)
{
    checkTarget(db, path);
    const QVector<Row> rows = readRows(db, selection);
    // The header and every row follow this one flag, so that the columns cannot drift apart.
    const bool withPlace = selection.scope != ExportSelection::Category;
    QString out;
    // About 40 characters a row is an estimate that saves reallocations; longer text still fits,
    // as the string grows.
    out.reserve(rows.size() * 40 + 64);
    out += withPlace ? QStringLiteral("Language\tCategory\tEnglish\tArticle\tForeign\n")
                     : QStringLiteral("English\tArticle\tForeign\n");
    for (const Row &row : rows) {
        if (withPlace) {
            out += tsvField(row.language);
            out += QLatin1Char('\t');
            out += tsvField(row.category);
            out += QLatin1Char('\t');
        }
        out += tsvField(row.english);
        out += QLatin1Char('\t');
        out += tsvField(row.article);
        out += QLatin1Char('\t');
        out += tsvField(row.foreign);
        out += QLatin1Char('\n');
    }
    writeExport(db, path, out.toUtf8());
    return int(rows.size());
}

int exportKvtml(Database &db, const QString &path, const ExportSelection &selection)
{
    // Tested before the path and the database are touched: the file declares a single foreign
    // identifier, so words of several languages would have nowhere to go.
    if (selection.scope == ExportSelection::Everything)
        throw Failure(QStringLiteral("A KVTML file holds one language: choose a language or a category."));
    checkTarget(db, path);
    const QVector<Row> rows = readRows(db, selection);
    QString language;
    QString title;
    // All rows belong to one language here, so the first row can name it. For a category it names
    // the title too.
    if (!rows.isEmpty()) {
        language = rows.first().language;
        title = selection.scope == ExportSelection::Category ? rows.first().category : language;
    } else {
        // No rows can mean an empty category or language, which still gives a valid file, or one
        // that has been deleted, which must fail. Only a second query tells them apart; it returns
        // two columns in both forms so that one callback serves both.
        bool found = false;
        db.ReadRows(selection.scope == ExportSelection::Category
                        ? QStringLiteral("SELECT Languages.Language, Categories.Category FROM Categories "
                                         "JOIN Languages ON Categories.Language = Languages.ID WHERE Categories.ID = ?")
                        : QStringLiteral("SELECT Language, Language FROM Languages WHERE ID = ?"),
                    {qlonglong(selection.id)}, [&](const RowReader &row) {
                        language = row.text(0);
                        title = row.text(1);
                        found = true;
                    });
        if (!found)
            throw Failure(QStringLiteral("There is nothing to export: the language or category is gone."));
    }
    QString definite[3], indefinite[3];
    definiteArticles(language, rows, definite, indefinite);
    const KnownLanguage *known = knownLanguageByName(language);

    QByteArray bytes;
    // The writer keeps a pointer to `bytes`, which must outlive it. The disk is not touched until
    // the document is complete.
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE kvtml PUBLIC \"kvtml2.dtd\" \"http://edu.kde.org/kvtml/kvtml2.dtd\">"));
    xml.writeStartElement(QStringLiteral("kvtml"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));

    xml.writeStartElement(QStringLiteral("information"));
    xml.writeTextElement(QStringLiteral("generator"), QStringLiteral("velko-VOCABULARY"));
    xml.writeTextElement(QStringLiteral("title"), title);
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("identifiers"));
    const auto identifier = [&xml](const QString &id, const QString &name, const QString &locale, const QString *def,
                                   const QString *indef) {
        xml.writeStartElement(QStringLiteral("identifier"));
        xml.writeAttribute(QStringLiteral("id"), id);
        xml.writeTextElement(QStringLiteral("name"), name);
        xml.writeTextElement(QStringLiteral("locale"), locale);
        bool any = false;
        // An identifier without any article gets no article element at all, as is the case for
        // English below.
        for (int g = 0; g < 3; ++g)
            any = any || !def[g].isEmpty() || !indef[g].isEmpty();
        if (any) {
            static const QString genders[3] = {QStringLiteral("male"), QStringLiteral("female"),
                                               QStringLiteral("neutral")};
            xml.writeStartElement(QStringLiteral("article"));
            xml.writeStartElement(QStringLiteral("singular"));
            for (int kind = 0; kind < 2; ++kind) {
                const QString *articles = kind == 0 ? def : indef;
                xml.writeStartElement(kind == 0 ? QStringLiteral("definite") : QStringLiteral("indefinite"));
                for (int g = 0; g < 3; ++g) {
                    // A gender without an article is left out: {"le", "la", ""} gives a male and a
                    // female element and no neutral one.
                    if (!articles[g].isEmpty())
                        xml.writeTextElement(genders[g], articles[g]);
                }
                xml.writeEndElement();
            }
            xml.writeEndElement();
            xml.writeEndElement();
        }
        xml.writeEndElement();
    };
    const QString none[3];
    // The IDs "0" and "1" given here are what each translation element below refers to.
    identifier(QStringLiteral("0"), QStringLiteral("English"), QStringLiteral("en"), none, none);
    identifier(QStringLiteral("1"), language, known ? known->locale : QString(), definite, indefinite);
    xml.writeEndElement();

    // Entries; the gender of each noun whose article is a definite one.
    QVector<int> genderEntries[3];
    xml.writeStartElement(QStringLiteral("entries"));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        // The entry's ID is its index in `rows`. The lessons and word types below use the same
        // numbers, so no row may be dropped or moved between these passes.
        const QString id = QString::number(i);
        xml.writeStartElement(QStringLiteral("entry"));
        xml.writeAttribute(QStringLiteral("id"), id);
        xml.writeStartElement(QStringLiteral("translation"));
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("0"));
        xml.writeTextElement(QStringLiteral("text"), row.english);
        xml.writeEndElement();
        xml.writeStartElement(QStringLiteral("translation"));
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("1"));
        QString text = row.foreign;
        // An article that joins stands directly before the word, as "l'" and "eau" give "l'eau";
        // others take a blank, as in "der Hund".
        if (!row.article.isEmpty())
            text = ArticleSplitter::joinsWithoutBlank(row.article) ? row.article + row.foreign : row.article + QLatin1Char(' ') + row.foreign;
        xml.writeTextElement(QStringLiteral("text"), text);
        xml.writeEndElement();
        xml.writeEndElement();
        for (int g = 0; g < 3; ++g) {
            // The comparison is exact, and the first match ends the search: where two genders
            // share an article, the word counts for the earlier one. A pair such as "der/das"
            // equals neither of its parts and so gets no gender.
            if (!row.article.isEmpty() && row.article == definite[g]) {
                genderEntries[g] << int(i);
                break;
            }
        }
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("lessons"));
    // The outer loop has no step of its own: the inner one moves `i` past the whole run and takes
    // at least one row. Categories 4, 4, 7 give a lesson with entries 0 and 1 and another with
    // entry 2. Rows not grouped by category would split a lesson in two.
    for (qsizetype i = 0; i < rows.size();) {
        const qint64 category = rows.at(i).categoryId;
        xml.writeStartElement(QStringLiteral("container"));
        xml.writeTextElement(QStringLiteral("name"), rows.at(i).category);
        xml.writeTextElement(QStringLiteral("inpractice"), QStringLiteral("true"));
        for (; i < rows.size() && rows.at(i).categoryId == category; ++i) {
            // An attribute may still follow writeEmptyElement, because the writer closes the tag
            // only when something else is written.
            xml.writeEmptyElement(QStringLiteral("entry"));
            xml.writeAttribute(QStringLiteral("id"), QString::number(i));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("wordtypes"));
    xml.writeStartElement(QStringLiteral("container"));
    xml.writeTextElement(QStringLiteral("name"), QStringLiteral("Noun"));
    xml.writeTextElement(QStringLiteral("specialwordtype"), QStringLiteral("noun"));
    static const char *const names[3] = {"Male", "Female", "Neutral"};
    static const char *const special[3] = {"noun/male", "noun/female", "noun/neutral"};
    // The gender containers sit inside the noun container and are written even when no entry
    // belongs to them.
    for (int g = 0; g < 3; ++g) {
        xml.writeStartElement(QStringLiteral("container"));
        xml.writeTextElement(QStringLiteral("name"), QLatin1String(names[g]));
        xml.writeTextElement(QStringLiteral("specialwordtype"), QLatin1String(special[g]));
        for (const int entry : std::as_const(genderEntries[g])) {
            xml.writeStartElement(QStringLiteral("entry"));
            xml.writeAttribute(QStringLiteral("id"), QString::number(entry));
            xml.writeEmptyElement(QStringLiteral("translation"));
            xml.writeAttribute(QStringLiteral("id"), QStringLiteral("1"));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();

    xml.writeEndElement();
    xml.writeEndDocument();

    writeExport(db, path, bytes);
    return int(rows.size());
}

QList<LanguageName> languageNames(Database &db)
{
    QList<LanguageName> out;
    db.ReadRows(QStringLiteral("SELECT ID, Language FROM Languages ORDER BY ID"),
                [&](const RowReader &row) { out.append({row.integer(0), row.text(1)}); });
    return out;
}
