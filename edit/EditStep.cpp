#include "edit/EditStep.h"

#include "db/Database.h"
#include "db/Transaction.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace {

bool fileIdentity(const QString &path, quint64 *device, quint64 *inode)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    *device = quint64(info.st_dev);
    *inode = quint64(info.st_ino);
    return true;
}

bool sameValues(const QVariantList &a, const QVariantList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).isNull() != b.at(i).isNull())
            return false;
        if (a.at(i).typeId() != b.at(i).typeId() || a.at(i) != b.at(i))
            return false;
    }
    return true;
}

qsizetype valueBytes(const QVariantList &values)
{
    qsizetype bytes = values.isEmpty() ? 0 : qsizetype(sizeof(QVariant)) * values.capacity() + 16;
    for (const QVariant &value : values) {
        if (value.typeId() == QMetaType::QString)
            bytes += value.toString().capacity() * 2 + 16;
        else if (value.typeId() == QMetaType::QByteArray)
            bytes += value.toByteArray().capacity() + 16;
    }
    return bytes;
}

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

} // namespace

std::unique_ptr<EditStep> EditStep::fromLog(Database &db, std::vector<ChangeLog::TableLog> logs)
{
    auto step = std::make_unique<EditStep>();
    for (ChangeLog::TableLog &log : logs) {
        std::sort(log.rows.begin(), log.rows.end(),
                  [](const ChangeLog::Touched &a, const ChangeLog::Touched &b) { return a.id < b.id; });
        TableChange change;
        change.table = log.table;
        change.ids.reserve(log.rows.size());
        for (const ChangeLog::Touched &row : log.rows)
            change.ids.push_back(row.id);
        ChangeLog::Current now = ChangeLog::read(db, log.table, change.ids);
        change.before.reserve(log.rows.size());
        change.oldValues.reserve(log.rows.size());
        // A row changed back as it was, or added and removed again, is no change.
        TableChange kept;
        kept.table = log.table;
        for (size_t i = 0; i < log.rows.size(); ++i) {
            ChangeLog::Touched &row = log.rows[i];
            const bool was = !row.added, is = now.present[i] != 0;
            if (was == is && (!was || sameValues(row.values, now.values[i])))
                continue;
            kept.ids.push_back(row.id);
            kept.before.push_back(was);
            kept.after.push_back(is);
            kept.oldValues.push_back(std::move(row.values));
            kept.newValues.push_back(std::move(now.values[i]));
        }
        if (!kept.ids.empty())
            step->m_tables.push_back(std::move(kept));
    }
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
        bytes += qsizetype((change.oldValues.capacity() + change.newValues.capacity()) * sizeof(QVariantList));
        for (const QVariantList &values : change.oldValues)
            bytes += valueBytes(values);
        for (const QVariantList &values : change.newValues)
            bytes += valueBytes(values);
    }
    return bytes;
}

void EditStep::checkFile(const Database &db) const
{
    quint64 device = 0, inode = 0;
    const QString shown = QFileInfo(m_file).fileName();
    if (!fileIdentity(m_file, &device, &inode))
        throw EditConflict(QStringLiteral("The file %1 is gone: nothing was changed.").arg(shown));
    if (device != m_device || inode != m_inode || QFileInfo(db.fileName()).absoluteFilePath() != m_file)
        throw EditConflict(QStringLiteral("The file %1 was replaced by another one: nothing was changed.").arg(shown));
}

void EditStep::apply(Database &db, bool toAfter) const
{
    checkFile(db);
    Transaction together(db, Transaction::Write);
    const QString changedMeanwhile =
        QStringLiteral("Another program changed these words meanwhile: nothing was changed.");

    // The rows must be as this step left them (or found them, to redo it).
    for (const TableChange &change : m_tables) {
        const auto &expectedThere = toAfter ? change.before : change.after;
        const auto &expected = toAfter ? change.oldValues : change.newValues;
        const ChangeLog::Current now = ChangeLog::read(db, change.table, change.ids);
        for (size_t i = 0; i < change.ids.size(); ++i) {
            if ((now.present[i] != 0) != (expectedThere[i] != 0) ||
                (now.present[i] && !sameValues(now.values[i], expected[i])))
                throw EditConflict(changedMeanwhile);
        }
    }

    if (!ChangeLog::start(db))
        throw Failure(QStringLiteral("Another change is being recorded."));
    struct Stop
    {
        Database &db;
        ~Stop() { ChangeLog::stop(db); }
    } stop{db};

    // Children before their parents go, parents before their children come.
    for (auto change = m_tables.rbegin(); change != m_tables.rend(); ++change) {
        std::vector<qint64> doomed;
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
        QStringList names{ChangeLog::quoted(table.idColumn)};
        for (const QString &column : table.columns)
            names << ChangeLog::quoted(column);
        const int perRow = int(names.size());
        QString rowMarks = QStringLiteral("(?") + QStringLiteral(",?").repeated(perRow - 1) + QLatin1Char(')');
        // As many rows a statement as the engine's smallest limit on bound
        // parameters allows: a statement is prepared per call.
        const int rowsPerInsert = std::max(1, 999 / perRow);
        QVariantList batch;
        int batched = 0;
        const QString insert = QStringLiteral("INSERT INTO main.") + ChangeLog::quoted(table.name) + QStringLiteral(" (") +
                               names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ");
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
            if (there[i]) {
                if (table.columns.isEmpty())
                    continue;
                QVariantList parameters = values[i];
                parameters << change.ids[i];
                db.Execute(QStringLiteral("UPDATE main.") + ChangeLog::quoted(table.name) + QStringLiteral(" SET ") +
                               sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                               ChangeLog::quoted(table.idColumn) + QStringLiteral(" = ?"),
                           0, parameters);
            } else {
                batch << change.ids[i];
                batch << values[i];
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
        for (const ChangeLog::Touched &row : log.rows) {
            if (!change || !std::binary_search(change->ids.begin(), change->ids.end(), row.id))
                throw EditConflict(changedMeanwhile);
        }
    }
    // Nor may a removed lesson or language leave words or lessons behind
    // that another program filed under it.
    auto orphans = [&](const QString &parent, const QString &child, const QString &column) {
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
    if (orphans(QStringLiteral("Categories"), QStringLiteral("Words"), QStringLiteral("Category")) ||
        orphans(QStringLiteral("Languages"), QStringLiteral("Categories"), QStringLiteral("Language")))
        throw EditConflict(changedMeanwhile);
    together.commit();
}

QString EditStep::describe() const
{
    auto field = [](const TableChange &change, size_t i, int column) {
        const QVariantList &values = change.after[i] ? change.newValues[i] : change.oldValues[i];
        return column >= 0 && column < values.size() ? values.at(column).toString() : QString();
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
            const QString shown = quotedName(categories->before[0] ? categories->oldValues[0].value(name).toString()
                                                                   : field(*categories, 0, name));
            if (!categories->before[0])
                return QStringLiteral("New Category ") + shown;
            if (!categories->after[0])
                return QStringLiteral("Delete Category ") + shown;
            const bool renamed = categories->oldValues[0].value(name) != categories->newValues[0].value(name);
            const bool moved = categories->oldValues[0].value(language) != categories->newValues[0].value(language);
            if (moved && !renamed)
                return QStringLiteral("Move Category ") + shown;
            return QStringLiteral("Rename Category ") + shown;
        }
        return QStringLiteral("Change %1 Categories").arg(categories->ids.size());
    }
    if (const TableChange *languages = table(QStringLiteral("Languages")); languages && languages->ids.size() == 1) {
        const QString shown = quotedName(languages->before[0] ? languages->oldValues[0].value(0).toString()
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
        size_t added = 0, removed = 0, moved = 0;
        for (size_t i = 0; i < words->ids.size(); ++i) {
            if (!words->before[i])
                ++added;
            else if (!words->after[i])
                ++removed;
            else if (words->oldValues[i].value(category) != words->newValues[i].value(category))
                ++moved;
        }
        const size_t count = words->ids.size();
        if (count == 1) {
            const QVariantList &values = words->before[0] ? words->oldValues[0] : words->newValues[0];
            QString word = values.value(english).toString();
            if (word.isEmpty())
                word = values.value(foreign).toString();
            const QString shown = word.isEmpty() ? QStringLiteral("Word") : QStringLiteral("Word ") + quotedName(word);
            if (added)
                return QStringLiteral("New ") + shown;
            if (removed)
                return QStringLiteral("Delete ") + shown;
            if (moved)
                return QStringLiteral("Move ") + shown;
            return QStringLiteral("Edit ") + shown;
        }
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
