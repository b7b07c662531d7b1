#pragma once

// The main window on a database file the test names, driven as a user
// drives it: a click on a category node, words typed into the grid's blank
// row and saved by leaving it.  Used by the window tests here and by the
// helper processes the crash and two-instance tests start.

#include "common/MainWindow.h"

#include "db/Database.h"

// The shared fixture's tree(), node(), open(), typeWord() and editWord()
// are what these tests drive.
struct VocabularyWindow : MainWindow
{
    // Opens `databasePath` as the stored database; the template copy and
    // the file dialog never come into it.
    explicit VocabularyWindow(const QString &databasePath)
        : MainWindow({.source = Source::Stored, .storedDatabase = databasePath, .show = true})
    {
    }
};

// "english|article|foreign" of a category's words in ID order, read through
// a connection of its own.
inline QStringList storedWords(const QString &databasePath, qint32 category)
{
    auto db = Database::open(databasePath);
    auto rs = db->OpenRecordset(
        QStringLiteral("SELECT WordEnglish, Article, WordForeign FROM Words WHERE Category = %1 ORDER BY ID")
            .arg(category),
        Db::dbOpenSnapshot);
    QStringList out;
    auto shown = [](const QVariant &v) { return v.isNull() ? QStringLiteral("<null>") : v.toString(); };
    for (; !rs->EOF_(); rs->MoveNext()) {
        out << shown(rs->Field(QStringLiteral("WordEnglish"))) + QLatin1Char('|') +
                   shown(rs->Field(QStringLiteral("Article"))) + QLatin1Char('|') +
                   shown(rs->Field(QStringLiteral("WordForeign")));
    }
    return out;
}

// SQLite's own verdict on the file: "ok" when nothing is damaged.
inline QString integrityCheck(const QString &databasePath)
{
    auto db = Database::open(databasePath);
    auto rs = db->OpenRecordset(QStringLiteral("PRAGMA integrity_check"), Db::dbOpenSnapshot);
    QStringList problems;
    for (; !rs->EOF_(); rs->MoveNext())
        problems << rs->Field(QStringLiteral("integrity_check")).toString();
    return problems.join(QLatin1Char('\n'));
}
