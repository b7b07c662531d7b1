#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// What this program takes from a KVTML 2.0 file, the XML word lists of the
// KDE trainers: the identifiers (languages), one translation per identifier
// in each entry, the lessons (nested, named "Unit / Lesson"), and a noun's
// gender from the word types.  Everything else in the file is skipped.
struct KvtmlIdentifier
{
    QString id;
    QString name;
    QString locale;
    QString definite[3]; // singular definite article: male, female, neutral
    QStringList articles; // every article of its table, definite ones first
};

struct KvtmlEntry
{
    QString id;
    int line = 0;
    QHash<QString, QString> texts;  // identifier id -> text
    QHash<QString, int> genders;    // identifier id -> 0 male, 1 female, 2 neutral
    QString lesson;                 // "" in no lesson
};

struct KvtmlDocument
{
    QString title;
    QVector<KvtmlIdentifier> identifiers;
    QVector<KvtmlEntry> entries;
};

// Throws Failure for a file that is not well-formed XML, is not KVTML 2.0,
// declares entities, nests lessons or word types more than 100 levels deep
// (any element more than 256), or declares more identifiers by entries than
// its size could fill with words, with the line and column where the reader
// stopped.  Nothing is fetched or resolved from outside the file; what it
// returns grows no faster than the file.
KvtmlDocument readKvtml(const QByteArray &data);
