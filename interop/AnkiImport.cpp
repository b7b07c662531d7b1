/*
 * Turns a read Anki package into an import table, then writes its notes and reviews into the
 * vocabulary database. The table keeps the package itself, and a record's line number is the way
 * back from a word to its note. AnkiNoteWriter prepares the database in its constructor, takes one
 * word at a time in add(), and gathers the answers to insert them in batches. close() must end a
 * successful import, since answers still waiting are dropped if only the destructor runs. The
 * remaining functions put the counts into words for the learner.
 */
#include "interop/AnkiImport.h"

#include "app/Failure.h"
#include "db/AnswersTable.h"
#include "interop/Importer.h"
#include "interop/KnownLanguages.h"
#include "interop/SqliteAccess.h"

#include <QFileInfo>
#include <QSet>

#include <optional>
#include <sqlite3.h>

namespace {

void execute(sqlite3 *db, const QByteArray &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied before sqlite3_free releases the buffer it may come from.
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        throw Failure(message);
    }
}

// English is recognised by its own name in any letter case, or by a name the language table gives
// the locale "en". Every other field is plain text.
ColumnRole roleOfField(const QString &name)
{
    if (name.trimmed().compare(QLatin1String("English"), Qt::CaseInsensitive) == 0)
        return ColumnRole::English;
    if (const KnownLanguage *language = knownLanguageByName(name.trimmed()); language && language->locale == QLatin1String("en"))
        return ColumnRole::English;
    return ColumnRole::Text;
}

// Zero takes the plural: "0 reviews". The words may carry a verb, as in "review was" and "reviews
// were".
QString plural(int count, const QString &one, const QString &many)
{
    return count == 1 ? QStringLiteral("1 ") + one : QStringLiteral("%1 ").arg(count) + many;
}

} // namespace

// Gives milliseconds since 1970 as UTC text of fixed width, for example 0 as
// "1970-01-01T00:00:00.000Z". add() finds reviews already stored by comparing this text, so a
// change of format would make them look new.
QString answerTimeText(qint64 ms)
{
    // By hand: a million reviews through QDateTime cost a second.
    qint64 days = ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000;
    // days was rounded down, not towards zero, so rest lies between 0 and 86399999 before 1970
    // too: -1 ms is day -1 with rest 86399999, the last millisecond of 1969.
    qint64 rest = ms - days * 86400000;
    // Days since 1970-01-01 to a civil date (Howard Hinnant's algorithm).
    days += 719468;
    // The count now starts at 1 March of year 0, which puts a leap day at the end of its year. An
    // era is 400 years, or 146097 days. For 2000-02-29, days is 730484, era 4 and doe 146096, the
    // last day of the era.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 doe = days - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    qint64 year = yoe + era * 400;
    // Day of the year counted from 1 March, 0 to 365. In the example yoe is 399, year 1999 and doy
    // 365.
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0 to February as 11. doy 365 gives mp 11, day 29 and month 2;
    // January and February belong to the next calendar year, so 1999 becomes 2000.
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 day = doy - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    if (month <= 2)
        ++year;
    // Digits by hand too: snprintf was a tenth of the rest.
    const auto digits = [](QChar *at, qint64 value, int width) {
        // Fills from the right, so short numbers get leading zeros.
        for (int i = width - 1; i >= 0; --i, value /= 10)
            at[i] = QLatin1Char(char('0' + value % 10));
    };
    // The fixed layout below has room for exactly four digits of year.
    if (year < 0 || year > 9999) {
        char text[96];
        std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lldZ", static_cast<long long>(year),
                      static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rest / 3600000),
                      static_cast<long long>(rest / 60000 % 60), static_cast<long long>(rest / 1000 % 60),
                      static_cast<long long>(rest % 1000));
        return QString::fromLatin1(text);
    }
    // Filled with hyphens, so the two in the date, at 4 and 7, need no writing.
    QString text(24, QLatin1Char('-'));
    QChar *at = text.data();
    digits(at, year, 4);
    digits(at + 5, month, 2);
    digits(at + 8, day, 2);
    at[10] = QLatin1Char('T');
    digits(at + 11, rest / 3600000, 2);
    at[13] = QLatin1Char(':');
    digits(at + 14, rest / 60000 % 60, 2);
    at[16] = QLatin1Char(':');
    digits(at + 17, rest / 1000 % 60, 2);
    at[19] = QLatin1Char('.');
    digits(at + 20, rest % 1000, 3);
    at[23] = QLatin1Char('Z');
    return text;
}

// Makes one record per note, in the package's order, and hands the package over to the table.
ImportTable tableFromAnki(AnkiPackage package, const QString &fileName)
{
    ImportTable table;
    table.format = ImportFormat::Anki;
    table.fileName = fileName;
    table.title = QFileInfo(fileName).completeBaseName();
    for (const QString &name : std::as_const(package.fieldNames)) {
        ImportColumn column;
        column.name = name;
        column.role = roleOfField(name);
        table.columns << column;
    }
    table.records.reserve(package.notes.size());
    for (qsizetype n = 0; n < package.notes.size(); ++n) {
        const AnkiNote &note = package.notes.at(n);
        ImportRecord record;
        record.cells = QStringList{note.fields[0], note.fields[1]};
        record.lesson = note.deck;
        // Counted from 1; add() subtracts 1 to find the note again, so the order of package.notes
        // must not change.
        record.line = int(n + 1);
        table.hasLessons = table.hasLessons || !note.deck.isEmpty();
        table.records << record;
    }
    // Comes last, because the move empties the package the loops above read from.
    table.anki = std::make_shared<const AnkiPackage>(std::move(package));
    return table;
}

// Ties a note's GUID to the word it was stored as, so that a later import of the same deck finds
// the word instead of adding it again.
QString ankiNotesStatement()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS AnkiNotes (Guid TEXT PRIMARY KEY, Word INTEGER, Modified INTEGER)");
}

// What the writer keeps between calls. The writer and the package are held by reference, so the
// import table that owns the package must outlive this. The statements are optional so that
// release() can end them in a chosen order.
struct AnkiNoteWriter::State
{
    WordWriter &writer;
    const AnkiPackage &package;
    bool englishFirst = true;
    std::optional<SqlStatement> findNote, updateWord, rememberNote, answerKnown, insertBatch;
    // The summary's per-answer triggers, lifted for the import's answers.
    std::optional<AnswersTable::BulkAnswers> bulk;
    // The answers gather here and go into Answers many to a statement: a
    // statement per answer, with the file's triggers on Answers, cost two
    // thirds of a big import in statement journals.
    struct Pending
    {
        qint64 word, direction, grade, hint, rating;
        QString askedAt;
    };
    static constexpr int batch = 4000; // 7 values a row, within SQLite's 32,766 parameters
    QVector<Pending> pending;
    // Each review as the flash card it was: a self-rated recall (the Flip
    // mode's number), its rating kept, Easy included, so that the scheduler
    // gets Anki's evidence as Anki had it.
    static constexpr int selfRated = 2;
    // Text for the given number of rows, seven parameters each; two rows take 14.
    QByteArray insertText(int rows) const
    {
        QByteArray sql = "INSERT INTO main.Answers (Word, AskedAt, Direction, Grade, Hint, Mode, Rating) VALUES ";
        for (int r = 0; r < rows; ++r)
            sql += r == 0 ? "(?,?,?,?,?,?,?)" : ",(?,?,?,?,?,?,?)";
        return sql;
    }
    // Writes the waiting answers with one statement and empties the list. Only after the insert
    // has run is each answer's word reported to bulk.
    void flush(sqlite3 *db)
    {
        if (pending.isEmpty())
            return;
        std::optional<SqlStatement> rest;
        // The statement must have exactly as many rows as there are answers, because unfilled rows
        // would be inserted as well. The prepared one serves a full batch; a smaller number gets
        // its own.
        if (pending.size() < batch)
            rest.emplace(db, insertText(int(pending.size())).constData());
        SqlStatement &insert = rest ? *rest : *insertBatch;
        constexpr int columns = 7;
        for (int r = 0; r < pending.size(); ++r) {
            const Pending &p = pending.at(r);
            // SQLite numbers parameters from 1, so row 0 uses 1 to 7 and row 2 uses 15 to 21.
            const int at = r * columns;
            insert.bind(at + 1, p.word).bind(at + 2, p.askedAt).bind(at + 3, p.direction).bind(at + 4, p.grade).bind(at + 5, p.hint);
            insert.bind(at + 6, qint64(selfRated)).bind(at + 7, p.rating);
        }
        insert.run();
        for (const Pending &p : std::as_const(pending))
            bulk->added(p.word);
        pending.clear();
    }
    QSet<QString> seen; // GUIDs of this package stored so far
    int updated = 0;
    int repeated = 0;
    int reviews = 0;
    int reviewsKnown = 0;
    // Put back by release(). A negative size is in KiB, a positive one in pages.
    qint64 cacheSize = -2000;
    bool closed = false;
    State(WordWriter &w, const AnkiPackage &p) : writer(w), package(p) {}
};

// The order matters: the tables and columns must exist before the statements that name them are
// prepared.
AnkiNoteWriter::AnkiNoteWriter(WordWriter &writer, const ImportTable &table, const ImportChoices &choices)
{
    if (!table.anki)
        throw Failure(QStringLiteral("This is not an Anki package."));
    d = std::make_unique<State>(writer, *table.anki);
    d->englishFirst = choices.englishColumn == 0;
    sqlite3 *db = writer.handle();
    for (const QString &statement : AnswersTable::statements())
        execute(db, statement.toUtf8());
    execute(db, ankiNotesStatement().toUtf8());
    // A million answers go into two indexes: with SQLite's 2 MB of cache
    // most of the time went to reading and writing the same pages again.
    {
        SqlStatement cache(db, "PRAGMA cache_size");
        if (cache.step())
            d->cacheSize = cache.integer(0);
        while (cache.step()) {
        }
    }
    // 65536 KiB, or 64 MiB.
    execute(db, "PRAGMA cache_size = -65536");
    // The columns the practice modes add to an older file, by the same
    // statements any tool can read.
    {
        // Starts from all the practice columns and strikes out those the table has, ignoring
        // letter case as SQLite does for column names. Only the rest are added.
        QStringList missing = AnswersTable::practiceColumns;
        SqlStatement columns(db, "SELECT name FROM pragma_table_info('Answers')");
        while (columns.step())
            missing.removeIf([&](const QString &c) { return c.compare(columns.text(0), Qt::CaseInsensitive) == 0; });
        for (const QString &column : std::as_const(missing))
            execute(db, AnswersTable::addColumnStatement(column).toUtf8());
    }
    // Before the statements are made: lifting a trigger changes the schema.
    d->bulk.emplace(db);
    // The join gives no row when the remembered word has since been deleted, and add() then stores
    // the note as a new word.
    d->findNote.emplace(db, "SELECT Words.ID, Words.WordEnglish, Words.Article, Words.WordForeign, AnkiNotes.Modified "
                            "FROM AnkiNotes JOIN Words ON Words.ID = AnkiNotes.Word WHERE AnkiNotes.Guid = ?");
    d->updateWord.emplace(db, "UPDATE Words SET WordEnglish = ?, Article = ?, WordForeign = ? WHERE ID = ?");
    d->rememberNote.emplace(db, "INSERT OR REPLACE INTO AnkiNotes (Guid, Word, Modified) VALUES (?, ?, ?)");
    d->answerKnown.emplace(db, "SELECT 1 FROM Answers WHERE Word = ? AND AskedAt = ? AND Direction = ? LIMIT 1");
    d->insertBatch.emplace(db, d->insertText(State::batch).constData());
    d->pending.reserve(State::batch);
}

AnkiNoteWriter::~AnkiNoteWriter()
{
    // Without close() the import failed: the writer's transaction rolls back.
    release();
}

// Flushes first, while the statements and bulk still exist. If flushing or finishing throws,
// closed is still false and the destructor releases the rest. A second call does nothing.
void AnkiNoteWriter::close()
{
    if (!d || d->closed)
        return;
    d->flush(d->writer.handle());
    d->bulk->finish();
    release();
}

// Runs once, from close() or the destructor. The statements go before bulk, and the cache size is
// restored last. A Failure is caught here because one leaving a destructor would end the program.
void AnkiNoteWriter::release()
{
    if (!d || d->closed)
        return;
    d->closed = true;
    d->insertBatch.reset();
    d->answerKnown.reset();
    d->rememberNote.reset();
    d->updateWord.reset();
    d->findNote.reset();
    d->bulk.reset();
    // Not worth failing the import for: a larger cache is only memory.
    try {
        execute(d->writer.handle(), QByteArray("PRAGMA cache_size = ") + QByteArray::number(d->cacheSize));
    } catch (const Failure &) {
    }
}

// Finds the note's word by GUID or adds it, remembers the pair, then queues the note's reviews as
// answers.
void AnkiNoteWriter::add(const ImportWord &word)
{
    State &s = *d;
    if (word.line < 1 || word.line > s.package.notes.size())
        throw Failure(QStringLiteral("The import table does not match its package."));
    const AnkiNote &note = s.package.notes.at(word.line - 1);
    qint64 id = 0;
    qint64 modified = note.modified;
    bool known = false; // the word may have answers already
    s.findNote->bind(1, note.guid);
    if (s.findNote->step()) {
        id = s.findNote->integer(0);
        const bool same = s.findNote->text(1) == word.english && s.findNote->text(2) == word.article
                          && s.findNote->text(3) == word.foreign;
        // An older version of the deck imported again leaves the newer text.
        const bool older = !s.findNote->isNull(4) && s.findNote->integer(4) > note.modified;
        // Keeps the later of the two dates. With 200 stored and 100 in the package the word's text
        // stays and 200 is written back, so the older deck cannot pass for newer next time.
        modified = std::max(modified, s.findNote->integer(4));
        while (s.findNote->step()) {
        }
        known = true;
        // The first note with a GUID decides the text; a later one in the same package only adds
        // its reviews to that word.
        if (s.seen.contains(note.guid)) {
            ++s.repeated;
        } else if (!same && !older) {
            s.updateWord->bind(1, word.english)
                .bind(2, word.article.isEmpty() ? QString() : word.article)
                .bind(3, word.foreign)
                .bind(4, id)
                .run();
            ++s.updated;
        }
    } else {
        // When the writer returns 0 the GUID is not remembered and the reviews are left out, as
        // there is no word to attach them to.
        id = s.writer.add(word);
        if (id == 0)
            return; // a duplicate the learner asked to skip
    }
    s.seen.insert(note.guid);
    s.rememberNote->bind(1, note.guid).bind(2, id).bind(3, modified).run();

    // A note's reviews lie together in package.reviews, as a start and a count.
    for (qint32 r = note.firstReview; r < note.firstReview + note.reviewCount; ++r) {
        // If English is the second field, a card with asks 1 compares false with false and gets
        // direction 0; asks 0 then gets 1.
        const AnkiReview &review = s.package.reviews.at(r);
        // A card asking the English field is our direction 0.
        const qint64 direction = (review.asks == 0) == s.englishFirst ? 0 : 1;
        const QString askedAt = answerTimeText(review.time);
        // The query sees only rows in the table, so waiting answers are written first; otherwise a
        // review repeated in this package would be missed. A word just added skips the query.
        if (known) {
            s.flush(s.writer.handle());
            s.answerKnown->bind(1, id).bind(2, askedAt).bind(3, direction);
            const bool there = s.answerKnown->step();
            if (there) {
                while (s.answerKnown->step()) {
                }
                ++s.reviewsKnown;
                continue;
            }
        }
        // Grades: 0 correct, 3 wrong; a hint with a correct answer reads as Hard.
        const qint64 grade = review.ease == 1 ? 3 : 0;
        // Ease 1 gives grade 3 without a hint, 2 gives grade 0 with a hint, 3 and 4 give grade 0
        // without one. The rating keeps the ease itself, so 3 and 4 stay distinct.
        const qint64 hint = review.ease == 2 ? 1 : 0;
        s.pending.append({id, direction, grade, hint, qint64(review.ease), askedAt});
        ++s.reviews;
        // Flushing as soon as the batch is full keeps the list from outgrowing the prepared
        // statement, which has room for exactly that many rows.
        if (s.pending.size() >= State::batch)
            s.flush(s.writer.handle());
    }
}

// Reads counters that add() keeps, so the result is the same before and after close(). The line on
// imported reviews appears even for 0; the others need a count above 0.
QStringList AnkiNoteWriter::notices() const
{
    const State &s = *d;
    const AnkiPackage &p = s.package;
    QStringList notices;
    if (s.updated > 0)
        notices << plural(s.updated, QStringLiteral("word updated"), QStringLiteral("words updated"));
    notices << plural(s.reviews, QStringLiteral("review"), QStringLiteral("reviews")) + QStringLiteral(" imported");
    if (s.reviewsKnown > 0)
        notices << plural(s.reviewsKnown, QStringLiteral("review was"), QStringLiteral("reviews were"))
                       + QStringLiteral(" there already");
    QStringList skipped;
    if (p.clozeNotes > 0)
        skipped << plural(p.clozeNotes, QStringLiteral("cloze note"), QStringLiteral("cloze notes"));
    for (auto it = p.otherTypes.cbegin(); it != p.otherTypes.cend(); ++it)
        skipped << plural(it.value(), QStringLiteral("note"), QStringLiteral("notes"))
                       + QStringLiteral(" of type '%1'").arg(it.key());
    if (p.notesWithoutCards > 0)
        skipped << plural(p.notesWithoutCards, QStringLiteral("note without cards"), QStringLiteral("notes without cards"));
    if (!skipped.isEmpty()) {
        // Joins with commas and a final "and": three kinds read "a, b and c skipped", a single one
        // just "a skipped".
        QString text = skipped.size() == 1 ? skipped.first()
                                           : skipped.mid(0, skipped.size() - 1).join(QLatin1String(", "))
                                                 + QStringLiteral(" and ") + skipped.last();
        notices << text + QStringLiteral(" skipped");
    }
    if (s.repeated > 0)
        notices << plural(s.repeated, QStringLiteral("note repeated an earlier note's GUID"),
                          QStringLiteral("notes repeated an earlier note's GUID"))
                       + QStringLiteral(" and went to its word");
    if (p.soundFiles > 0)
        notices << plural(p.soundFiles, QStringLiteral("sound file"), QStringLiteral("sound files"))
                       + QStringLiteral(" not imported");
    if (p.images > 0)
        notices << plural(p.images, QStringLiteral("image"), QStringLiteral("images")) + QStringLiteral(" not imported");
    return notices;
}

// Describes the package from its own counts, without a database. Notes left out are one sum here,
// where notices() names each kind: 2 cloze notes and 1 without cards give "3 notes skipped".
QString ankiDescription(const AnkiPackage &package)
{
    QString text = QStringLiteral("Anki package (%1), %2")
                       .arg(package.collection,
                            plural(int(package.reviews.size()), QStringLiteral("review"), QStringLiteral("reviews")));
    int skipped = package.clozeNotes + package.notesWithoutCards;
    for (const int count : package.otherTypes)
        skipped += count;
    if (skipped > 0)
        text += QStringLiteral("; %1 skipped").arg(plural(skipped, QStringLiteral("note"), QStringLiteral("notes")));
    if (package.soundFiles + package.images > 0)
        text += QStringLiteral("; %1 left out")
                    .arg(plural(package.soundFiles + package.images, QStringLiteral("sound or image"),
                                QStringLiteral("sounds and images")));
    return text;
}
