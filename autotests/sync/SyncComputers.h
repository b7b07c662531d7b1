/*
 * Sets up a throwaway vocabulary database per simulated computer and wraps the sync calls, so a
 * test can edit one side with SQL, merge from another and compare checksums or look up rows by id
 * or Uid.
 */
#pragma once

// Computers for the sync tests: each its own vocabulary file and id, a
// snapshot folder of its own, and the few changes a learner or a tool makes.
#include "app/Failure.h"
#include "db/Database.h"
#include "sync/SyncMerge.h"
#include "sync/SyncRun.h"
#include "sync/SyncSchema.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <memory>

struct Computer
{
    Computer(const QString &templatePath, const QString &folder, const QString &name) : folder(folder)
    {
        QDir().mkpath(folder);
        path = QDir(folder).filePath(QStringLiteral("vkVocabulary.mdb"));
        // QFile::copy never overwrites, so a file already at this path would stay in use.
        QFile::copy(templatePath, path);
        // The copy takes on the template's permissions, and a read-only one could not be edited.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        db = Database::open(path);
        me = {SyncSchema::newComputerId(), name};
        SyncSchema::ensure(*db, me.id, me.name);
    }

    QString folder, path;
    std::unique_ptr<Database> db;
    Sync::Identity me;

    QString snapshot() { return Sync::writeSnapshot(*db, folder, me.id); }
    // One direction only: the other side writes a fresh snapshot, which is merged into this
    // database.
    SyncMerge::Result mergeFrom(Computer &other) { return SyncMerge::merge(*db, other.snapshot()); }

    qint64 run(const QString &sql, const QVariantList &parameters = {})
    {
        db->Execute(sql, Db::dbFailOnError, parameters);
        return db->lastInsertId();
    }
    QVariant value(const QString &sql, const QVariantList &parameters = {})
    {
        QVariant v;
        // The last row wins; with no rows the QVariant stays invalid, so uidOf gives an empty
        // string and idOf 0.
        db->ReadRows(sql, parameters, [&](const RowReader &row) { v = row.value(0); });
        return v;
    }
    QString checksum() { return SyncSchema::contentChecksum(*db); }
    QString uidOf(const QString &table, qint64 id)
    {
        return value(QStringLiteral("SELECT Uid FROM Sync%1 WHERE ID = ?").arg(table), {id}).toString();
    }
    qint64 idOf(const QString &table, const QString &uid)
    {
        return value(QStringLiteral("SELECT ID FROM Sync%1 WHERE Uid = ?").arg(table), {uid}).toLongLong();
    }
};
