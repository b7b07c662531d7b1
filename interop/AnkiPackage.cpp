#include "interop/AnkiPackage.h"

#include "app/Failure.h"
#include "db/UntrustedFile.h"
#include "interop/AnkiCollection.h"
#include "interop/ZipFunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const QString leftoverPrefix = QStringLiteral("velko-anki-");

Failure packageFailure(const QString &path, const QString &why)
{
    return Failure(QStringLiteral("%1: %2").arg(path, why));
}

QString megabytes(qint64 bytes)
{
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}

struct ZipCloser
{
    void operator()(zip_t *archive) const { zipFunctions().discard(archive); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zipFunctions().fclose(file); }
};
struct ZstdCloser
{
    void operator()(ZSTD_DStream *stream) const { ZSTD_freeDStream(stream); }
};

// The package, opened without waiting (a pipe would block) and only as a
// regular file of a size we read.
std::unique_ptr<zip_t, ZipCloser> openZip(const QString &path, const AnkiLimits &limits)
{
    // Loaded before the file is opened: a module that cannot be loaded
    // leaves no descriptor open.
    const ZipFunctions &zip = zipFunctions();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw packageFailure(path, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw packageFailure(path, QStringLiteral("not a regular file: only regular files are imported."));
    }
    if (info.st_size > limits.packageSize) {
        ::close(fd);
        throw packageFailure(path, QStringLiteral("the package is %1 MB; packages over %2 MB are not imported.")
                                       .arg(megabytes(info.st_size), megabytes(limits.packageSize)));
    }
    // Back to blocking reads for libzip, now that it is known to be a file.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    int error = 0;
    zip_t *archive = zip.fdopen(fd, ZIP_RDONLY, &error);
    if (!archive) {
        ::close(fd);
        if (error == ZIP_ER_NOZIP || error == ZIP_ER_INCONS)
            throw packageFailure(path, QStringLiteral("this is not an Anki package (not a zip file)."));
        zip_error_t why;
        zip.errorInitWithCode(&why, error);
        const QString text = QString::fromUtf8(zip.errorStrerror(&why));
        zip.errorFini(&why);
        // Opened from a descriptor, "no such file" means an entry past the end.
        throw packageFailure(path, QStringLiteral("the package is damaged (%1).").arg(text));
    }
    return std::unique_ptr<zip_t, ZipCloser>(archive);
}

// Reads one entry in pieces to `sink`, never more than `cap` bytes of it
// unpacked, whatever its header declares.
template <typename Sink>
void readEntry(zip_t *archive, zip_int64_t index, const QString &path, const QString &name, qint64 cap, Sink &&sink)
{
    zip_stat_t stat;
    zipFunctions().statInit(&stat);
    if (zipFunctions().statIndex(archive, zip_uint64_t(index), 0, &stat) != 0)
        throw packageFailure(path, QString::fromUtf8(zipFunctions().strerror(archive)));
    const auto tooBig = [&] {
        return packageFailure(path, QStringLiteral("the package's %1 unpacks to more than %2 MB; it is not imported "
                                                   "(a damaged package, or one made to fill the disk).")
                                        .arg(name, megabytes(cap)));
    };
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(cap))
        throw tooBig();
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zipFunctions().fopenIndex(archive, zip_uint64_t(index), 0));
    if (!file)
        throw packageFailure(path, QStringLiteral("the package's %1 cannot be read: %2")
                                       .arg(name, QString::fromUtf8(zipFunctions().strerror(archive))));
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t got = zipFunctions().fread(file.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (got < 0)
            throw packageFailure(path, QStringLiteral("the package's %1 cannot be read: %2")
                                           .arg(name, QString::fromUtf8(zipFunctions().fileStrerror(file.get()))));
        if (got == 0)
            break;
        total += got;
        if (total > cap)
            throw tooBig();
        sink(buffer.constData(), qsizetype(got));
    }
}

// Writes what it is given to a file of ours, unpacking zstd on the way with
// an output budget: a small stream that unpacks without end stops at the cap.
class CollectionFile
{
public:
    CollectionFile(const QString &file, const QString &package, const QString &name, qint64 cap, bool zstd)
        : m_file(file), m_package(package), m_name(name), m_cap(cap)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw packageFailure(m_package, m_file.errorString());
        if (zstd) {
            m_stream.reset(ZSTD_createDStream());
            if (!m_stream)
                throw packageFailure(m_package, QStringLiteral("out of memory"));
            // A window over 128 MB would be memory the reader cannot afford.
            ZSTD_DCtx_setParameter(m_stream.get(), ZSTD_d_windowLogMax, 27);
            m_out.resize(ZSTD_DStreamOutSize());
        }
    }

    void operator()(const char *data, qsizetype size)
    {
        if (!m_stream) {
            write(data, size);
            return;
        }
        ZSTD_inBuffer in{data, size_t(size), 0};
        bool full = false;
        // Until the input is used and zstd holds no more output for it.  A
        // call after the frame ended would start the next frame's header.
        while (in.pos < in.size || (full && m_frameOpen)) {
            ZSTD_outBuffer out{m_out.data(), size_t(m_out.size()), 0};
            const size_t result = ZSTD_decompressStream(m_stream.get(), &out, &in);
            if (ZSTD_isError(result))
                throw packageFailure(m_package, QStringLiteral("the package's %1 is not readable zstd data: %2")
                                                    .arg(m_name, QString::fromUtf8(ZSTD_getErrorName(result))));
            write(m_out.constData(), qsizetype(out.pos));
            m_frameOpen = result != 0;
            full = out.pos == out.size;
        }
    }

    void finish()
    {
        if (m_stream && (m_frameOpen || m_written == 0))
            throw packageFailure(m_package, QStringLiteral("the package's %1 is cut short (its zstd stream never ends).")
                                                .arg(m_name));
        if (!m_file.flush())
            throw packageFailure(m_package, m_file.errorString());
        m_file.close();
    }

private:
    void write(const char *data, qsizetype size)
    {
        m_written += size;
        if (m_written > m_cap)
            throw packageFailure(m_package, QStringLiteral("the package's %1 unpacks to more than %2 MB; it is not "
                                                           "imported (a damaged package, or one made to fill the disk).")
                                                .arg(m_name, megabytes(m_cap)));
        if (size > 0 && m_file.write(data, size) != size)
            throw packageFailure(m_package, m_file.errorString());
    }

    QFile m_file;
    QString m_package, m_name;
    qint64 m_cap;
    qint64 m_written = 0;
    std::unique_ptr<ZSTD_DStream, ZstdCloser> m_stream;
    QByteArray m_out;
    bool m_frameOpen = false;
};

// A WAL-mode collection is read as a plain one: the copy is ours, and no
// WAL file of the package's comes along.
void makeRollbackJournal(const QString &file)
{
    QFile copy(file);
    if (!copy.open(QIODevice::ReadWrite))
        return;
    QByteArray header = copy.read(20);
    if (header.size() == 20 && header.startsWith("SQLite format 3") && (header[18] == 2 || header[19] == 2)) {
        copy.seek(18);
        copy.write("\x01\x01", 2);
    }
}

// --- the collection ---

class Query
{
public:
    Query(sqlite3 *db, const char *sql, const QString &what) : m_db(db), m_what(what)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw failure();
    }
    ~Query() { sqlite3_finalize(m_stmt); }
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;
    bool next()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw failure();
        return false;
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    QString text(int column) const
    {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column)) : QString();
    }
    QByteArray blob(int column) const
    {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
        return data ? QByteArray(data, sqlite3_column_bytes(m_stmt, column)) : QByteArray();
    }

private:
    Failure failure() const
    {
        return Failure(QStringLiteral("%1: %2").arg(m_what, QString::fromUtf8(sqlite3_errmsg(m_db))));
    }
    sqlite3 *m_db;
    QString m_what;
    sqlite3_stmt *m_stmt = nullptr;
};

enum class TypeKind { Basic, Cloze, Other };

struct NoteType
{
    QString name;
    TypeKind kind = TypeKind::Other;
    QStringList fields;
    QVector<QByteArray> questions; // each card template's question side, as stored
    qint8 asks[2] = {0, 1};        // the field each of the first two templates asks
};

// A note type of our own shape under another name (a translated "Basic", a
// deck's own type): not cloze, two fields, one or two templates, each asking
// one of the two fields.  Its templates say which card asks which field.
void recognise(NoteType &type)
{
    if (type.kind == TypeKind::Cloze)
        return;
    if (type.kind == TypeKind::Basic && type.questions.isEmpty())
        return;
    if (type.fields.size() != 2 || type.questions.isEmpty() || type.questions.size() > 2)
        return;
    qint8 asks[2] = {0, 1};
    for (int t = 0; t < type.questions.size(); ++t) {
        const QByteArray &question = type.questions.at(t);
        int asked = -1;
        for (int f = 0; f < 2; ++f) {
            const QByteArray name = type.fields.at(f).toUtf8();
            if (question.contains("{{" + name + "}}") || question.contains("{{type:" + name + "}}")) {
                if (asked >= 0)
                    return; // a question that shows both fields
                asked = f;
            }
        }
        if (asked < 0)
            return;
        asks[t] = qint8(asked);
    }
    type.kind = TypeKind::Basic;
    type.asks[0] = asks[0];
    type.asks[1] = asks[1];
}

TypeKind kindOfName(const QString &name)
{
    static const char *const basic[] = {"Basic", "Basic (and reversed card)", "Basic (optional reversed card)",
                                        "Basic (type in the answer)"};
    // Anki names a copy "Basic-1a2b3" when the name is taken.
    QString bare = name.trimmed();
    static const QRegularExpression copySuffix(QStringLiteral("-[0-9a-z]{5}$"));
    bare.remove(copySuffix);
    for (const char *known : basic) {
        if (bare.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return TypeKind::Basic;
    }
    return TypeKind::Other;
}

// A protobuf message's first varint field `wanted`, read by hand and bounded;
// -1 when absent, -2 when the bytes are not a message.
qint64 protobufVarint(const QByteArray &bytes, int wanted)
{
    qsizetype at = 0;
    const auto varint = [&](quint64 *value) {
        *value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= bytes.size())
                return false;
            const auto byte = quint8(bytes.at(at++));
            *value |= quint64(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return true;
        }
        return false;
    };
    while (at < bytes.size()) {
        quint64 key = 0;
        if (!varint(&key))
            return -2;
        const quint64 field = key >> 3;
        const int wire = int(key & 7);
        quint64 value = 0;
        switch (wire) {
        case 0:
            if (!varint(&value))
                return -2;
            if (field == quint64(wanted))
                return qint64(std::min<quint64>(value, 1u << 30));
            break;
        case 1:
            if (bytes.size() - at < 8)
                return -2;
            at += 8;
            break;
        case 2:
            if (!varint(&value) || value > quint64(bytes.size() - at))
                return -2;
            at += qsizetype(value);
            break;
        case 5:
            if (bytes.size() - at < 4)
                return -2;
            at += 4;
            break;
        default:
            return -2;
        }
    }
    return -1;
}

bool hasTable(sqlite3 *db, const char *name, const QString &what)
{
    // Bound by hand: Query keeps no binder of its own.
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT group_concat(type) FROM main.sqlite_schema WHERE name = ?1 COLLATE NOCASE", -1,
                           &raw, nullptr)
        != SQLITE_OK)
        throw Failure(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db))));
    sqlite3_bind_text(raw, 1, name, -1, SQLITE_STATIC);
    QString types;
    if (sqlite3_step(raw) == SQLITE_ROW && sqlite3_column_text(raw, 0))
        types = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(raw, 0)));
    sqlite3_finalize(raw);
    if (types.isEmpty())
        return false;
    // A view or anything else under the name of a table: not a collection.
    if (types != QLatin1String("table"))
        throw Failure(QStringLiteral("%1: \"%2\" is not a table (%3); this is not an Anki collection.")
                          .arg(what, QString::fromLatin1(name), types));
    return true;
}

QString deckPath(QString name, bool current)
{
    // The current schema separates a deck's levels with 0x1f, older ones with "::".
    QStringList parts = current ? name.split(QChar(0x1f)) : name.split(QLatin1String("::"));
    for (QString &part : parts)
        part = part.trimmed();
    parts.removeAll(QString());
    return parts.join(QLatin1String(" / "));
}

// Card IDs to what a review of the card needs, in one flat table: a
// million reviews look their cards up in it.  Open addressing with linear
// probing, at most half full.
class CardIndex
{
public:
    struct Card
    {
        qint64 id = 0;
        qint32 note = -1; // index in the package's notes; -1 when the note or the card is not imported
        qint8 asks = 0;
        bool used = false;
    };

    explicit CardIndex(qsizetype cards)
    {
        size_t size = 16;
        while (size < size_t(cards) * 2)
            size *= 2;
        m_slots.resize(size);
        m_mask = size - 1;
    }

    void insert(qint64 id, qint32 note, qint8 asks)
    {
        Card &slot = m_slots[probe(id)];
        slot = Card{id, note, asks, true};
    }

    const Card *find(qint64 id) const
    {
        const Card &slot = m_slots[probe(id)];
        return slot.used ? &slot : nullptr;
    }

private:
    // The slot that holds `id`, or the empty one where it would go.
    size_t probe(qint64 id) const
    {
        size_t at = size_t((quint64(id) * 0x9E3779B97F4A7C15ULL) >> 20) & m_mask;
        while (m_slots[at].used && m_slots[at].id != id)
            at = (at + 1) & m_mask;
        return at;
    }

    std::vector<Card> m_slots;
    size_t m_mask = 0;
};

void readCollection(sqlite3 *db, const QString &what, AnkiPackage &package)
{
    for (const char *table : {"notes", "cards", "col"}) {
        if (!hasTable(db, table, what))
            throw Failure(QStringLiteral("%1: there is no table \"%2\"; this is not an Anki collection.")
                              .arg(what, QString::fromLatin1(table)));
    }
    const bool current = hasTable(db, "notetypes", what);
    QHash<qint64, NoteType> types;
    QHash<qint64, QString> decks;
    if (current) {
        if (!hasTable(db, "decks", what) || !hasTable(db, "fields", what))
            throw Failure(QStringLiteral("%1: the collection lacks its decks or fields.").arg(what));
        Query typeRows(db, "SELECT id, name, config FROM main.notetypes", what);
        while (typeRows.next()) {
            NoteType type;
            type.name = typeRows.text(1);
            type.kind = kindOfName(type.name);
            // The config message's field 1 is the kind: 1 for cloze.
            if (protobufVarint(typeRows.blob(2), 1) == 1)
                type.kind = TypeKind::Cloze;
            types.insert(typeRows.integer(0), type);
        }
        Query fieldRows(db, "SELECT ntid, name FROM main.fields ORDER BY ntid, ord", what);
        while (fieldRows.next()) {
            auto found = types.find(fieldRows.integer(0));
            if (found != types.end())
                found->fields << fieldRows.text(1);
        }
        if (hasTable(db, "templates", what)) {
            // The template's config holds its question text as a string field.
            Query templateRows(db, "SELECT ntid, config FROM main.templates ORDER BY ntid, ord", what);
            while (templateRows.next()) {
                auto found = types.find(templateRows.integer(0));
                const QByteArray config = templateRows.blob(1);
                if (found != types.end() && !config.isEmpty())
                    found->questions << config;
            }
        }
        Query deckRows(db, "SELECT id, name FROM main.decks", what);
        while (deckRows.next())
            decks.insert(deckRows.integer(0), deckPath(deckRows.text(1), true));
    } else {
        Query col(db, "SELECT models, decks FROM main.col LIMIT 1", what);
        if (col.next()) {
            const QJsonObject models = QJsonDocument::fromJson(col.text(0).toUtf8()).object();
            for (auto it = models.begin(); it != models.end(); ++it) {
                const QJsonObject model = it.value().toObject();
                NoteType type;
                type.name = model.value(QLatin1String("name")).toString();
                type.kind = model.value(QLatin1String("type")).toInt() == 1 ? TypeKind::Cloze : kindOfName(type.name);
                for (const QJsonValue &field : model.value(QLatin1String("flds")).toArray())
                    type.fields << field.toObject().value(QLatin1String("name")).toString();
                for (const QJsonValue &card : model.value(QLatin1String("tmpls")).toArray())
                    type.questions << card.toObject().value(QLatin1String("qfmt")).toString().toUtf8();
                types.insert(it.key().toLongLong(), type);
            }
            const QJsonObject deckObjects = QJsonDocument::fromJson(col.text(1).toUtf8()).object();
            for (auto it = deckObjects.begin(); it != deckObjects.end(); ++it)
                decks.insert(it.key().toLongLong(),
                             deckPath(it.value().toObject().value(QLatin1String("name")).toString(), false));
        }
    }
    for (NoteType &type : types)
        recognise(type);

    // The cards: each note's deck is its first card's (its home deck when
    // the card sits in a filtered deck for now).
    struct Card
    {
        qint64 note;
        int ord;
    };
    QHash<qint64, Card> cards;
    QHash<qint64, std::pair<int, qint64>> deckOfNote; // note ID -> lowest ord, deck ID
    const auto count = [&](const char *sql) {
        Query query(db, sql, what);
        return query.next() ? qsizetype(std::clamp<qint64>(query.integer(0), 0, 10'000'000)) : 0;
    };
    cards.reserve(count("SELECT COUNT(*) FROM main.cards"));
    deckOfNote.reserve(count("SELECT COUNT(*) FROM main.notes"));
    {
        Query cardRows(db, "SELECT id, nid, did, odid, ord FROM main.cards", what);
        while (cardRows.next()) {
            const qint64 note = cardRows.integer(1);
            const int ord = int(std::clamp<qint64>(cardRows.integer(4), 0, 1000));
            const qint64 deck = cardRows.integer(3) != 0 ? cardRows.integer(3) : cardRows.integer(2);
            cards.insert(cardRows.integer(0), Card{note, ord});
            auto found = deckOfNote.find(note);
            if (found == deckOfNote.end() || ord < found->first)
                deckOfNote.insert(note, {ord, deck});
        }
    }

    QHash<qint64, qint32> noteIndex;
    noteIndex.reserve(deckOfNote.size());
    bool named = false;
    {
        Query noteRows(db, "SELECT id, guid, mid, mod, flds FROM main.notes ORDER BY id", what);
        while (noteRows.next()) {
            const qint64 id = noteRows.integer(0);
            const auto type = types.constFind(noteRows.integer(2));
            if (type == types.cend() || type->kind == TypeKind::Other) {
                ++package.otherTypes[type == types.cend() ? QStringLiteral("(unknown)") : type->name];
                continue;
            }
            if (type->kind == TypeKind::Cloze) {
                // Image occlusion and the like are cloze types too; they are told by their names.
                if (type->name.startsWith(QLatin1String("Cloze"), Qt::CaseInsensitive))
                    ++package.clozeNotes;
                else
                    ++package.otherTypes[type->name];
                continue;
            }
            const auto deck = deckOfNote.constFind(id);
            if (deck == deckOfNote.cend()) {
                ++package.notesWithoutCards;
                continue;
            }
            if (!named && type->fields.size() >= 2) {
                package.fieldNames = type->fields.mid(0, 2);
                named = true;
            }
            AnkiNote note;
            note.guid = noteRows.text(1);
            note.modified = noteRows.integer(3);
            const QStringList fields = noteRows.text(4).split(QChar(0x1f));
            for (int f = 0; f < 2; ++f)
                note.fields[f] = ankiFieldText(fields.value(f), &package.soundFiles, &package.images);
            note.deck = decks.value(deck->second);
            note.asks[0] = type->asks[0];
            note.asks[1] = type->asks[1];
            noteIndex.insert(id, qint32(package.notes.size()));
            package.notes << note;
        }
    }
    if (!named)
        package.fieldNames = {QStringLiteral("Front"), QStringLiteral("Back")};

    if (hasTable(db, "revlog", what)) {
        // Each card once to the note it belongs to and the field it asks: a
        // review then costs one look-up, not two in tables of the size of
        // the collection.
        CardIndex cardIndex(cards.size());
        for (auto card = cards.cbegin(); card != cards.cend(); ++card) {
            const auto note = noteIndex.constFind(card->note);
            const bool asked = note != noteIndex.cend() && card->ord <= 1;
            cardIndex.insert(card.key(), asked ? *note : -1, asked ? package.notes.at(*note).asks[card->ord] : qint8(0));
        }
        cards = {};
        package.reviews.reserve(count("SELECT COUNT(*) FROM main.revlog"));
        Query reviewRows(db, "SELECT id, cid, ease, type FROM main.revlog ORDER BY id", what);
        while (reviewRows.next()) {
            const qint64 ease = reviewRows.integer(2);
            const qint64 kind = reviewRows.integer(3);
            const CardIndex::Card *card = cardIndex.find(reviewRows.integer(1));
            // Type 4 and on are reschedules by hand, not answers; ease 0 the same.
            if (ease < 1 || ease > 4 || kind < 0 || kind > 3 || !card || card->note < 0) {
                ++package.reviewsLeftOut;
                continue;
            }
            package.reviews << AnkiReview{reviewRows.integer(0), card->note, card->asks, qint8(ease)};
        }
    }
    // By note, each note's in the order of time: read in the order of their
    // IDs, which are their times, they are placed note by note, which keeps that order.
    for (const AnkiReview &review : std::as_const(package.reviews))
        ++package.notes[review.note].reviewCount;
    qint32 next = 0;
    for (AnkiNote &note : package.notes) {
        note.firstReview = next;
        next += note.reviewCount;
    }
    QVector<qint32> placed(package.notes.size(), 0);
    QVector<AnkiReview> byNote(package.reviews.size());
    for (const AnkiReview &review : std::as_const(package.reviews))
        byNote[package.notes.at(review.note).firstReview + placed[review.note]++] = review;
    package.reviews = std::move(byNote);
}

} // namespace

bool isAnkiPackageName(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".apkg"), Qt::CaseInsensitive)
           || fileName.endsWith(QLatin1String(".colpkg"), Qt::CaseInsensitive);
}

int ankiMetaVersion(const QByteArray &meta)
{
    const qint64 version = protobufVarint(meta, 1);
    return version == -1 ? 0 : int(version == -2 ? -1 : version);
}

AnkiPackage readAnkiPackage(const QString &path, const AnkiLimits &limits)
{
    const auto archive = openZip(path, limits);
    const auto locate = [&](const char *name) { return zipFunctions().nameLocate(archive.get(), name, ZIP_FL_ENC_RAW); };

    AnkiPackage package;
    const zip_int64_t meta = locate("meta");
    if (meta >= 0) {
        QByteArray bytes;
        readEntry(archive.get(), meta, path, QStringLiteral("meta"), limits.metaSize,
                  [&bytes](const char *data, qsizetype size) { bytes.append(data, size); });
        package.version = ankiMetaVersion(bytes);
        if (package.version < 1 || package.version > 3)
            throw packageFailure(path, QStringLiteral("the package is of version %1, which this program cannot read; "
                                                      "export it from Anki again, with \"Support older Anki versions\".")
                                           .arg(package.version < 0 ? QStringLiteral("(unreadable)")
                                                                    : QString::number(package.version)));
    } else if (locate("collection.anki21b") >= 0) {
        package.version = 3;
    } else {
        package.version = locate("collection.anki21") >= 0 ? 2 : 1;
    }
    static const char *const names[] = {"collection.anki2", "collection.anki21", "collection.anki21b"};
    package.collection = QString::fromLatin1(names[package.version - 1]);
    const zip_int64_t entry = locate(names[package.version - 1]);
    if (entry < 0)
        throw packageFailure(path, meta >= 0 ? QStringLiteral("the package names %1 but does not hold it.").arg(package.collection)
                                             : QStringLiteral("this is not an Anki package: it holds no collection."));

    // What a killed import left goes before this one makes its own.
    removeAnkiLeftovers();
    QTemporaryDir folder(QDir::tempPath() + QLatin1Char('/') + leftoverPrefix
                         + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX"));
    if (!folder.isValid())
        throw packageFailure(path, QStringLiteral("no temporary folder: %1").arg(folder.errorString()));
    const QString file = folder.filePath(QStringLiteral("collection.db"));
    {
        CollectionFile sink(file, path, package.collection, limits.collectionSize, package.version == 3);
        readEntry(archive.get(), entry, path, package.collection, package.version == 3 ? limits.packageSize : limits.collectionSize,
                  sink);
        sink.finish();
    }
    makeRollbackJournal(file);
    const QString what = QStringLiteral("%1: %2").arg(path, package.collection);
    {
        const auto collection = openCollectionReadOnly(file, what);
        readCollection(collection->db, what, package);
    }
    return package;
}

void removeAnkiLeftovers()
{
    UntrustedFile::removeLeftoverFolders(leftoverPrefix);
}
