/*
 * Loads a printout's words in two passes: the first query creates the lessons, the second hands
 * each word to its lesson. A lesson without words stays in the sheet with an empty list. An
 * unknown lesson or language ends in a Failure.
 */
#include "words/WordSheet.h"

#include "app/Failure.h"
#include "db/Database.h"

#include <QHash>

int WordSheet::wordCount() const
{
    int count = 0;
    for (const Lesson &lesson : lessons)
        count += int(lesson.words.size());
    return count;
}

WordSheet WordSheet::read(Database &db, QChar kind, qint64 id)
{
    WordSheet sheet;
    // Goes into both queries with the same parameters, so each must join Categories and Languages;
    // for the whole file it stays empty and nothing is bound.
    QString where;
    QVariantList parameters;
    if (kind == QLatin1Char('T')) {
        where = QStringLiteral(" WHERE Categories.ID = ?");
        parameters << QVariant(id);
    } else if (kind == QLatin1Char('S')) {
        where = QStringLiteral(" WHERE Languages.ID = ?");
        parameters << QVariant(id);
    }
    // Category ID to position in sheet.lessons; a position stays valid when the vector grows, a
    // pointer might not.
    QHash<qint64, int> lessonOf;
    db.ReadRows(QStringLiteral("SELECT Categories.ID AS ID, Categories.Category AS Category, Languages.Language AS "
                               "Language FROM Categories JOIN Languages ON Languages.ID = Categories.Language") +
                    where + QStringLiteral(" ORDER BY Categories.ID"),
                parameters, [&](const RowReader &row) {
                    // Taken before the append, so the size is the new lesson's index: 0 for the
                    // first.
                    lessonOf.insert(row.integer(0), int(sheet.lessons.size()));
                    sheet.lessons.append({row.text(2), row.text(1), {}});
                });
    if (kind == QLatin1Char('T')) {
        if (sheet.lessons.isEmpty())
            throw Failure(QStringLiteral("The lesson to print no longer exists."));
        sheet.title = sheet.lessons.first().language + QStringLiteral(" - ") + sheet.lessons.first().name;
    } else if (kind == QLatin1Char('S')) {
        // Asks Languages directly, since a language without lessons gives no row above but still
        // needs its title.
        db.ReadRows(QStringLiteral("SELECT Language FROM Languages WHERE ID = ?"), {QVariant(id)},
                    [&](const RowReader &row) { sheet.title = row.text(0); });
        if (sheet.title.isNull())
            throw Failure(QStringLiteral("The language to print no longer exists."));
    } else {
        sheet.title = QStringLiteral("Vocabulary");
    }
    const QString words = QStringLiteral("SELECT Words.Category, Words.WordEnglish, Words.Article, Words.WordForeign "
                                         "FROM Words JOIN Categories ON Categories.ID = Words.Category "
                                         "JOIN Languages ON Languages.ID = Categories.Language") +
                          where + QStringLiteral(" ORDER BY Words.Category, Words.ID");
    db.ReadRows(words, parameters, [&](const RowReader &row) {
        // A word whose category the first query did not return is skipped.
        const auto lesson = lessonOf.constFind(row.integer(0));
        if (lesson != lessonOf.cend())
            sheet.lessons[*lesson].words.append({row.text(1), row.text(2), row.text(3)});
    });
    return sheet;
}
