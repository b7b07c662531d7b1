#pragma once

#include "interop/ImportTable.h"

// Another learner's vocabulary database (a .mdb of this program's kind) as a
// table to import: one record per word, with the columns English, Article,
// Foreign, Language and Category, and the word's recorded answers beside
// it.  The file is opened as one the program did not make
// (db/UntrustedFile.h): nothing of its schema runs or comes along, only the
// values of its rows.  Throws Failure naming the file and why: not a
// database, damaged (the integrity check's own words), not a vocabulary
// (no table Words, say), the open database itself.
ImportTable tableFromVocabularyFile(const QString &path, const QString &openDatabase);

// Whether `path` is to be read as a vocabulary database: its name ends in
// .mdb, or its first bytes are SQLite's.
bool isVocabularyFile(const QString &path);
