#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <array>

class Database;

// What the statistics window shows, read from the recorded answers of some
// categories' words.  Days are the learner's local days.
struct Statistics
{
    static constexpr int dayCount = 30;
    static constexpr int hardestCount = 20;

    QDate firstDay;                               // dayCount days, ending today
    QVector<std::array<int, 4>> perDay;           // answers by grade (0 correct .. 3 wrong)
    int words = 0;
    int neverAsked = 0;
    int shaky = 0; // last answer not correct
    int known = 0; // last three answers correct

    struct HardWord
    {
        qint64 id = 0;
        QString english;
        QString foreign; // with its article
        int wrong = 0;   // answers not correct
        int lastGrade = 0;
        QDateTime lastAsked; // UTC
    };
    QVector<HardWord> hardest; // most wrong answers first, only words with one

    int answersInDays() const;
    bool empty() const { return words - neverAsked == 0; }

    // The categories' words (every word when `categoryIds` is empty).  A
    // file without the Answers table reads as one without answers.
    static Statistics read(Database &db, const QVector<qint64> &categoryIds, const QDateTime &now);
};
