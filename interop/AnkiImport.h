#pragma once

#include "interop/AnkiPackage.h"
#include "interop/ImportTable.h"

#include <QStringList>
#include <memory>

class WordWriter;

// An Anki package as an import table: two columns (the note type's first two
// fields, named as it names them), a record per note of the Basic types with
// its deck as the lesson.  The preview and the choices work on it as on any
// file; the notes' GUIDs and reviews ride along in `table.anki`.
ImportTable tableFromAnki(AnkiPackage package, const QString &fileName);

// The table `AnkiNotes` keeps each imported note's GUID with the word made of
// it, so that importing the package again, or a newer one, updates that word
// instead of adding another.  A plain table any tool reads; Words is not changed.
QString ankiNotesStatement();

// Stores the words of an Anki table through `writer` (in its transaction):
// a note whose GUID was imported before, and whose word is still there,
// updates that word's text; any other note adds a word.  Each review of the
// note's cards becomes an answer of the word in the card's direction (the
// reverse card asks the other way round), unless the word already has an
// answer at that moment in that direction.  Again is stored as wrong, Hard as
// correct after a hint, Good and Easy as correct; where the Answers table
// has a column Rating, the rating itself (1 to 4) goes there too.
class AnkiNoteWriter
{
public:
    AnkiNoteWriter(WordWriter &writer, const ImportTable &table, const ImportChoices &choices);
    ~AnkiNoteWriter();
    AnkiNoteWriter(const AnkiNoteWriter &) = delete;
    AnkiNoteWriter &operator=(const AnkiNoteWriter &) = delete;

    // `word` as forEachWord makes it from the table.
    void add(const ImportWord &word);
    // Stores the answers still gathered and finishes the statements; call
    // before the writer's finish(), or the last answers are lost.
    void close();
    // What the result says beyond the words stored: updated words, reviews
    // and what the package held that is not imported.
    QStringList notices() const;

private:
    void release();
    struct State;
    std::unique_ptr<State> d;
};

// What the preview says of a package: "Anki package (collection.anki21b),
// 1,204 reviews; 40 cloze notes skipped".
QString ankiDescription(const AnkiPackage &package);

// The text the Answers table's AskedAt holds for a moment in ms since the
// epoch: UTC, ISO-8601 with milliseconds and a 'Z'.
QString answerTimeText(qint64 msecsSinceEpoch);
