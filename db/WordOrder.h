#pragma once

class Database;

// Sorting a category's words by the dictionary's collation means comparing
// every word with the program's own function: SQLite cannot keep an index in
// an order only this program knows, so a large category would be sorted in
// full before its first row shows.  The file keeps a short sort key per word
// instead (TextCollation::sortKey) in a table of its own, WordKeys, indexed
// by category and key.  Keys never contradict the collation, so the grid's
// statement walks that index and only compares words whose keys tie.
//
// Triggers on Words, plain SQL that every SQLite tool runs, file a row for
// each word added, moved or changed, with empty keys; the program fills
// empty keys before it reads words in key order.  So no tool can leave a key
// stale, and a file from before the keys gets them at its first open.
namespace WordOrder {

// At open: sets up the table, its indexes and triggers where any is missing
// or the table is out of step with the words, and fills the keys.  False
// when the file cannot take them now (locked by another instance): the
// program then sorts without them.
bool prepare(Database &db);

// Before a read by the keys: sets up a piece another tool dropped and fills
// the keys left empty since the last call; cheap when there are none.
// False when the keys cannot be used now.
bool update(Database &db);

} // namespace WordOrder
