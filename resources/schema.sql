-- The vocabulary template: three empty tables.  AUTOINCREMENT keeps an ID
-- from ever being handed out twice, even after its row is deleted.
CREATE TABLE Languages (
  ID       INTEGER PRIMARY KEY AUTOINCREMENT,
  Language TEXT COLLATE NOCASE
);
CREATE TABLE Categories (
  ID       INTEGER PRIMARY KEY AUTOINCREMENT,
  Category TEXT,
  Language INTEGER
);
CREATE TABLE Words (
  ID          INTEGER PRIMARY KEY AUTOINCREMENT,
  Category    INTEGER,
  WordEnglish TEXT,
  Article     TEXT,
  WordForeign TEXT
);
CREATE INDEX WordsByCategory ON Words (Category);
CREATE INDEX CategoriesByLanguage ON Categories (Language);
