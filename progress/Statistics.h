#pragma once

#include "progress/Fsrs.h"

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

    static constexpr int gradeCount = 5;
    static constexpr int forecastDays = 30;

    QDate firstDay;                             // dayCount days, ending today
    QVector<std::array<int, gradeCount>> perDay; // answers by grade (0 correct .. 3 wrong, 4 almost)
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
        QDateTime lastAsked; // UTC, when stored in the program's own form
        QDate lastDay;       // the local day of the last answer, whatever the form (LocalDays)
    };
    QVector<HardWord> hardest; // most wrong answers first, only words with one

    // Words falling due on each of forecastDays days from today; today's
    // count holds the overdue words too.
    QVector<int> forecast;

    // The last dayCount days' reviews: answers of a word on a later day than
    // its first answer, the first of their day only (a repeat the same day
    // says little of memory), and those not answered wrong.
    int reviews = 0;
    int recalled = 0;
    double targetRetention = 0.9;
    // The share recalled, 0 .. 1; only meaningful with reviews.
    double retention() const { return reviews > 0 ? double(recalled) / reviews : 0.0; }

    struct Category
    {
        qint64 id = 0;
        QString name; // "Language - Category", as the test tab lists it
        int words = 0;
        int known = 0; // answered before and not due today
        int due = 0;   // due today or overdue
        int fresh = 0; // never answered
    };
    QVector<Category> categories; // by name

    int answersInDays() const;
    bool empty() const { return words - neverAsked == 0; }

    // The categories' words (every word when `categoryIds` is empty).  A
    // file without the Answers table reads as one without answers.  Due days
    // follow the parameters' desired retention.
    static Statistics read(Database &db, const QVector<qint64> &categoryIds, const QDateTime &now,
                           const Fsrs::Parameters &parameters = Fsrs::Parameters::defaults());
};
