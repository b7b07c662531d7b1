#!/usr/bin/env python3
# Makes the seeds of fuzz_untrusteddb: small vocabulary databases of this
# program's schema (resources/schema.sql), with small pages so that the
# fuzzer's mutations reach every structure of the file.
#   python3 fuzz/make_untrusteddb_seeds.py
import os
import sqlite3

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus', 'untrusteddb')
schema = open(os.path.join(here, '..', '..', '..', 'resources', 'schema.sql'), encoding='utf-8').read()


def make(name, words, answers, page_size=512, wal=False):
    path = os.path.join(here, name)
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute('PRAGMA page_size = %d' % page_size)
    db.executescript(schema)
    db.execute("INSERT INTO Languages (Language) VALUES ('German'), ('French')")
    db.execute("INSERT INTO Categories (Category, Language) VALUES ('Animals', 1), ('Food', 1), ('Colours', 2)")
    for i, (english, article, foreign, category) in enumerate(words):
        db.execute('INSERT INTO Words (Category, WordEnglish, Article, WordForeign) VALUES (?, ?, ?, ?)',
                   (category, english, article, foreign))
    for word, day, grade in answers:
        db.execute('INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, ?, 0, ?, 0)',
                   (word, '2026-03-%02dT09:30:00.000Z' % day, grade))
    db.commit()
    if wal:
        db.execute('PRAGMA journal_mode = WAL')
    db.execute('VACUUM')
    db.close()


words = [('dog', 'der', 'Hund', 1), ('cat', 'die', 'Katze', 1), ('bread', 'das', 'Brot', 2),
         ('red', None, 'rouge', 3), ('the mouse; mice', 'die', 'Maus', 1)]
make('three-lessons.mdb', words, [(1, 1, 3), (1, 2, 0), (2, 2, 0)])
make('no-answers.mdb', words[:2], [])
make('wal-mode.mdb', words[:3], [(3, 4, 1)], wal=True)
