-- The vocabulary template: three empty tables.  AUTOINCREMENT keeps an ID
-- from ever being handed out twice, even after its row is deleted.
--
-- Text columns compare without regard to case (COLLATE NOCASE), SQLite's
-- own.  The program's dictionary order and its case-blind matching of any
-- letters have names of their own (DICTIONARY, CASEBLIND), named in its
-- statements, so an index any tool puts on a text column stays in order.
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

-- Each word's sort keys, so a category's words can be read in dictionary
-- order along an index (see db/WordOrder.h).  Triggers in plain SQL, run by
-- every SQLite tool, empty a word's keys whenever it is added or changed;
-- the program fills empty keys before it reads by them.
CREATE TABLE WordKeys (ID INTEGER PRIMARY KEY, Category INTEGER, EnglishKey BLOB, ForeignKey BLOB);
CREATE INDEX WordKeysByEnglish ON WordKeys (Category, EnglishKey);
CREATE INDEX WordKeysByForeign ON WordKeys (Category, ForeignKey);
CREATE INDEX WordKeysToFill ON WordKeys (ID) WHERE EnglishKey IS NULL;
CREATE TRIGGER WordKeysOnInsert AFTER INSERT ON Words BEGIN INSERT OR REPLACE INTO WordKeys (ID, Category) VALUES (new.ID, new.Category); END;
CREATE TRIGGER WordKeysOnUpdate AFTER UPDATE OF ID, Category, WordEnglish, WordForeign ON Words BEGIN DELETE FROM WordKeys WHERE ID = old.ID; INSERT OR REPLACE INTO WordKeys (ID, Category) VALUES (new.ID, new.Category); END;
CREATE TRIGGER WordKeysOnDelete AFTER DELETE ON Words BEGIN DELETE FROM WordKeys WHERE ID = old.ID; END;
