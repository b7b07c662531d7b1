#pragma once

#include <QChar>
#include <QString>
#include <QVector>

class Database;

// What a printout holds: the words of one lesson, of every lesson of a
// language, or of the whole file, lesson by lesson.  The words come as
// stored, in the order they were entered; the lessons in the order they
// were made.
struct WordSheet
{
    struct Word
    {
        QString english;
        QString article;
        QString foreign;
        // The foreign side as the learner writes it: the article and the word.
        QString foreignWithArticle() const
        {
            return article.isEmpty() ? foreign : article + QLatin1Char(' ') + foreign;
        }
    };
    struct Lesson
    {
        QString language;
        QString name;
        QVector<Word> words;
    };

    QString title; // the lesson's, the language's or the file's name: on every page
    QVector<Lesson> lessons;

    int wordCount() const;

    // `kind` and `id` as the tree's node keys have them: 'T' a category, 'S'
    // a language, 'R' (or anything else) the whole file.  Throws Failure with
    // the engine's message, or when the lesson or language does not exist.
    static WordSheet read(Database &db, QChar kind, qint64 id);
};
