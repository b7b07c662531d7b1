/*
 * Gives the synced rows an identity that outlives their row IDs, and their fields a stamp of the
 * latest change, both kept by triggers inside the database. statements() builds the tables and
 * triggers from SyncSql::entities(), and ensure() creates what is missing and brings the sync
 * tables back in line with the rows. The triggers and ensure() share the one row of SyncClock: it
 * is moved forward first, then the stamps are read from it. contentChecksum() reads through the
 * identities, so it needs ensure() to have run.
 */
#include "sync/SyncSchema.h"

#include "sync/SyncSql.h"

#include "app/Failure.h"
#include "db/Database.h"
#include "db/Transaction.h"
#include "progress/AnswerLog.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>

namespace SyncSchema {

namespace {

// Pasted at the start of each trigger body, hence the closing semicolon. 2440587.5 is the Julian
// day of the Unix epoch, so Last is in milliseconds since 1970. It moves forward even when the
// system clock stands still or is set back: with Last at 1000 and the time at 990, it becomes
// 1001.
const QString tick = QStringLiteral(
    "INSERT OR IGNORE INTO SyncClock (Only, Last, Computer, Name, Origin, Format) "
    "VALUES (1, 0, '', '', lower(hex(randomblob(16))), %1); "
    "UPDATE SyncClock SET Last = max(CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER), Last + 1); ")
                         .arg(format);
// Padding to 15 digits makes text order equal number order: 000000000000999 sorts before
// 000000000001000, while 999 would sort after 1000. The computer id decides between equal times.
const QString stamp = QStringLiteral("(SELECT printf('%015d-%s', Last, Computer) FROM SyncClock)");

// ID points to the row in the entity's own table and is local to this database; Uid is what other
// computers know the row by.
QString createTable(const SyncSql::Entity &e)
{
    QStringList columns{QStringLiteral("ID INTEGER PRIMARY KEY"), QStringLiteral("Uid TEXT NOT NULL UNIQUE")};
    for (const QString &column : e.stampColumns())
        columns << column + QStringLiteral(" TEXT");
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(e.syncTable, columns.join(QStringLiteral(", ")));
}

QStringList triggers(const SyncSql::Entity &e)
{
    QStringList stamps, changed;
    // A new row gets the same stamp in all its stamp columns.
    stamps.fill(stamp, e.stampColumns().size());
    if (e.fields.isEmpty()) {
        changed << QStringLiteral("Stamp = %1").arg(stamp);
    } else {
        // Only a field whose value changed gets a new stamp. IS treats two NULLs as equal, and
        // COLLATE BINARY makes a change from "haus" to "Haus" count even if the column ignores
        // case.
        for (const QString &field : e.fields)
            changed << QStringLiteral("%1Stamp = CASE WHEN old.%1 IS new.%1 COLLATE BINARY THEN %1Stamp ELSE %2 END")
                           .arg(field, stamp);
    }
    // Only the insert trigger looks at Merging; updates and deletions during a merge are stamped
    // as usual. The update trigger carries a changed row ID over to the sync table. The delete
    // trigger copies the Uid into SyncGone before it removes the sync row, the one place that
    // holds it. stamp has to go in with the last arg() call: it contains %015d, whose %01 a later
    // arg() would take for a place marker.
    return {
        // A merge writes the identities of the rows it brings itself.
        QStringLiteral("CREATE TRIGGER %1OnInsert AFTER INSERT ON %2 "
                       "WHEN NOT EXISTS (SELECT 1 FROM SyncClock WHERE Merging = 1) BEGIN %3"
                       "INSERT OR REPLACE INTO %1 (ID, Uid, %4) VALUES (new.ID, lower(hex(randomblob(16))), %5); END")
            .arg(e.syncTable, e.table, tick, e.stampColumns().join(QStringLiteral(", ")),
                 stamps.join(QStringLiteral(", "))),
        QStringLiteral("CREATE TRIGGER %1OnUpdate AFTER UPDATE ON %2 BEGIN %3"
                       "UPDATE OR REPLACE %1 SET ID = new.ID, %4 WHERE ID = old.ID; END")
            .arg(e.syncTable, e.table, tick, changed.join(QStringLiteral(", "))),
        QStringLiteral("CREATE TRIGGER %1OnDelete AFTER DELETE ON %2 BEGIN %3"
                       "INSERT OR REPLACE INTO SyncGone (Uid, Kind, Stamp) SELECT Uid, %4, %5 FROM %1 WHERE ID = old.ID%6; "
                       "DELETE FROM %1 WHERE ID = old.ID; END")
            .arg(e.syncTable, e.table, tick)
            .arg(e.kind)
            .arg(stamp,
                 // An answer that goes with its word needs no tombstone: the word's
                 // keeps it away, and one of its own would stay if the word came back.
                 e.kind == SyncSchema::Answer ? QStringLiteral(" AND EXISTS (SELECT 1 FROM Words WHERE ID = old.Word)")
                                              : QString()),
    };
}

// Turns "CREATE TABLE SyncGone" into "CREATE TABLE IF NOT EXISTS SyncGone", so that ensure() can
// run over a schema that is partly there. SQLite then checks the name only: an existing trigger
// keeps its old body.
QString ifMissing(QString sql)
{
    for (const char *what : {"TABLE", "TRIGGER", "INDEX"}) {
        const QString plain = QStringLiteral("CREATE %1 ").arg(QLatin1String(what));
        if (sql.startsWith(plain))
            return sql.replace(0, plain.size(), plain + QStringLiteral("IF NOT EXISTS "));
    }
    return sql;
}

} // namespace

QStringList statements()
{
    // CHECK (Only = 1) on the primary key limits SyncClock to one row. The subquery in stamp and
    // the updates without WHERE rely on that.
    QStringList all{
        QStringLiteral("CREATE TABLE SyncClock (Only INTEGER PRIMARY KEY CHECK (Only = 1), Last INTEGER NOT NULL, "
                       "Computer TEXT NOT NULL, Name TEXT NOT NULL, Origin TEXT NOT NULL, Format INTEGER NOT NULL, "
                       "Merging INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE SyncGone (Uid TEXT PRIMARY KEY, Kind INTEGER, Stamp TEXT)"),
    };
    for (const SyncSql::Entity &e : SyncSql::entities())
        all << createTable(e);
    for (const SyncSql::Entity &e : SyncSql::entities())
        all << triggers(e);
    return all;
}

// A further entity needs its sync table added to this list and to the number 6 below.
bool present(Database &db)
{
    int found = 0;
    db.ReadRows(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                               "('SyncClock', 'SyncGone', 'SyncLanguages', 'SyncCategories', 'SyncWords', 'SyncAnswers')"),
                [&](const RowReader &row) { found = int(row.integer(0)); });
    return found == 6;
}

namespace {

// Tells whether ensure() can leave the database alone: all tables there, as many triggers as
// statements() makes, and as many sync rows as rows for each entity. Four entities with three
// triggers each would need 12.
bool whole(Database &db)
{
    if (!present(db))
        return false;
    const QStringList all = statements();
    const qsizetype triggerCount = std::count_if(all.begin(), all.end(), [](const QString &s) {
        return s.startsWith(QLatin1String("CREATE TRIGGER"));
    });
    int found = 0;
    db.ReadRows(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'Sync%On%'"),
                [&](const RowReader &row) { found = int(row.integer(0)); });
    if (found != triggerCount)
        return false;
    bool aligned = true;
    for (const SyncSql::Entity &e : SyncSql::entities())
        db.ReadRows(QStringLiteral("SELECT (SELECT count(*) FROM %1) = (SELECT count(*) FROM %2)").arg(e.table, e.syncTable),
                    [&](const RowReader &row) { aligned = aligned && row.integer(0) == 1; });
    return aligned;
}

} // namespace

void ensure(Database &db, const QString &computerId, const QString &computerName)
{
    // The triggers of the answers can only be created on a table that exists.
    if (!AnswerSchema::exists(db))
        AnswerSchema::ensure(db);
    // With both arguments empty there is nothing to compare, and the stored id and name stay.
    // Otherwise same becomes true only if a clock row holds exactly these two values.
    bool same = true;
    if (!computerId.isEmpty() || !computerName.isEmpty()) {
        same = false;
        if (present(db))
            db.ReadRows(QStringLiteral("SELECT Computer = ? AND Name = ? FROM SyncClock"), {computerId, computerName},
                        [&](const RowReader &row) { same = row.integer(0) == 1; });
    }
    // The usual case ends here, without opening a write transaction.
    if (same && whole(db))
        return;
    Transaction transaction(db, Transaction::Write);
    for (const QString &sql : statements())
        db.Execute(ifMissing(sql), Db::dbFailOnError);
    db.Execute(QStringLiteral("INSERT OR IGNORE INTO SyncClock (Only, Last, Computer, Name, Origin, Format) "
                              "VALUES (1, 0, '', '', lower(hex(randomblob(16))), %1)")
                   .arg(format),
               Db::dbFailOnError);
    // An empty id or name leaves the stored one as it is.
    if (!computerId.isEmpty())
        db.Execute(QStringLiteral("UPDATE SyncClock SET Computer = ?"), Db::dbFailOnError, {computerId});
    if (!computerName.isEmpty())
        db.Execute(QStringLiteral("UPDATE SyncClock SET Name = ?"), Db::dbFailOnError, {computerName});
    // The same step as in tick. It comes after the id is set, so the stamp read next carries the
    // right computer, and it makes that stamp newer than those this database gave before.
    db.Execute(QStringLiteral("UPDATE SyncClock SET Last = max(CAST((julianday('now') - 2440587.5) * 86400000 AS "
                              "INTEGER), Last + 1)"),
               Db::dbFailOnError);
    QString now;
    db.ReadRows(QStringLiteral("SELECT printf('%015d-%s', Last, Computer) FROM SyncClock"),
                [&](const RowReader &row) { now = row.text(0); });
    // The order matters: the tombstones take their Uid from the sync rows that the DELETE then
    // removes, and only afterwards do rows without an identity get one. On a first run the sync
    // tables are empty, so just the last step has an effect and every existing row gets a random
    // Uid.
    for (const SyncSql::Entity &e : SyncSql::entities()) {
        // Rows another tool deleted while the triggers were missing.
        db.Execute(QStringLiteral("INSERT OR REPLACE INTO SyncGone (Uid, Kind, Stamp) SELECT Uid, %1, ? FROM %2 "
                                  "WHERE ID NOT IN (SELECT ID FROM %3)")
                       .arg(e.kind)
                       .arg(e.syncTable, e.table),
                   Db::dbFailOnError, {now});
        db.Execute(QStringLiteral("DELETE FROM %1 WHERE ID NOT IN (SELECT ID FROM %2)").arg(e.syncTable, e.table),
                   Db::dbFailOnError);
        QStringList stamps;
        // ?1 is repeated, so the single bound value fills all stamp columns.
        for (qsizetype i = 0; i < e.stampColumns().size(); ++i)
            stamps << QStringLiteral("?1");
        db.Execute(QStringLiteral("INSERT INTO %1 (ID, Uid, %2) SELECT ID, lower(hex(randomblob(16))), %3 FROM %4 "
                                  "WHERE ID NOT IN (SELECT ID FROM %1)")
                       .arg(e.syncTable, e.stampColumns().join(QStringLiteral(", ")), stamps.join(QStringLiteral(", ")),
                            e.table),
                   Db::dbFailOnError, {now});
    }
    transaction.commit();
}

// Four 32-bit numbers from the system's generator make 16 bytes, thus 32 lower-case hex digits,
// the form the sync settings expect.
QString newComputerId()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QByteArray bytes(reinterpret_cast<const char *>(words), sizeof words);
    return QString::fromLatin1(bytes.toHex());
}

// Equal content gives an equal checksum whatever the row IDs: parents are named by Uid, and the
// lines are sorted before hashing. Stamps and tombstones do not count. The result is the first 16
// hex digits of the SHA-256, that is 64 bits.
QString contentChecksum(Database &db)
{
    QStringList lines;
    const auto add = [&](const QString &sql) {
        db.ReadRows(sql, [&](const RowReader &row) {
            QStringList values;
            // Written as \N, a NULL differs from an empty text.
            for (int i = 0; i < row.columnNames().size(); ++i)
                values << (row.isNull(i) ? QStringLiteral("\\N") : row.text(i));
            lines << values.join(QLatin1Char('\t'));
        });
    };
    add(QStringLiteral("SELECT 'L', s.Uid, l.Language FROM Languages l JOIN SyncLanguages s ON s.ID = l.ID"));
    // The LEFT JOIN keeps a row whose parent is not found, with \N in its place, so it still
    // counts.
    add(QStringLiteral("SELECT 'C', s.Uid, c.Category, sl.Uid FROM Categories c JOIN SyncCategories s ON s.ID = c.ID "
                       "LEFT JOIN SyncLanguages sl ON sl.ID = c.Language"));
    add(QStringLiteral("SELECT 'W', s.Uid, w.WordEnglish, w.Article, w.WordForeign, sc.Uid FROM Words w "
                       "JOIN SyncWords s ON s.ID = w.ID LEFT JOIN SyncCategories sc ON sc.ID = w.Category"));
    // The columns come from the table itself, so one added later is covered without a change here.
    // id and word hold local row IDs and are left out; the removal is case-sensitive and so relies
    // on lower-case names. Sorting makes the order of the columns in the table irrelevant.
    QStringList answerColumns = SyncSql::columnsOf(db, QStringLiteral("Answers"));
    answerColumns.removeAll(QStringLiteral("id"));
    answerColumns.removeAll(QStringLiteral("word"));
    answerColumns.sort();
    QStringList selected;
    for (const QString &column : answerColumns)
        selected << QStringLiteral("a.\"%1\"").arg(column);
    add(QStringLiteral("SELECT 'A', s.Uid, sw.Uid%1 FROM Answers a JOIN SyncAnswers s ON s.ID = a.ID "
                       "LEFT JOIN SyncWords sw ON sw.ID = a.Word")
            .arg(selected.isEmpty() ? QString() : QStringLiteral(", ") + selected.join(QStringLiteral(", "))));
    lines.sort();
    return QString::fromLatin1(
        QCryptographicHash::hash(lines.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

} // namespace SyncSchema

// Has to stay below tick and stamp: objects of one source file are initialised from top to bottom,
// and statements() uses both.
static const Database::OwnSchema ownSync(&SyncSchema::statements); // only its own triggers stay on the tables it watches
