-- The vocabulary template: three empty tables.  AUTOINCREMENT keeps an ID
-- from ever being handed out twice, even after its row is deleted.
--
-- Text columns compare without regard to case (COLLATE NOCASE).  The program
-- gives NOCASE a dictionary order that knows accented letters on its own
-- connection; other SQLite tools use their built-in, ASCII-only NOCASE.  So
-- no index may cover a text column: its order would differ between the two.
CREATE TABLE Languages (
  ID       INTEGER PRIMARY KEY AUTOINCREMENT,
  Language TEXT COLLATE NOCASE
);
CREATE TABLE Categories (
  ID       INTEGER PRIMARY KEY AUTOINCREMENT,
  Category TEXT COLLATE NOCASE,
  Language INTEGER
);
CREATE TABLE Words (
  ID          INTEGER PRIMARY KEY AUTOINCREMENT,
  Category    INTEGER,
  WordEnglish TEXT COLLATE NOCASE,
  Article     TEXT COLLATE NOCASE,
  WordForeign TEXT COLLATE NOCASE
);
CREATE INDEX WordsByCategory ON Words (Category);
CREATE INDEX CategoriesByLanguage ON Categories (Language);
