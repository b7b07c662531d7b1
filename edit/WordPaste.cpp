/*
 * Splits pasted text into lines and tabbed parts and stores one word for each line with text,
 * behind the same lesson check as a move.
 */
#include "edit/WordPaste.h"

#include "edit/WordMove.h"

#include "app/Failure.h"
#include "db/Database.h"
#include "db/Transaction.h"

#include <QStringList>

QVector<qint64> pasteWords(Database &db, qint64 categoryId, const QString &text)
{
    Transaction together(db, Transaction::Write);
    requireLesson(db, categoryId);
    QVector<qint64> ids;
    QString lines = text;
    // All line endings become one, since a carriage return left at a line's end would be stored in
    // its last part.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &line : lines.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList parts = line.split(QLatin1Char('\t'));
        QVariant english = parts.value(0), article, foreign;
        if (parts.size() == 2) {
            foreign = parts.at(1);
        } else if (parts.size() >= 3) {
            // Parts beyond the third join the foreign text: "house", "das", "Haus", "neu" gives
            // "Haus neu".
            article = parts.at(1).isEmpty() ? QVariant() : QVariant(parts.at(1));
            foreign = parts.mid(2).join(QLatin1Char(' '));
        }
        db.Execute(QStringLiteral("INSERT INTO Words (Category, WordEnglish, Article, WordForeign) VALUES (?, ?, ?, ?)"), 0,
                   {qlonglong(categoryId), english, article, foreign});
        ids << db.lastInsertId();
    }
    together.commit();
    return ids;
}
