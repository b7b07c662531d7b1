/*
 * Keeps a register of functions that give CREATE statements and uses it to tell the program's own
 * triggers from other ones in an open database. Parts register through the OwnSchema constructor;
 * the definitions are brought to one form and cached, and the table names are taken from them.
 * Triggers and views in the file's schema are then matched against both lists, and what does not
 * belong is dropped in one transaction. The register and the cache are shared by all callers, so
 * one mutex guards them, and it is released before a registered function is called.
 */
#include "db/SchemaCheck.h"

#include "db/Database.h"
#include "db/Engine.h"
#include "db/Transaction.h"

#include <QDir>
#include <QRegularExpression>

#include <mutex>
#include <vector>

namespace {

// Created on the first call, as are the two lists below, so a constructor of a static object in
// another source file can already register through it.
std::mutex &ownLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<QStringList (*)()> &owners()
{
    static std::vector<QStringList (*)()> list;
    return list;
}

std::vector<QStringList (*)()> &asideKeepers()
{
    static std::vector<QStringList (*)()> list;
    return list;
}

QStringList namesKeptAside()
{
    // The list is copied under the lock and its functions run after it: the mutex is not
    // recursive, so a keeper that registered something itself would otherwise block forever.
    std::vector<QStringList (*)()> list;
    {
        const std::lock_guard<std::mutex> hold(ownLock());
        list = asideKeepers();
    }
    QStringList names;
    for (const auto keeper : list)
        names << keeper();
    return names;
}

const char *const vocabularyTables[] = {"Languages", "Categories", "Words"};

QString tableCreated(const QString &canonicalSql)
{
    // Expects text from canonical(), where the name directly follows the kind: "CREATE TABLE
    // Words(ID" gives "Words". An index, a view or a trigger gives an empty string.
    static const QRegularExpression table(QStringLiteral("^CREATE TABLE \"?([A-Za-z_][A-Za-z0-9_]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = table.match(canonicalSql);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The table a trigger definition is on: the first ON before its body.
QString triggerTable(const QString &canonicalSql)
{
    // The lazy match stops at the first " ON " that fits, so "CREATE TRIGGER t AFTER INSERT ON
    // Words BEGIN" gives "Words". It relies on canonical() having turned line breaks into spaces,
    // as the dot matches no line break.
    static const QRegularExpression on(
        QStringLiteral("^CREATE TRIGGER .*? ON (?:\"?main\"?\\.)?\"?([A-Za-z_][A-Za-z0-9_]*)\"? .*?BEGIN"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = on.match(canonicalSql);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

Database::OwnSchema::OwnSchema(QStringList (*statements)(), QStringList (*keptAside)())
{
    // Only the pointers are stored here; the statements are first asked for when a check needs
    // them. A null `keptAside` means the part keeps no names aside.
    const std::lock_guard<std::mutex> hold(ownLock());
    owners().push_back(statements);
    if (keptAside)
        asideKeepers().push_back(keptAside);
}

namespace SchemaCheck {

QString canonical(const QString &sql)
{
    static const QRegularExpression head(
        QStringLiteral("^\\s*CREATE\\s+(?:TEMP\\s+|TEMPORARY\\s+)?(TRIGGER|VIEW|TABLE|INDEX|UNIQUE\\s+INDEX)\\s+"
                       "(?:IF\\s+NOT\\s+EXISTS\\s+)?(?:(?:\"main\"|main|\"temp\"|temp)\\s*\\.\\s*)?"),
        QRegularExpression::CaseInsensitiveOption);
    QString text = sql;
    const QRegularExpressionMatch match = head.match(text);
    // Rewrites only the head: "create temp trigger if not exists main.T" becomes "CREATE TRIGGER
    // T". The rest keeps its letter case, so definitions that differ in case there count as
    // different.
    if (match.hasMatch())
        text.replace(0, match.capturedLength(), QStringLiteral("CREATE ") + match.captured(1).toUpper() + QLatin1Char(' '));
    // Each run of blanks one space; by hand, as a regular expression over
    // every statement cost the start-up more than all the rest of the check.
    QString collapsed;
    collapsed.reserve(text.size());
    bool blank = false;
    for (const QChar c : std::as_const(text)) {
        if (c.isSpace()) {
            blank = true;
            continue;
        }
        // A blank is written only once another character follows, so leading and trailing blanks
        // vanish.
        if (blank && !collapsed.isEmpty())
            collapsed += QLatin1Char(' ');
        blank = false;
        collapsed += c;
    }
    text = collapsed;
    // A loop, since several semicolons may end the text: "END; ;" becomes "END;" and then "END".
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    return text;
}

QStringList ownDefinitions()
{
    // Worked out once for the parts registered so far: every open of a file
    // compares against them, and bringing them to one form by regular
    // expressions was a twentieth of the program's start.
    static std::size_t counted = 0;
    static QStringList cached;
    std::vector<QStringList (*)()> list;
    {
        const std::lock_guard<std::mutex> hold(ownLock());
        // A later registration makes the sizes differ, and everything is worked out again.
        if (counted == owners().size())
            return cached;
        list = owners();
    }
    QStringList definitions;
    for (const auto statements : list) {
        for (const QString &sql : statements())
            definitions << canonical(sql);
    }
    const std::lock_guard<std::mutex> hold(ownLock());
    cached = definitions;
    // Counts the copied list, not the register: a part that registered in the meantime leaves the
    // numbers unequal, so the next call includes it.
    counted = list.size();
    return definitions;
}

QStringList ownTables()
{
    QStringList tables;
    for (const char *table : vocabularyTables)
        tables << QString::fromLatin1(table);
    for (const QString &definition : ownDefinitions()) {
        // At most one of the two names is filled for a definition. SQLite's table names ignore
        // case, so duplicates are looked for that way too.
        for (const QString &table : {tableCreated(definition), triggerTable(definition)}) {
            if (!table.isEmpty() && !tables.contains(table, Qt::CaseInsensitive))
                tables << table;
        }
    }
    return tables;
}

QList<Foreign> foreignObjects(Database &db)
{
    const QStringList own = ownDefinitions();
    const QStringList tables = ownTables();
    // A view can change no row: where a part keeps its tables aside from
    // another program's objects under their names, it is left to that part.
    const QStringList aside = namesKeptAside();
    QList<Foreign> triggers, views;
    db.ReadRows(QStringLiteral("SELECT type, name, tbl_name, sql FROM main.sqlite_schema "
                               "WHERE type IN ('trigger', 'view') ORDER BY type, name"),
                [&](const RowReader &row) {
                    const QString type = row.text(0), name = row.text(1), table = row.text(2);
                    // For a trigger tbl_name is the table or view it is on, for a view it is the
                    // view's own name; one test serves both.
                    if (!tables.contains(table, Qt::CaseInsensitive))
                        return;
                    if (type == QLatin1String("view") && aside.contains(table, Qt::CaseInsensitive))
                        return;
                    if (type == QLatin1String("trigger") && own.contains(canonical(row.text(3))))
                        return;
                    (type == QLatin1String("trigger") ? triggers : views).append(Foreign{type, name});
                });
    // A view's triggers go with it: they are dropped first.
    return triggers + views;
}

QString removeForeignObjects(Database &db)
{
    const QList<Foreign> foreign = foreignObjects(db);
    if (foreign.isEmpty())
        return {};
    QStringList names;
    {
        Transaction transaction(db, Transaction::Write);
        for (const Foreign &object : foreign) {
            // The list was read before the transaction began, so IF EXISTS lets an object that has
            // gone since pass. The name comes from the file and has to be quoted.
            db.Execute(QStringLiteral("DROP %1 IF EXISTS main.%2")
                           .arg(object.type.toUpper(), Engine::quoteIdentifier(object.name)),
                       Db::dbFailOnError);
            names << QStringLiteral("%1 %2").arg(object.type, object.name);
        }
        transaction.commit();
    }
    // The arg() call with several strings fills all places in one pass, so a "%2" within a file
    // name stays as it is.
    return QStringLiteral("'%1' held a %2 that this program did not make, on its tables; removed so that it cannot "
                          "change your words: %3.")
        .arg(QDir::toNativeSeparators(db.fileName()),
             foreign.size() == 1 ? foreign.first().type : QStringLiteral("few objects"), names.join(QStringLiteral(", ")));
}

} // namespace SchemaCheck
