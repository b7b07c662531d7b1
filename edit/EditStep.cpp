/*
 * Turns the rows a change log gathered into a step that can be played back and forth. fromLog
 * compares each logged row with the file as it is now and packs what differs. Undo and redo both
 * run through apply, which checks file and rows, deletes, writes, and reads its own change log
 * before it commits. The order set in fromLog, tables by rank and IDs ascending, is what apply
 * builds on. lesson and describe read just the stored rows, not the file.
 */
#include "edit/EditStep.h"

#include "db/Database.h"
#include "db/Transaction.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <sys/stat.h>

namespace {

// Device and inode tell the file itself from another one later put under the same name; on failure
// both outputs stay as the caller set them.
bool fileIdentity(const QString &path, quint64 *device, quint64 *inode)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    *device = quint64(info.st_dev);
    *inode = quint64(info.st_ino);
    return true;
}

// What SQLite holds a value as: another program's text "5" in place of
// the number 5 is a change.
enum Kind : char { Null, Integer, Real, Text, Blob };

// Null is asked first, since a variant may carry a type and still be null. A bool counts as
// Integer, so true and 1 are the same value.
Kind kindOf(const QVariant &value)
{
    if (value.isNull())
        return Null;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return Real;
    case QMetaType::QByteArray:
        return Blob;
    default:
        return Text;
    }
}

// Values are compared within their kind, never across kinds: 5 and "5" differ, and so do 5 and
// 5.0, while an int 5 and a qlonglong 5 are equal.
bool sameValues(const QVariantList &a, const QVariantList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const Kind kind = kindOf(a.at(i));
        if (kind != kindOf(b.at(i)))
            return false;
        switch (kind) {
        case Null:
            break;
        case Integer:
            if (a.at(i).toLongLong() != b.at(i).toLongLong())
                return false;
            break;
        case Real:
            if (a.at(i).toDouble() != b.at(i).toDouble())
                return false;
            break;
        case Blob:
            if (a.at(i).toByteArray() != b.at(i).toByteArray())
                return false;
            break;
        case Text:
            if (a.at(i).toString() != b.at(i).toString())
                return false;
            break;
        }
    }
    return true;
}

template <typename T>
void put(QByteArray &data, T value)
{
    data.append(reinterpret_cast<const char *>(&value), sizeof value);
}

// memcpy, because a value may begin at any address in the buffer, aligned or not. The caller must
// know from append's layout that a T of this width begins here.
template <typename T>
T take(const char *&at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

// Takes the half-open range from..to: IDs 4, 7, 9 with 1 and 3 give "7,9". They are plain numbers,
// so they can stand in the SQL text without bound parameters.
QString idList(const std::vector<qint64> &ids, size_t from, size_t to)
{
    QString list;
    for (size_t i = from; i < to; ++i) {
        if (i > from)
            list += QLatin1Char(',');
        list += QString::number(ids[i]);
    }
    return list;
}

QString quotedName(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// A name as a menu item can show it: a text; a blob or a number another
// tool stored is no name.
QString nameIn(const QVariant &value)
{
    return kindOf(value) == Text ? value.toString() : QString();
}

} // namespace

// A row is a 16-bit count, then per value a kind byte and its payload: eight bytes for a number, a
// 32-bit length and the bytes for a text or blob, nothing for NULL. The row 5, "ab", NULL takes 2
// + 9 + 7 + 1 = 19 bytes.
void PackedRows::append(const QVariantList &values)
{
    // Row starts are 32-bit offsets, so the last row may begin at 4294966271 at most. The throw
    // comes before anything is added, so the rows packed so far stay readable.
    if (m_data.size() > qsizetype(std::numeric_limits<quint32>::max()) - 1024)
        throw Failure(QStringLiteral("The change is too large to be undone."));
    m_at.push_back(quint32(m_data.size()));
    put<quint16>(m_data, quint16(values.size()));
    for (const QVariant &value : values) {
        const Kind kind = kindOf(value);
        m_data.append(char(kind));
        switch (kind) {
        case Null:
            break;
        case Integer:
            put<qint64>(m_data, value.toLongLong());
            break;
        case Real:
            put<double>(m_data, value.toDouble());
            break;
        case Text:
        case Blob: {
            const QByteArray bytes = kind == Text ? value.toString().toUtf8() : value.toByteArray();
            put<quint32>(m_data, quint32(bytes.size()));
            m_data.append(bytes);
            break;
        }
        }
    }
}

// Jumps to the row's start and walks its values in the order append wrote them, unpacking the
// whole row on each call. `row` must be below size(); a row packed without values gives an empty
// list.
QVariantList PackedRows::at(size_t row) const
{
    const char *at = m_data.constData() + m_at[row];
    const int count = take<quint16>(at);
    QVariantList values;
    values.reserve(count);
    for (int i = 0; i < count; ++i) {
        switch (Kind(*at++)) {
        case Null:
            values << QVariant();
            break;
        case Integer: {
            // As the engine's reader gives it: an int when it fits.
            const qint64 number = take<qint64>(at);
            if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
                values << QVariant(int(number));
            else
                values << QVariant(qlonglong(number));
            break;
        }
        case Real:
            values << QVariant(take<double>(at));
            break;
        case Text: {
            const quint32 size = take<quint32>(at);
            values << QVariant(QString::fromUtf8(at, qsizetype(size)));
            at += size;
            break;
        }
        case Blob: {
            const quint32 size = take<quint32>(at);
            values << QVariant(QByteArray(at, qsizetype(size)));
            at += size;
            break;
        }
        }
    }
    return values;
}

void PackedRows::squeeze()
{
    m_data.squeeze();
    m_at.shrink_to_fit();
}

qsizetype PackedRows::memoryBytes() const
{
    return m_data.capacity() + qsizetype(m_at.capacity() * sizeof(quint32));
}

std::unique_ptr<EditStep> EditStep::fromLog(Database &db, std::vector<ChangeLog::TableLog> logs)
{
    auto step = std::make_unique<EditStep>();
    for (ChangeLog::TableLog &log : logs) {
        // `now` and the kept lists follow this order by index, and apply's binary_search needs the
        // IDs ascending.
        std::sort(log.rows.begin(), log.rows.end(),
                  [](const ChangeLog::Touched &a, const ChangeLog::Touched &b) { return a.id < b.id; });
        TableChange change;
        change.table = log.table;
        change.ids.reserve(log.rows.size());
        for (const ChangeLog::Touched &row : log.rows)
            change.ids.push_back(row.id);
        ChangeLog::Current now = ChangeLog::read(db, log.table, change.ids);
        // A row changed back as it was, or added and removed again, is no change.
        TableChange kept;
        kept.table = log.table;
        for (size_t i = 0; i < log.rows.size(); ++i) {
            ChangeLog::Touched &row = log.rows[i];
            const bool was = !row.added, is = now.present[i] != 0;
            if (was == is && (!was || sameValues(row.values, now.values[i])))
                continue;
            // The five lists grow together, one entry a row, so one index means the same row in
            // each. A row absent before or after still gets its entry in the packed values.
            kept.ids.push_back(row.id);
            kept.before.push_back(was);
            kept.after.push_back(is);
            kept.oldValues.append(row.values);
            kept.newValues.append(now.values[i]);
        }
        // A table without a kept row is left out, which lets isEmpty() tell a change that came to
        // nothing.
        if (!kept.ids.empty()) {
            kept.oldValues.squeeze();
            kept.newValues.squeeze();
            kept.ids.shrink_to_fit();
            kept.before.shrink_to_fit();
            kept.after.shrink_to_fit();
            step->m_tables.push_back(std::move(kept));
        }
    }
    // apply writes in this order and deletes in the reverse one, so a parent table must have a
    // lower rank than its children.
    std::sort(step->m_tables.begin(), step->m_tables.end(),
              [](const TableChange &a, const TableChange &b) { return a.table.rank < b.table.rank; });
    step->m_file = QFileInfo(db.fileName()).absoluteFilePath();
    fileIdentity(step->m_file, &step->m_device, &step->m_inode);
    return step;
}

const EditStep::TableChange *EditStep::table(const QString &name) const
{
    for (const TableChange &change : m_tables) {
        if (change.table.name.compare(name, Qt::CaseInsensitive) == 0)
            return &change;
    }
    return nullptr;
}

qsizetype EditStep::memoryBytes() const
{
    qsizetype bytes = sizeof(EditStep) + m_file.capacity() * 2;
    for (const TableChange &change : m_tables) {
        bytes += sizeof(TableChange);
        bytes += qsizetype(change.ids.capacity() * sizeof(qint64) + change.before.capacity() + change.after.capacity());
        bytes += change.oldValues.memoryBytes() + change.newValues.memoryBytes();
        bytes += qsizetype(change.table.columns.size()) * 64;
    }
    return bytes;
}

// Run before apply opens its transaction. The path is looked up afresh, as an open connection
// would still reach a file that was deleted or renamed away.
void EditStep::checkFile(const Database &db) const
{
    quint64 device = 0, inode = 0;
    const QString shown = QFileInfo(m_file).fileName();
    if (!fileIdentity(m_file, &device, &inode))
        throw EditConflict(QStringLiteral("The file %1 is gone: nothing was changed.").arg(shown));
    // Saving by renaming a new file over the old one keeps the path but not the inode; the last
    // test catches a connection open on another file.
    if (device != m_device || inode != m_inode || QFileInfo(db.fileName()).absoluteFilePath() != m_file)
        throw EditConflict(QStringLiteral("The file %1 was replaced by another one: nothing was changed.").arg(shown));
}

// `toAfter` picks the direction: redo expects before and oldValues and writes after and newValues,
// undo the other way round. Any throw on the way leaves without reaching the commit at the end.
void EditStep::apply(Database &db, bool toAfter) const
{
    checkFile(db);
    // Opened before the rows are checked, so no other program can write between the check and the
    // changes.
    Transaction together(db, Transaction::Write);
    const QString changedMeanwhile =
        QStringLiteral("Another program changed these words meanwhile: nothing was changed.");

    // The rows must be as this step left them (or found them, to redo it).
    for (const TableChange &change : m_tables) {
        // For a step that added word 12, before is 0 and after is 1: undo expects the word there
        // with its newValues, redo expects no row of that ID.
        const auto &expectedThere = toAfter ? change.before : change.after;
        const auto &expected = toAfter ? change.oldValues : change.newValues;
        const ChangeLog::Current now = ChangeLog::read(db, change.table, change.ids);
        for (size_t i = 0; i < change.ids.size(); ++i) {
            if ((now.present[i] != 0) != (expectedThere[i] != 0) ||
                (now.present[i] && !sameValues(now.values[i], expected.at(i))))
                throw EditConflict(changedMeanwhile);
        }
    }

    if (!ChangeLog::start(db))
        throw Failure(QStringLiteral("Another change is being recorded."));
    // Made only after start succeeded, so a refused start does not end the recording already
    // running. Being declared after the transaction, it is destroyed first, on a throw as well.
    struct Stop
    {
        Database &db;
        ~Stop() { ChangeLog::stop(db); }
    } stop{db};

    // Children before their parents go, parents before their children come.
    for (auto change = m_tables.rbegin(); change != m_tables.rend(); ++change) {
        std::vector<qint64> doomed;
        // A row missing from the wanted state is there now, as fromLog keeps no row that is absent
        // on both sides; rows in both states are left for the UPDATE below.
        const auto &wanted = toAfter ? change->after : change->before;
        for (size_t i = 0; i < change->ids.size(); ++i) {
            if (!wanted[i])
                doomed.push_back(change->ids[i]);
        }
        for (size_t from = 0; from < doomed.size(); from += 2000) {
            db.Execute(QStringLiteral("DELETE FROM main.") + ChangeLog::quoted(change->table.name) +
                       QStringLiteral(" WHERE ") + ChangeLog::quoted(change->table.idColumn) + QStringLiteral(" IN (") +
                       idList(doomed, from, std::min(doomed.size(), from + 2000)) + QLatin1Char(')'));
        }
    }
    for (const TableChange &change : m_tables) {
        const ChangeLog::Table &table = change.table;
        const auto &there = toAfter ? change.before : change.after;
        const auto &wanted = toAfter ? change.after : change.before;
        const auto &values = toAfter ? change.newValues : change.oldValues;
        QStringList sets;
        for (const QString &column : table.columns)
            sets << ChangeLog::quoted(column) + QStringLiteral(" = ?");
        // The ID goes first and is written explicitly, so that a row put back has its old ID and
        // its children's references hold.
        QStringList names{ChangeLog::quoted(table.idColumn)};
        for (const QString &column : table.columns)
            names << ChangeLog::quoted(column);
        const int perRow = int(names.size());
        QString rowMarks = QStringLiteral("(?") + QStringLiteral(",?").repeated(perRow - 1) + QLatin1Char(')');
        // As many rows a statement as the engine's smallest limit on bound
        // parameters allows: a statement is prepared per call.
        const int rowsPerInsert = std::max(1, 999 / perRow);
        // Kept flat, row after row. With 4 columns beside the ID a row takes 5 parameters, so 999
        // / 5 = 199 rows go in one statement; a row of more than 999 still goes alone.
        QVariantList batch;
        int batched = 0;
        const QString insert = QStringLiteral("INSERT INTO main.") + ChangeLog::quoted(table.name) + QStringLiteral(" (") +
                               names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ");
        // Runs when the batch is full and once more after the loop; an empty batch must not reach
        // the engine, as VALUES without a row is not valid SQL.
        auto flush = [&] {
            if (batched == 0)
                return;
            QStringList marks;
            for (int i = 0; i < batched; ++i)
                marks << rowMarks;
            db.Execute(insert + marks.join(QLatin1Char(',')), 0, batch);
            batch.clear();
            batched = 0;
        };
        for (size_t i = 0; i < change.ids.size(); ++i) {
            if (!wanted[i])
                continue;
            // A row that is there is updated in place: deleting and inserting it again could take
            // its children along by cascade.
            if (there[i]) {
                if (table.columns.isEmpty())
                    continue;
                QVariantList parameters = values.at(i);
                parameters << change.ids[i];
                db.Execute(QStringLiteral("UPDATE main.") + ChangeLog::quoted(table.name) + QStringLiteral(" SET ") +
                               sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                               ChangeLog::quoted(table.idColumn) + QStringLiteral(" = ?"),
                           0, parameters);
            } else {
                batch << change.ids[i];
                batch << values.at(i);
                if (++batched == rowsPerInsert)
                    flush();
            }
        }
        flush();
    }

    // Nothing beyond the step's own rows may have gone with it: an answer
    // recorded meanwhile for a word the step removes, say.
    for (const ChangeLog::TableLog &log : ChangeLog::take(db)) {
        const TableChange *change = table(log.table.name);
        // With `change` null the step has no rows in that table, so one logged row is enough to
        // stop. Otherwise the ID must be among the step's own, which covers the cascades it
        // already knew.
        for (const ChangeLog::Touched &row : log.rows) {
            if (!change || !std::binary_search(change->ids.begin(), change->ids.end(), row.id))
                throw EditConflict(changedMeanwhile);
        }
    }
    // Nor may a removed lesson or language leave words or lessons behind
    // that another program filed under it.
    auto orphans = [&](const QString &parent, const QString &child, const QString &column) {
        // The log cannot show this case: a word left under a removed lesson was not itself
        // touched, so the file is asked for it.
        const TableChange *change = table(parent);
        if (!change)
            return false;
        std::vector<qint64> removed;
        const auto &wanted = toAfter ? change->after : change->before;
        for (size_t i = 0; i < change->ids.size(); ++i) {
            if (!wanted[i])
                removed.push_back(change->ids[i]);
        }
        bool found = false;
        for (size_t from = 0; from < removed.size() && !found; from += 2000) {
            db.ReadRows(QStringLiteral("SELECT 1 FROM main.%1 WHERE %2 IN (").arg(ChangeLog::quoted(child), ChangeLog::quoted(column)) +
                            idList(removed, from, std::min(removed.size(), from + 2000)) + QStringLiteral(") LIMIT 1"),
                        [&](const RowReader &) { found = true; });
        }
        return found;
    };
    // Asked after all writes, when the step's own words and lessons are already gone or filed
    // where they belong and cannot be counted by mistake.
    if (orphans(QStringLiteral("Categories"), QStringLiteral("Words"), QStringLiteral("Category")) ||
        orphans(QStringLiteral("Languages"), QStringLiteral("Categories"), QStringLiteral("Language")))
        throw EditConflict(changedMeanwhile);
    together.commit();
}

// A single lesson decides alone, even by its absence: for the deletion of lesson 7, `after` false
// gives 7 and `after` true gives 0, with no look at the words.
qint64 EditStep::lesson(bool after) const
{
    if (const TableChange *categories = table(QStringLiteral("Categories")); categories && categories->ids.size() == 1)
        return (after ? categories->after[0] : categories->before[0]) ? categories->ids[0] : 0;
    if (const TableChange *words = table(QStringLiteral("Words"))) {
        int category = -1;
        for (int i = 0; i < words->table.columns.size(); ++i) {
            if (words->table.columns.at(i).compare(QLatin1String("Category"), Qt::CaseInsensitive) == 0)
                category = i;
        }
        const auto &there = after ? words->after : words->before;
        const PackedRows &values = after ? words->newValues : words->oldValues;
        for (size_t i = 0; i < words->ids.size() && category >= 0; ++i) {
            if (there[i])
                return values.at(i).value(category).toLongLong();
        }
    }
    return 0;
}

// The tables are asked from the top down: a deleted lesson takes its words along but is named as a
// lesson, and words count only when no lesson or single language was touched.
QString EditStep::describe() const
{
    auto field = [](const TableChange &change, size_t i, int column) {
        const QVariantList values = change.after[i] ? change.newValues.at(i) : change.oldValues.at(i);
        return column >= 0 && column < values.size() ? nameIn(values.at(column)) : QString();
    };
    auto columnOf = [](const TableChange &change, const char *name) {
        for (int i = 0; i < change.table.columns.size(); ++i) {
            if (change.table.columns.at(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    };
    if (const TableChange *categories = table(QStringLiteral("Categories"))) {
        const int name = columnOf(*categories, "Category");
        const int language = columnOf(*categories, "Language");
        if (categories->ids.size() == 1) {
            const QString shown = quotedName(categories->before[0] ? nameIn(categories->oldValues.at(0).value(name))
                                                                   : field(*categories, 0, name));
            if (!categories->before[0])
                return QStringLiteral("New Category ") + shown;
            if (!categories->after[0])
                return QStringLiteral("Delete Category ") + shown;
            const QVariantList was = categories->oldValues.at(0), is = categories->newValues.at(0);
            const bool renamed = was.value(name) != is.value(name);
            const bool moved = was.value(language) != is.value(language);
            if (moved && !renamed)
                return QStringLiteral("Move Category ") + shown;
            return QStringLiteral("Rename Category ") + shown;
        }
        return QStringLiteral("Change %1 Categories").arg(categories->ids.size());
    }
    if (const TableChange *languages = table(QStringLiteral("Languages")); languages && languages->ids.size() == 1) {
        // Reads the first listed column by position, not by name, so the order of the table's
        // columns matters here.
        const QString shown = quotedName(languages->before[0] ? nameIn(languages->oldValues.at(0).value(0))
                                                              : field(*languages, 0, 0));
        if (!languages->before[0])
            return QStringLiteral("New Language ") + shown;
        if (!languages->after[0])
            return QStringLiteral("Delete Language ") + shown;
        return QStringLiteral("Rename Language ") + shown;
    }
    if (const TableChange *words = table(QStringLiteral("Words"))) {
        const int english = columnOf(*words, "WordEnglish");
        const int foreign = columnOf(*words, "WordForeign");
        const int category = columnOf(*words, "Category");
        // Each word falls under at most one count, and one moved and edited at once counts as
        // moved.
        size_t added = 0, removed = 0, moved = 0;
        for (size_t i = 0; i < words->ids.size(); ++i) {
            if (!words->before[i])
                ++added;
            else if (!words->after[i])
                ++removed;
            else if (words->oldValues.at(i).value(category) != words->newValues.at(i).value(category))
                ++moved;
        }
        const size_t count = words->ids.size();
        if (count == 1) {
            // The text from before the change where there was one: 'house' edited to 'home' shows
            // 'house'.
            const QVariantList values = words->before[0] ? words->oldValues.at(0) : words->newValues.at(0);
            QString word = nameIn(values.value(english));
            if (word.isEmpty())
                word = nameIn(values.value(foreign));
            const QString shown = word.isEmpty() ? QStringLiteral("Word") : QStringLiteral("Word ") + quotedName(word);
            if (added)
                return QStringLiteral("New ") + shown;
            if (removed)
                return QStringLiteral("Delete ") + shown;
            if (moved)
                return QStringLiteral("Move ") + shown;
            return QStringLiteral("Edit ") + shown;
        }
        // Only a uniform change gets its own verb: 2 added and 1 removed give "Change 3 Words".
        // `count` is not 0, as fromLog stores no empty table.
        if (added == count)
            return QStringLiteral("Add %1 Words").arg(count);
        if (removed == count)
            return QStringLiteral("Delete %1 Words").arg(count);
        if (moved == count)
            return QStringLiteral("Move %1 Words").arg(count);
        return QStringLiteral("Change %1 Words").arg(count);
    }
    return QStringLiteral("Change");
}
