#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// An Anki package (.apkg, a deck; .colpkg, a whole collection) read into
// memory: the notes of the four Basic note types as two fields of text, their
// decks and review history, and counts of what was left out.  A note type of
// another name is read as Basic when it has that shape: not cloze, two
// fields, one or two card templates each asking one of them (a translated
// "Basic", a deck's own note type).
//
// The package is a zip.  Its entries are never unpacked by their names: the
// collection is read (capped) into a private temporary folder of ours, under a
// name of ours, and opened as an untrusted database (AnkiCollection.h); the
// folder is gone when the reading returns.  Which collection is read is the
// package's own choice: the `meta` entry's version (1 collection.anki2, 2
// collection.anki21, 3 collection.anki21b, zstd-compressed), or without it the
// newest of the two older ones, so the "please update" dummy beside a newer
// collection is never read.
struct AnkiReview
{
    qint64 time = 0; // ms since the epoch (the review's ID)
    qint32 note = 0; // index in AnkiPackage::notes
    qint8 asks = 0;  // the field the card asks: 0 the first, 1 the second
    qint8 ease = 0;  // 1 Again, 2 Hard, 3 Good, 4 Easy
};

struct AnkiNote
{
    QString guid;
    QString fields[2]; // as text: HTML reduced, sounds and images left out
    QString deck;      // "Deutsch / Kapitel 1", or "" when its deck is gone
    qint64 modified = 0;
    qint8 asks[2] = {0, 1}; // the field each of its two cards asks
    qint32 firstReview = 0; // in AnkiPackage::reviews, sorted by note and time
    qint32 reviewCount = 0;
};

struct AnkiPackage
{
    int version = 0;       // 1, 2 or 3, as above
    QString collection;    // the entry read
    QStringList fieldNames; // of the first Basic note type: the columns' names
    QVector<AnkiNote> notes;
    QVector<AnkiReview> reviews;
    int clozeNotes = 0;
    QMap<QString, int> otherTypes; // notes of other note types, by type name
    int notesWithoutCards = 0;
    int soundFiles = 0;
    int images = 0;
    int reviewsLeftOut = 0; // manual reschedules, reviews of cards or notes not imported
};

struct AnkiLimits
{
    qint64 packageSize = 2048LL << 20;   // the .apkg itself
    qint64 collectionSize = 1024LL << 20; // unpacked, whatever the compression
    qint64 metaSize = 64 << 10;
};

// Throws Failure with a message for the learner: not a package, a version
// this program does not read, an entry over the limits (a zip or zstd bomb),
// a damaged or hostile collection.
AnkiPackage readAnkiPackage(const QString &path, const AnkiLimits &limits = AnkiLimits());

// Whether a file name is a package's (.apkg, .colpkg).
bool isAnkiPackageName(const QString &fileName);

// A field's HTML as the text of a word: tags dropped, entities decoded,
// lines (<br>, <div>, <p>) made alternatives "; ", [sound:...] and images
// left out and counted.
QString ankiFieldText(const QString &html, int *sounds = nullptr, int *images = nullptr);

// The package's `meta` entry (a small protobuf): its version field, or 0
// when it has none; -1 when the bytes are not a protobuf message.
int ankiMetaVersion(const QByteArray &meta);

// Temporary folders of imports that were killed before they could clean up,
// removed: ours (by owner) and no longer any running process's.  Each package
// read does it first, the window a while after it starts.
void removeAnkiLeftovers();
