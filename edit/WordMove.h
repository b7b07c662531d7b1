#pragma once

#include <QVector>

class Database;

// Files words under another lesson, in one transaction: their IDs stay, and
// with them their answers and due days.  Throws a Failure when the lesson is
// gone (another program deleted it) or the engine fails; then nothing moved.
// The number of words moved (a word gone meanwhile is passed over).
qsizetype moveWords(Database &db, const QVector<qint64> &wordIds, qint64 categoryId);

// Throws Failure when the lesson is no longer in the file (another program
// deleted it): words moved or pasted there would belong to no lesson.
void requireLesson(Database &db, qint64 categoryId);
