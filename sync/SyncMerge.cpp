/*
 * Merges another computer's snapshot into the open database, row by row, within one write
 * transaction. merge() checks the snapshot, loads both files into maps keyed by row identity, and
 * has Merger settle languages, lessons, words and answers in that order, because a row needs its
 * parent's local ID. Stamps decide: the later one wins, per field or per row, and a deletion beats
 * changes no later than itself. Merger updates the local maps as it writes parents, since their
 * children look them up there. New answers wait in a temporary table until flushStage() moves
 * them.
 */
#include "sync/SyncMerge.h"

#include "sync/SyncSchema.h"
#include "sync/SyncSql.h"

#include "app/Failure.h"
#include "db/Database.h"
#include "db/Transaction.h"
#include "db/UntrustedFile.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>

namespace SyncMerge {

namespace {

using Reader = std::function<void(const QString &, const std::function<void(const RowReader &)> &)>;

// One row of either file. The id is valid only in the file it came from. For kinds with stamped
// fields, stamps[i] dates values[i]; an answer has one stamp for the whole row.
struct Row
{
    qint64 id = 0;
    QStringList stamps;
    QVariantList values; // references to other rows as their identities
};

// A stamp starts with its clock padded to 15 digits, so comparing text compares time, and the
// computer part after the dash breaks ties. Without stamps the result is empty, which sorts before
// any real stamp.
QString newest(const QStringList &stamps)
{
    return stamps.isEmpty() ? QString() : *std::max_element(stamps.begin(), stamps.end());
}

// Takes the clock from the front of a stamp: "000000000000700-x" gives 700, and an empty stamp
// gives 0.
qint64 clockOf(const QString &stamp)
{
    return stamp.left(15).toLongLong();
}

// The kind a field refers to, or -1 for a value of its own.
int referenceOf(int kind, int field)
{
    if (kind == SyncSchema::Category && field == 1)
        return SyncSchema::Language;
    if (kind == SyncSchema::Word && field == 0)
        return SyncSchema::Category;
    if (kind == SyncSchema::Answer && field == 0)
        return SyncSchema::Word;
    return -1;
}

// Indexed by kind, so the order must follow the numbers of the kinds in SyncSchema.
const QString syncTableOf[] = {QStringLiteral("SyncLanguages"), QStringLiteral("SyncCategories"),
                               QStringLiteral("SyncWords"), QStringLiteral("SyncAnswers")};

// The columns written for a kind, in the order of Row::values.
QStringList writtenColumns(const SyncSql::Entity &e, const QStringList &answerColumns)
{
    if (e.kind != SyncSchema::Answer)
        return e.fields;
    // The word goes first because referenceOf() expects an answer's reference at field 0.
    return QStringList{QStringLiteral("Word")} + answerColumns;
}

// load() reads these columns by position: ID, identity, stamps, then values. The join passes over
// rows that have no identity.
QString selectOf(const SyncSql::Entity &e, const QStringList &answerColumns)
{
    QStringList columns{QStringLiteral("s.ID"), QStringLiteral("s.Uid")};
    for (const QString &stamp : e.stampColumns())
        columns << QStringLiteral("s.") + stamp;
    const QStringList written = writtenColumns(e, answerColumns);
    for (int i = 0; i < written.size(); ++i) {
        // The same parent can have different IDs in the two files, so a reference is read as the
        // parent's identity, or NULL when none is found.
        const int reference = referenceOf(e.kind, i);
        if (reference >= 0)
            columns << QStringLiteral("(SELECT Uid FROM %1 WHERE ID = t.%2)").arg(syncTableOf[reference], written.at(i));
        else
            columns << QStringLiteral("t.\"%1\"").arg(written.at(i));
    }
    return QStringLiteral("SELECT %1 FROM %2 t JOIN %3 s ON s.ID = t.ID")
        .arg(columns.join(QStringLiteral(", ")), e.table, e.syncTable);
}

// The rows of one file by kind and identity, beside its record of deletions. An identity can stand
// in both, when the row was changed or brought back after its deletion.
struct Side
{
    std::array<QHash<QString, Row>, 4> rows;
    QHash<QString, QString> gone; // identity: stamp of its deletion
    QHash<QString, QVariant> goneKinds;
};

// `answerColumns`: the answers' columns read besides their word (this
// file's own answers need only their word: a newer answer replaces them whole).
void load(Side &side, const Reader &read, const QStringList &answerColumns)
{
    for (const SyncSql::Entity &e : SyncSql::entities()) {
        const int stamps = int(e.stampColumns().size());
        const int values = int(writtenColumns(e, answerColumns).size());
        auto &rows = side.rows[e.kind];
        read(selectOf(e, answerColumns), [&](const RowReader &r) {
            Row row;
            row.id = r.integer(0);
            for (int i = 0; i < stamps; ++i)
                row.stamps << r.text(2 + i);
            // With two stamp columns, the stamps are columns 2 and 3 and the values start at 4.
            for (int i = 0; i < values; ++i)
                row.values << r.value(2 + stamps + i);
            rows.insert(r.text(1), std::move(row));
        });
    }
    read(QStringLiteral("SELECT Uid, Stamp, Kind FROM SyncGone"), [&](const RowReader &r) {
        side.gone.insert(r.text(0), r.text(1));
        side.goneKinds.insert(r.text(0), r.value(2));
    });
}

// Applies the remote side to the live file. The calls build on one another: mergeKind() from
// languages to words, restoreParents(), mergeKind() for answers, then flushStage(). Both sides are
// held by reference and must outlive this object.
class Merger
{
public:
    Merger(Database &live, Side &local, Side &remote, QStringList answerColumns)
        : m_handle(SyncSql::handleOf(live)), m_local(local), m_remote(remote), m_answerColumns(std::move(answerColumns))
    {
    }

    // Weighs the snapshot's rows first, then its deletions. A row known only here is left alone
    // unless the snapshot deleted it. `count` grows by one for a row updated, removed or inserted.
    void mergeKind(const SyncSql::Entity &e, int &count)
    {
        auto &local = m_local.rows[e.kind];
        if (e.kind == SyncSchema::Answer && !m_removedWords.isEmpty()) {
            // The answers of the words deleted went with them (the vocabulary's own trigger).
            for (auto a = local.begin(); a != local.end();) {
                // Value 0 is the identity of the answer's word. Left in the map, the answer would
                // pass for one still here, and an update would go to an ID that is gone.
                if (m_removedWords.contains(a->values.value(0).toString()))
                    a = local.erase(a);
                else
                    ++a;
            }
        }
        const auto &remote = m_remote.rows[e.kind];
        for (auto r = remote.constBegin(); r != remote.constEnd(); ++r) {
            const QString &uid = r.key();
            // The later of the two deletions counts; it is empty when neither side deleted the
            // row.
            const QString tomb = std::max(m_local.gone.value(uid), m_remote.gone.value(uid));
            const auto l = local.find(uid);
            if (l != local.end()) {
                Row merged = *l;
                bool changed = false;
                if (e.fields.isEmpty()) {
                    // One stamp for the whole row.
                    if (r->stamps.value(0) > merged.stamps.value(0)) {
                        // The values move together with the stamp. The id stays the local one, as
                        // merged began as a copy of the local row.
                        merged.stamps = r->stamps;
                        merged.values = r->values;
                        changed = true;
                    }
                } else {
                    // Fields are settled one by one: with local clocks 5 and 9 against remote 7
                    // and 8, the first field comes from the snapshot and the second stays. Equal
                    // stamps keep the local value.
                    for (int i = 0; i < merged.stamps.size() && i < r->stamps.size(); ++i) {
                        if (r->stamps.at(i) > merged.stamps.at(i)) {
                            merged.stamps[i] = r->stamps.at(i);
                            merged.values[i] = r->values.value(i);
                            changed = true;
                        }
                    }
                }
                // A deletion at 100 removes a row last changed at 90 or at 100, but one changed at
                // 120 in any field stays.
                if (!tomb.isEmpty() && newest(merged.stamps) <= tomb) {
                    remove(e, uid, tomb);
                    ++count;
                } else if (changed) {
                    // An unchanged row must not be written: a local answer was loaded with its
                    // word alone and would bind too few values.
                    update(e, uid, merged);
                    ++count;
                }
            } else if (tomb.isEmpty() || newest(r->stamps) > tomb) {
                // An answer whose word is not here gives false and is not counted.
                if (insert(e, uid, *r, r->stamps))
                    ++count;
            }
        }
        // Deletions made there of rows it no longer holds.
        for (auto g = m_remote.gone.constBegin(); g != m_remote.gone.constEnd(); ++g) {
            // A row the snapshot still holds was weighed against this deletion in the loop above.
            if (remote.contains(g.key()))
                continue;
            const auto l = local.constFind(g.key());
            // The deletions of all kinds are gone through here; looking them up in this kind's map
            // picks out its own.
            if (l != local.constEnd() && newest(l->stamps) <= g.value()) {
                remove(e, g.key(), std::max(g.value(), m_local.gone.value(g.key())));
                ++count;
            }
        }
    }

    // Records the snapshot's deletions even for rows this file never had, so an older snapshot
    // from a third computer cannot bring them back. A later stamp already here is kept.
    void keepTombstones()
    {
        SyncSql::Statement keep(m_handle, QStringLiteral("INSERT OR REPLACE INTO SyncGone (Uid, Kind, Stamp) "
                                                         "VALUES (?, ?, ?)"));
        for (auto g = m_remote.gone.constBegin(); g != m_remote.gone.constEnd(); ++g) {
            if (g.value() > m_local.gone.value(g.key())) {
                keep.run({g.key(), m_remote.goneKinds.value(g.key()), g.value()});
                m_local.gone.insert(g.key(), g.value());
            }
        }
    }

    // A lesson or language that went here while a word or lesson that stays
    // still belongs to it comes back, made again as a change of this computer.
    void restoreParents()
    {
        // Lessons come first, so that the pass for languages also sees the lessons just brought
        // back.
        for (const int kind : {int(SyncSchema::Category), int(SyncSchema::Language)}) {
            const SyncSql::Entity &child = SyncSql::entities().at(kind + 1);
            const QString reference = kind == SyncSchema::Category ? QStringLiteral("Category") : QStringLiteral("Language");
            SyncSql::Statement missing(m_handle, QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 IS NOT NULL AND %1 NOT IN "
                                                                "(SELECT ID FROM %3)")
                                                     .arg(reference, child.table, SyncSql::entities().at(kind).table));
            missing.bind({});
            // The IDs are gathered before anything is restored, so no row is inserted into a table
            // this query is still reading.
            QVector<qint64> ids;
            while (missing.step())
                ids << missing.column(0).toLongLong();
            for (const qint64 id : ids) {
                // Only parents this merge removed are known here; another dangling reference is
                // left as it is. Using the old ID again spares the children a change.
                const QString uid = m_removedIds.value(qMakePair(kind, id));
                if (!uid.isEmpty())
                    restore(kind, uid, id);
            }
        }
    }

private:
    // Turns a parent's identity into its ID in this file. A missing language or lesson is restored
    // on the spot under a new ID; a missing word gives null, which makes insert() drop the answer.
    QVariant localId(int kind, const QVariant &uid)
    {
        if (uid.isNull())
            return QVariant();
        const QString key = uid.toString();
        const auto it = m_local.rows[kind].constFind(key);
        if (it != m_local.rows[kind].constEnd())
            return it->id;
        if (kind == SyncSchema::Word)
            return QVariant();
        const qint64 restored = restore(kind, key, 0);
        return restored ? QVariant(restored) : QVariant();
    }

    QVariantList mapped(const SyncSql::Entity &e, const QVariantList &values)
    {
        QVariantList out = values;
        for (int i = 0; i < out.size(); ++i) {
            const int reference = referenceOf(e.kind, i);
            if (reference >= 0)
                out[i] = localId(reference, out.at(i));
        }
        return out;
    }

    // Prepares a statement once per SQL text and reuses it. The map owns it through a pointer, so
    // the reference stays good while others are added, until flushStage() clears the map.
    SyncSql::Statement &statement(const QString &sql)
    {
        auto &slot = m_statements[sql];
        if (!slot)
            slot = std::make_unique<SyncSql::Statement>(m_handle, sql);
        return *slot;
    }

    QString setStamps(const SyncSql::Entity &e)
    {
        QStringList sets;
        for (const QString &column : e.stampColumns())
            sets << column + QStringLiteral(" = ?");
        return sets.join(QStringLiteral(", "));
    }

    // A fresh stamp of this computer's, as the triggers make one.
    QString freshStamp()
    {
        // The clock counts milliseconds since 1970 but always moves forward: if Last is 5000 and
        // the system clock says 4000, it becomes 5001.
        statement(QStringLiteral("UPDATE SyncClock SET Last = max(CAST((julianday('now') - 2440587.5) * 86400000 AS "
                                 "INTEGER), Last + 1)"))
            .run({});
        SyncSql::Statement &read = statement(QStringLiteral("SELECT printf('%015d-%s', Last, Computer) FROM SyncClock"));
        read.bind({});
        const QString stamp = read.step() ? read.column(0).toString() : QString();
        read.bind({});
        return stamp;
    }

    // The insert triggers stand aside while the merge runs (SyncClock.Merging):
    // the row's identity and stamps are the snapshot's, written at once.
    bool insert(const SyncSql::Entity &e, const QString &uid, const Row &row, QStringList stamps, qint64 id = 0)
    {
        // This comes before the row's own insert because it may restore a missing parent, which
        // runs inserts of its own.
        QVariantList values = mapped(e, row.values);
        if (e.kind == SyncSchema::Answer && values.value(0).isNull())
            return false; // an answer to a word that is not here
        // A staged answer is not entered in m_local.rows; no later kind refers to answers.
        if (e.kind == SyncSchema::Answer && !id && !stamps.isEmpty()) {
            stage(uid, stamps.first(), values);
            return true;
        }
        if (stamps.isEmpty()) {
            // Brought back here: a change of this computer's.
            const QString now = freshStamp();
            stamps.fill(now, e.stampColumns().size());
        }
        // The text is built once per kind, separately for inserts with a given ID and those where
        // the database picks one.
        QString &insertSql = m_insertSql[e.kind][id ? 1 : 0];
        if (insertSql.isEmpty()) {
            QStringList quoted, marks;
            for (const QString &column : writtenColumns(e, m_answerColumns)) {
                quoted << QStringLiteral("\"%1\"").arg(column);
                marks << QStringLiteral("?");
            }
            if (id) {
                quoted.prepend(QStringLiteral("ID"));
                marks.prepend(QStringLiteral("?"));
            }
            insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(e.table, quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            QStringList syncMarks{QStringLiteral("?"), QStringLiteral("?")};
            for (qsizetype i = 0; i < e.stampColumns().size(); ++i)
                syncMarks << QStringLiteral("?");
            m_identitySql[e.kind] = QStringLiteral("INSERT OR REPLACE INTO %1 (ID, Uid, %2) VALUES (%3)")
                                        .arg(e.syncTable, e.stampColumns().join(QStringLiteral(", ")),
                                             syncMarks.join(QStringLiteral(", ")));
        }
        if (id)
            values.prepend(id);
        statement(insertSql).run(values);
        // Must be read before the next insert, which may change it.
        const qint64 newId = id ? id : sqlite3LastId();
        QVariantList bound{newId, uid};
        for (const QString &s : std::as_const(stamps))
            bound << s;
        statement(m_identitySql[e.kind]).run(bound);
        // The values are kept as identities, not as the local IDs just bound, because localId()
        // expects identities.
        Row kept = row;
        kept.id = newId;
        kept.stamps = stamps;
        m_local.rows[e.kind].insert(uid, kept);
        return true;
    }

    // Answers come by the hundred thousand: they wait in a table of this
    // connection and go in with two statements (their IDs handed out here,
    // after every ID the file has given), which costs a fraction of two
    // statements each.
    void stage(const QString &uid, const QString &stampText, const QVariantList &values)
    {
        if (!m_staging) {
            QStringList columns{QStringLiteral("NewID INTEGER PRIMARY KEY"), QStringLiteral("Uid"), QStringLiteral("Stamp"),
                                QStringLiteral("Word")};
            QStringList marks{QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")};
            for (const QString &column : m_answerColumns) {
                columns << QStringLiteral("\"%1\"").arg(column);
                marks << QStringLiteral("?");
            }
            statement(QStringLiteral("DROP TABLE IF EXISTS temp.SyncStage")).run({});
            SyncSql::Statement(m_handle, QStringLiteral("CREATE TEMP TABLE SyncStage (%1)").arg(columns.join(QStringLiteral(", "))))
                .run({});
            // Takes the larger of the highest ID ever given and the highest in use: if 50 was
            // given and deleted and 48 is the highest left, numbering starts at 51.
            SyncSql::Statement next(m_handle, QStringLiteral("SELECT max(coalesce((SELECT seq FROM main.sqlite_sequence WHERE "
                                                             "name = 'Answers'), 0), coalesce((SELECT max(ID) FROM main.Answers), 0))"));
            next.bind({});
            m_nextAnswerId = next.step() ? next.column(0).toLongLong() + 1 : 1;
            m_stageSql = QStringLiteral("INSERT INTO temp.SyncStage VALUES (%1)").arg(marks.join(QStringLiteral(", ")));
            m_staging = true;
        }
        // Bound by position, so the order must match the CREATE TABLE above: ID, identity, stamp,
        // word, then the shared columns.
        QVariantList bound{m_nextAnswerId++, uid, stampText};
        bound << values;
        statement(m_stageSql).run(bound);
        ++m_staged;
    }

public:
    // Moves the staged answers into the live tables and returns how many there were, or 0 when
    // none was staged. The rows and their identities share NewID, which ties the two inserts
    // together.
    int flushStage()
    {
        if (!m_staging)
            return 0;
        QStringList quoted;
        for (const QString &column : m_answerColumns)
            quoted << QStringLiteral("\"%1\"").arg(column);
        const QString columns = quoted.isEmpty() ? QString() : QStringLiteral(", ") + quoted.join(QStringLiteral(", "));
        SyncSql::Statement(m_handle, QStringLiteral("INSERT INTO main.Answers (ID, Word%1) SELECT NewID, Word%1 FROM "
                                                    "temp.SyncStage ORDER BY NewID")
                                         .arg(columns))
            .run({});
        SyncSql::Statement(m_handle, QStringLiteral("INSERT OR REPLACE INTO main.SyncAnswers (ID, Uid, Stamp) "
                                                    "SELECT NewID, Uid, Stamp FROM temp.SyncStage"))
            .run({});
        // The cached statements, among them the insert into the staging table, are released before
        // that table is dropped.
        m_statements.clear();
        SyncSql::Statement(m_handle, QStringLiteral("DROP TABLE temp.SyncStage")).run({});
        m_staging = false;
        return m_staged;
    }

private:
    // Writes the merged values and then the merged stamps under the row's local ID. The ID is
    // bound last in both statements, to match the WHERE at their end.
    void update(const SyncSql::Entity &e, const QString &uid, const Row &merged)
    {
        const QStringList columns = writtenColumns(e, m_answerColumns);
        QStringList sets;
        for (const QString &column : columns)
            sets << QStringLiteral("\"%1\" = ?").arg(column);
        QVariantList values = mapped(e, merged.values);
        values << merged.id;
        statement(QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?").arg(e.table, sets.join(QStringLiteral(", ")))).run(values);
        QVariantList bound;
        for (const QString &s : merged.stamps)
            bound << s;
        bound << merged.id;
        statement(QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?").arg(e.syncTable, setStamps(e))).run(bound);
        m_local.rows[e.kind].insert(uid, merged);
    }

    // Deletes the row and records the deletion under its original stamp, so passing it on does not
    // make it newer. A copy and the old ID are kept first, for restore() and restoreParents().
    void remove(const SyncSql::Entity &e, const QString &uid, const QString &tomb)
    {
        const auto it = m_local.rows[e.kind].find(uid);
        if (it == m_local.rows[e.kind].end())
            return;
        statement(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(e.table)).run({it->id});
        statement(QStringLiteral("INSERT OR REPLACE INTO SyncGone (Uid, Kind, Stamp) VALUES (?, ?, ?)")).run({uid, e.kind, tomb});
        m_local.gone.insert(uid, tomb);
        m_removed.insert(uid, *it);
        m_removedIds.insert(qMakePair(e.kind, it->id), uid);
        m_local.rows[e.kind].erase(it);
        if (e.kind == SyncSchema::Word)
            m_removedWords.insert(uid);
    }

    // Brings back a language or lesson, from the snapshot if it holds the row, else from the copy
    // remove() kept. The empty stamps make insert() give a fresh one, later than the deletions
    // seen, so the row outranks its tombstone in later merges. An id of 0 lets the database
    // choose; the result is 0 when nothing can be restored.
    qint64 restore(int kind, const QString &uid, qint64 id)
    {
        // Stops a restore that comes round to the same row through its parents.
        if (m_restoring.contains(uid))
            return 0;
        const Row *source = nullptr;
        const auto r = m_remote.rows[kind].constFind(uid);
        if (r != m_remote.rows[kind].constEnd())
            source = &*r;
        else if (const auto d = m_removed.constFind(uid); d != m_removed.constEnd())
            source = &*d;
        if (!source)
            return 0;
        m_restoring.insert(uid);
        const Row copy = *source;
        insert(SyncSql::entities().at(kind), uid, copy, {}, id);
        m_restoring.remove(uid);
        ++m_restored;
        return m_local.rows[kind].value(uid).id;
    }

    qint64 sqlite3LastId();

    sqlite3 *m_handle;
    Side &m_local;
    Side &m_remote;
    QStringList m_answerColumns;
    std::map<QString, std::unique_ptr<SyncSql::Statement>> m_statements;
    QHash<QString, Row> m_removed;
    QHash<QPair<int, qint64>, QString> m_removedIds;
    QSet<QString> m_restoring;
    QSet<QString> m_removedWords;
    QString m_insertSql[4][2];
    QString m_identitySql[4];
    bool m_staging = false;
    int m_staged = 0;
    qint64 m_nextAnswerId = 1;
    QString m_stageSql;

public:
    int m_restored = 0;
};

qint64 Merger::sqlite3LastId()
{
    return sqlite3_last_insert_rowid(m_handle);
}

// In lower case, because readClock() lowers the snapshot's table names before comparing.
const QStringList neededTables{QStringLiteral("languages"),     QStringLiteral("categories"), QStringLiteral("words"),
                               QStringLiteral("answers"),       QStringLiteral("syncclock"),  QStringLiteral("syncgone"),
                               QStringLiteral("synclanguages"), QStringLiteral("synccategories"),
                               QStringLiteral("syncwords"),     QStringLiteral("syncanswers")};

Result readClock(UntrustedFile &file, const QString &path)
{
    QStringList tables = file.tables();
    for (QString &table : tables)
        table = table.toLower();
    for (const QString &table : neededTables)
        if (!tables.contains(table))
            throw Failure(QStringLiteral("%1 is not a sync snapshot of this program.").arg(QFileInfo(path).fileName()));
    Result result;
    // Stays -1 when SyncClock has no row, which is refused below just like a missing table.
    int format = -1;
    file.ReadRows(QStringLiteral("SELECT Last, Computer, Name, Origin, Format FROM SyncClock"), {}, [&](const RowReader &r) {
        result.clock = r.integer(0);
        result.computer = r.text(1);
        result.name = r.text(2);
        result.origin = r.text(3);
        format = int(r.integer(4));
    });
    if (format < 0)
        throw Failure(QStringLiteral("%1 is not a sync snapshot of this program.").arg(QFileInfo(path).fileName()));
    // Older formats are let through; only a newer one is refused.
    if (format > SyncSchema::format)
        throw Failure(QStringLiteral("%1 was written by a newer version of the program; update this one to merge it.")
                          .arg(QFileInfo(path).fileName()));
    return result;
}

} // namespace

Result peek(Database &live, const QString &snapshotPath)
{
    const auto file = UntrustedFile::open(snapshotPath, live.fileName());
    return readClock(*file, snapshotPath);
}

Result merge(Database &live, const QString &snapshotPath)
{
    const auto file = UntrustedFile::open(snapshotPath, live.fileName());
    // A snapshot that is refused throws here, before the live file is touched.
    Result result = readClock(*file, snapshotPath);
    SyncSchema::ensure(live);

    QStringList remoteColumns = file->columns(QStringLiteral("Answers"));
    QStringList answerColumns;
    // Only answer columns both files have are merged. One that exists only here keeps its value in
    // an update and gets the table's default in an insert.
    for (const QString &column : SyncSql::columnsOf(live, QStringLiteral("Answers")))
        if (column != QLatin1String("id") && column != QLatin1String("word") && remoteColumns.contains(column))
            answerColumns << column;

    Side remote;
    load(remote,
         [&](const QString &sql, const std::function<void(const RowReader &)> &visit) { file->ReadRows(sql, {}, visit); },
         answerColumns);

    // Stamps can lie ahead of the snapshot's own clock: with Last at 500 and a row stamped 700,
    // the result is 700.
    qint64 remoteClock = result.clock;
    for (const auto &rows : remote.rows)
        for (const Row &row : rows)
            remoteClock = std::max(remoteClock, clockOf(newest(row.stamps)));
    for (const QString &stamp : std::as_const(remote.gone))
        remoteClock = std::max(remoteClock, clockOf(stamp));

    // The merge touches pages all over the file: through the connection's
    // usual cache of a few megabytes they would be written out and read
    // again many times over before the commit.
    struct BiggerCache
    {
        Database &db;
        // SQLite takes a negative size as KiB, so -131072 is 128 MiB; -2000 stands in until the
        // current size has been read.
        qint64 usual = -2000;
        explicit BiggerCache(Database &db) : db(db)
        {
            db.ReadRows(QStringLiteral("PRAGMA cache_size"), [&](const RowReader &row) { usual = row.integer(0); });
            db.Execute(QStringLiteral("PRAGMA cache_size = -131072"));
        }
        ~BiggerCache()
        {
            // A failure must not leave a destructor: during unwinding from another failure it
            // would end the program.
            try {
                db.Execute(QStringLiteral("PRAGMA cache_size = %1").arg(usual));
            } catch (const Failure &) {
            }
        }
    } cache(live);
    // Opened before the local rows are read, so the merge decides on the same state it writes to.
    // Declared after the cache, it also ends before the cache size is put back.
    Transaction transaction(live, Transaction::Write);
    // The clock moves past everything the snapshot knew: changes made here
    // from now on come after all of them.
    live.Execute(QStringLiteral("UPDATE SyncClock SET Last = max(Last, ?), Merging = 1"), Db::dbFailOnError, {remoteClock});
    Side local;
    load(local,
         [&](const QString &sql, const std::function<void(const RowReader &)> &visit) { live.ReadRows(sql, {}, visit); },
         {});

    Merger merger(live, local, remote, answerColumns);
    const auto &entities = SyncSql::entities();
    merger.mergeKind(entities.at(SyncSchema::Language), result.languages);
    merger.mergeKind(entities.at(SyncSchema::Category), result.categories);
    merger.mergeKind(entities.at(SyncSchema::Word), result.words);
    // Runs once the words are settled, since only then is it known which lessons and languages are
    // still needed.
    merger.restoreParents();
    int answersChanged = 0;
    merger.mergeKind(entities.at(SyncSchema::Answer), answersChanged);
    result.answers = merger.flushStage();
    merger.keepTombstones();
    // Cleared within the same transaction that set it, so the committed file has its insert
    // triggers working again.
    live.Execute(QStringLiteral("UPDATE SyncClock SET Merging = 0"), Db::dbFailOnError);
    // Languages brought back are counted here together with the lessons.
    result.categories += merger.m_restored;
    transaction.commit();
    return result;
}

} // namespace SyncMerge
