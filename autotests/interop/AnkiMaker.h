#pragma once

// Anki packages made by the tests and benchmarks themselves: a collection of
// the older schema written with SQLite from statements, zipped with libzip,
// the current version's collection compressed with zstd.  For the cases the
// checked-in fixtures (fixtures/anki/) cannot hold: hostile ones and big ones.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <sqlite3.h>
#include <stdexcept>
#include <utility>
#include <zip.h>
#include <zstd.h>

namespace AnkiMaker {

struct Entry
{
    QByteArray name;
    QByteArray data;
};

// The older schema's tables with one Basic note type (fields English and
// Foreign, one card) and its reversed twin, and decks 1 "Default" and 2 "Deutsch::Kapitel 1".
inline QStringList legacySchema()
{
    return {
        "CREATE TABLE col (id integer primary key, crt integer, mod integer, scm integer, ver integer, dty integer, "
        "usn integer, ls integer, conf text, models text, decks text, dconf text, tags text)",
        "CREATE TABLE notes (id integer primary key, guid text, mid integer, mod integer, usn integer, tags text, "
        "flds text, sfld integer, csum integer, flags integer, data text)",
        "CREATE TABLE cards (id integer primary key, nid integer, did integer, ord integer, mod integer, usn integer, "
        "type integer, queue integer, due integer, ivl integer, factor integer, reps integer, lapses integer, "
        "left integer, odue integer, odid integer, flags integer, data text)",
        "CREATE TABLE revlog (id integer primary key, cid integer, usn integer, ease integer, ivl integer, "
        "lastIvl integer, factor integer, time integer, type integer)",
        "INSERT INTO col VALUES (1, 0, 0, 0, 11, 0, 0, 0, '{}', '{\"1\": {\"name\": \"Basic\", \"type\": 0, \"flds\": "
        "[{\"name\": \"English\"}, {\"name\": \"Foreign\"}], \"tmpls\": [{\"qfmt\": \"{{English}}\"}]}, \"2\": {\"name\": "
        "\"Basic (and reversed card)\", \"type\": 0, \"flds\": [{\"name\": \"English\"}, {\"name\": \"Foreign\"}]}, "
        "\"3\": {\"name\": \"Cloze\", \"type\": 1, \"flds\": [{\"name\": \"Text\"}]}}', '{\"1\": {\"name\": "
        "\"Default\"}, \"2\": {\"name\": \"Deutsch::Kapitel 1\"}}', '{}', '{}')",
    };
}

// A note of type `type` (1 Basic, 2 reversed, 3 cloze) with a card per
// template in deck 2 (card IDs note * 10 + template).
inline QStringList note(qint64 id, const QString &guid, const QString &english, const QString &foreign, int type = 1,
                        qint64 modified = 100)
{
    QStringList sql{QStringLiteral("INSERT INTO notes VALUES (%1, '%2', %3, %4, 0, '', '%5' || char(31) || '%6', 0, 0, 0, '')")
                        .arg(id)
                        .arg(guid)
                        .arg(type)
                        .arg(modified)
                        .arg(english, foreign)};
    for (int ord = 0; ord < (type == 2 ? 2 : 1); ++ord)
        sql << QStringLiteral("INSERT INTO cards VALUES (%1, %2, 2, %3, 0, 0, 2, 2, 0, 1, 2500, 1, 0, 0, 0, 0, 0, '')")
                   .arg(id * 10 + ord)
                   .arg(id)
                   .arg(ord);
    return sql;
}

inline QString review(qint64 when, qint64 card, int ease, int type = 1)
{
    return QStringLiteral("INSERT INTO revlog VALUES (%1, %2, 0, %3, 1, 0, 2500, 5000, %4)").arg(when).arg(card).arg(ease).arg(type);
}

// The bytes of an SQLite file made by `sql`, run in order (pragmas first, if any).
inline QByteArray database(const QStringList &sql)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.db"));
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // A test's file need not survive a power cut: no wait for the disk per statement.
    sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    for (const QString &statement : sql) {
        char *error = nullptr;
        if (sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = std::string(error ? error : "?") + " in " + statement.toStdString();
            sqlite3_free(error);
            sqlite3_close(db);
            throw std::runtime_error(message);
        }
    }
    sqlite3_close(db);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

inline QByteArray zstd(const QByteArray &data)
{
    QByteArray out(qsizetype(ZSTD_compressBound(size_t(data.size()))), Qt::Uninitialized);
    const size_t size = ZSTD_compress(out.data(), size_t(out.size()), data.constData(), size_t(data.size()), 3);
    out.resize(qsizetype(size));
    return out;
}

// A zip of the entries in order; `store` leaves them uncompressed.
inline void zip(const QString &path, const QVector<Entry> &entries, bool store = false)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("zip_open");
    for (const Entry &entry : entries) {
        zip_source_t *source = zip_source_buffer(archive, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0)
            throw std::runtime_error(zip_strerror(archive));
        if (store)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close");
}

// A package of the older layout: collection.anki21, no meta.
inline void legacyPackage(const QString &path, const QStringList &sql)
{
    zip(path, {{"collection.anki21", database(legacySchema() + sql)}, {"media", "{}"}});
}

// A package of the current layout: meta naming version 3, the collection zstd-compressed.
inline void currentPackage(const QString &path, const QByteArray &collection)
{
    zip(path, {{"collection.anki2", database(legacySchema())},
               {"collection.anki21b", zstd(collection)},
               {"meta", QByteArray("\x08\x03", 2)}});
}

} // namespace AnkiMaker
