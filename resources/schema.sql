-- The vocabulary template: three empty tables.  AUTOINCREMENT keeps an ID
-- from ever being handed out twice, even after its row is deleted.
--
-- Text columns compare without regard to case (SQLite's own NOCASE), so any
-- SQLite tool reads and indexes them alike.  The program's dictionary order and
-- its case-blind matching of accented letters are collations of its own
-- (DICTIONARY, CASEBLIND), named in its statements and never replacing NOCASE.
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

-- Every verdict of a test: the word asked (Words.ID), when (UTC, ISO-8601
-- text, so text order is time order), the direction (0 English to foreign,
-- 1 foreign to English), the grade (0 correct, 1 wrong case, 2 wrong or
-- missing article, 3 wrong) and whether a hint was shown (0/1).  AskedAt
-- keeps SQLite's binary order, so an index on it means the same to every tool.
-- The program adds the table, its indexes and its trigger to an older file
-- with these same statements; keep the two in step.
CREATE TABLE Answers (
  ID        INTEGER PRIMARY KEY AUTOINCREMENT,
  Word      INTEGER,
  AskedAt   TEXT,
  Direction INTEGER,
  Grade     INTEGER,
  Hint      INTEGER
);
CREATE INDEX AnswersByWord ON Answers (Word, AskedAt, Grade, Hint);
CREATE INDEX AnswersByTime ON Answers (AskedAt, Grade);
-- A word's answers go with it, whoever deletes it: the program, its category's deletion or another tool.
CREATE TRIGGER AnswersGoWithTheirWord AFTER DELETE ON Words BEGIN DELETE FROM Answers WHERE Word = old.ID; END;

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
