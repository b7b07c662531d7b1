// The FSRS-6 memory state of a word: checked against a table the reference
// scheduler wrote (fixtures/fsrs/, with the script that wrote it), plus the
// grades' ratings and the curve's fixed points.
#include "common/TestMain.h"

#include "progress/Fsrs.h"

#include <QFile>
#include <QTest>
#include <cmath>
#include <vector>

using Fsrs::Rating;

namespace {

// 1 January 2024 as a Julian day: the table's day offsets count from it.
constexpr qint64 firstDay = 2460311;

QString referenceTable()
{
    return QStringLiteral(VELKO_SOURCE_DIR "/autotests/progress/fixtures/fsrs/reference.tsv");
}

// "0:A 0:G 3:H" -> the answers, on days counted from firstDay; empty when a
// part does not read.
std::vector<Fsrs::Answer> history(const QString &text)
{
    // The place of a letter here is its rating less one: H stands at index 1 and becomes
    // Rating(2). Reordering the letters would change what the histories mean.
    static const QString letters = QStringLiteral("AHGE");
    std::vector<Fsrs::Answer> answers;
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList dayRating = part.split(QLatin1Char(':'));
        bool ok = false;
        const qint64 day = dayRating.value(0).toLongLong(&ok);
        // The length is tested before the search because indexOf finds an empty string at 0, which
        // would turn "3:" into Again, and finds "HG" at 1.
        const qsizetype rating = dayRating.value(1).size() == 1 ? letters.indexOf(dayRating.value(1)) : -1;
        // One bad part discards the whole history, so that a shortened one is not compared with
        // the reference; reference() refuses the empty result. Two fields are demanded, since
        // value() alone would read "0:A:G" as "0:A".
        if (!ok || dayRating.size() != 2 || rating < 0)
            return {};
        answers.push_back({firstDay + day, Rating(rating + 1)});
    }
    return answers;
}

// The tolerance grows with the reference: at 0.001 a reference of 40 accepts 39.96 to 40.04, while
// a reference of zero accepts zero alone. NaN fails, as a comparison with it is false.
bool within(double ours, double reference, double relative)
{
    return std::abs(ours - reference) <= relative * std::abs(reference);
}

} // namespace

class tst_fsrs : public QObject
{
    Q_OBJECT

private slots:
    void reference_data();
    void reference();
    void ratingOfGrade_data();
    void ratingOfGrade();
    void retrievabilityAtStability_data();
    void retrievabilityAtStability();
    void intervalAtNinetyPercent_data();
    void intervalAtNinetyPercent();
    void passingIntervalsApart_data();
    void passingIntervalsApart();
    void unusualInput();
    void countsAndDays();
};

void tst_fsrs::reference_data()
{
    QTest::addColumn<double>("retention");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<double>("stability");
    QTest::addColumn<double>("difficulty");
    QTest::addColumn<int>("interval");

    QFile file(referenceTable());
    QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(file.fileName()));
    bool header = true;
    int rows = 0;
    while (!file.atEnd()) {
        // Trimming takes the line end off the last column, and also tabs at the end of the line: a
        // row whose last column is empty comes out with five fields and is refused below.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (header) {
            header = false;
            // The fields are read by position further down, so the column names are compared
            // first; a table with its columns in another order stops here instead of giving wrong
            // numbers.
            QCOMPARE(line, QStringLiteral("name\tretention\thistory\tstability\tdifficulty\tinterval"));
            continue;
        }
        const QStringList f = line.split(QLatin1Char('\t'));
        QVERIFY2(f.size() == 6, qPrintable(line));
        QTest::newRow(qPrintable(f[0])) << f[1].toDouble() << f[2] << f[3].toDouble() << f[4].toDouble()
                                        << f[5].toInt();
        ++rows;
    }
    // A table cut short must not pass for a checked one.
    QVERIFY2(rows >= 30, qPrintable(QString::number(rows)));
}

void tst_fsrs::reference()
{
    QFETCH(double, retention);
    QFETCH(QString, answers);
    QFETCH(double, stability);
    QFETCH(double, difficulty);
    QFETCH(int, interval);

    const std::vector<Fsrs::Answer> given = history(answers);
    // An unreadable history arrives here as an empty one. It must stop before given.back() below,
    // which is undefined on an empty vector.
    QVERIFY2(!given.empty(), qPrintable(answers));
    Fsrs::Parameters parameters = Fsrs::Parameters::defaults();
    parameters.desiredRetention = retention;
    const Fsrs::State state = Fsrs::replay(given, parameters);

    QVERIFY2(within(state.stability, stability, 0.001),
             qPrintable(QStringLiteral("stability %1, reference %2").arg(state.stability, 0, 'g', 10).arg(stability)));
    QVERIFY2(within(state.difficulty, difficulty, 0.001),
             qPrintable(QStringLiteral("difficulty %1, reference %2").arg(state.difficulty, 0, 'g', 10).arg(difficulty)));
    QCOMPARE(state.lastDay, given.back().day);
    // Where keeping Easy a day past Good pushes the reference past the
    // maximum interval, ours stops at the maximum.
    QCOMPARE(state.dueDay - state.lastDay, qint64(std::min(interval, parameters.maximumInterval)));
}

// The rows pair five grades with and without a hint. A hint lowers a correct answer from Good to
// Hard; it changes none of the other grades, and no row expects Easy.
void tst_fsrs::ratingOfGrade_data()
{
    QTest::addColumn<AnswerCheck::Grade>("grade");
    QTest::addColumn<bool>("hint");
    QTest::addColumn<Rating>("rating");

    using G = AnswerCheck::Grade;
    QTest::newRow("correct") << G::Correct << false << Rating::Good;
    QTest::newRow("correct after a hint") << G::Correct << true << Rating::Hard;
    QTest::newRow("almost") << G::Almost << false << Rating::Hard;
    QTest::newRow("almost after a hint") << G::Almost << true << Rating::Hard;
    QTest::newRow("wrong case") << G::WrongCase << false << Rating::Hard;
    QTest::newRow("wrong case after a hint") << G::WrongCase << true << Rating::Hard;
    QTest::newRow("wrong article") << G::WrongArticle << false << Rating::Hard;
    QTest::newRow("wrong article after a hint") << G::WrongArticle << true << Rating::Hard;
    QTest::newRow("wrong") << G::Wrong << false << Rating::Again;
    QTest::newRow("wrong after a hint") << G::Wrong << true << Rating::Again;
}

void tst_fsrs::ratingOfGrade()
{
    QFETCH(AnswerCheck::Grade, grade);
    QFETCH(bool, hint);
    QFETCH(Rating, rating);
    QCOMPARE(Fsrs::rating(grade, hint), rating);
}

void tst_fsrs::retrievabilityAtStability_data()
{
    QTest::addColumn<double>("stability");
    QTest::addColumn<double>("decay");

    for (const double stability : {0.2, 2.3065, 30.0, 4000.0}) {
        QTest::addRow("FSRS-6 decay, stability %g", stability) << stability << 0.1542;
        QTest::addRow("FSRS-5 decay, stability %g", stability) << stability << 0.5;
    }
}

void tst_fsrs::retrievabilityAtStability()
{
    QFETCH(double, stability);
    QFETCH(double, decay);

    Fsrs::Parameters parameters = Fsrs::Parameters::defaults();
    parameters.w[20] = decay;
    QVERIFY(std::abs(Fsrs::retrievability(stability, stability, parameters) - 0.9) < 1e-12);
    QCOMPARE(Fsrs::retrievability(0, stability, parameters), 1.0);
    const double halfway = Fsrs::retrievability(stability / 2, stability, parameters);
    const double twice = Fsrs::retrievability(stability * 2, stability, parameters);
    QVERIFY2(halfway > 0.9 && halfway < 1.0, qPrintable(QString::number(halfway)));
    QVERIFY2(twice > 0.0 && twice < 0.9, qPrintable(QString::number(twice)));
}

// At 90 % retention the interval is the stability rounded to whole days, then held between one day
// and the maximum: 0.4 rounds to 0 and becomes 1, 50000 becomes 36500.
void tst_fsrs::intervalAtNinetyPercent_data()
{
    QTest::addColumn<double>("stability");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("interval");

    QTest::newRow("minimum stability is a day") << 0.001 << 36500 << 1;
    QTest::newRow("under half a day is a day") << 0.4 << 36500 << 1;
    QTest::newRow("just under one and a half") << 1.4999 << 36500 << 1;
    QTest::newRow("one and a half rounds up") << 1.5 << 36500 << 2;
    // This row tells rounding halves up from rounding halves to even: the latter gives 12 here,
    // though both give 2 for the 1.5 above.
    QTest::newRow("twelve and a half rounds up") << 12.5 << 36500 << 13;
    QTest::newRow("just under twelve and a half") << 12.4999 << 36500 << 12;
    QTest::newRow("a year") << 365.2 << 36500 << 365;
    QTest::newRow("at the maximum") << 36500.0 << 36500 << 36500;
    QTest::newRow("past the maximum") << 50000.0 << 36500 << 36500;
    QTest::newRow("a smaller maximum") << 250.0 << 100 << 100;
}

void tst_fsrs::intervalAtNinetyPercent()
{
    QFETCH(double, stability);
    QFETCH(int, maximum);
    QFETCH(int, interval);

    // The retention is left at its default, so these rows also hold that default at 90 %.
    Fsrs::Parameters parameters = Fsrs::Parameters::defaults();
    parameters.maximumInterval = maximum;
    QCOMPARE(Fsrs::nextInterval(stability, parameters), interval);
}

void tst_fsrs::passingIntervalsApart_data()
{
    QTest::addColumn<QString>("answers"); // before the one compared, as in the reference table
    QTest::addColumn<int>("day");         // of the answer compared
    QTest::addColumn<double>("hardPenalty"); // w15; above 1 a Hard answer's stability outgrows a Good one's
    // Where the reference table's rows never go: the intervals the grades'
    // stabilities give meet, or come in the wrong order.
    QTest::addRow("a strong word again the same day") << "0:E 30:E 200:E" << 200 << 0.6014;
    QTest::addRow("a new word's second answer the same day") << "0:G" << 0 << 0.6014;
    QTest::addRow("a review on time") << "0:G 2:G" << 12 << 0.6014;
    QTest::addRow("Hard weighted above Good") << "0:G 2:G" << 12 << 3.0;
    QTest::addRow("Hard weighted above Good, the same day") << "0:G 2:G" << 2 << 3.0;
}

// After a passed review Hard comes before Good by at least a day, and Good
// before Easy; Hard never past what Good's own stability gives.
void tst_fsrs::passingIntervalsApart()
{
    QFETCH(QString, answers);
    QFETCH(int, day);
    QFETCH(double, hardPenalty);
    Fsrs::Parameters parameters = Fsrs::Parameters::defaults();
    parameters.w[15] = hardPenalty;
    const Fsrs::State before = Fsrs::replay(history(answers), parameters);
    QVERIFY(!before.isNew());
    const auto after = [&](Rating rating) { return Fsrs::review(before, firstDay + day, rating, parameters); };
    const auto interval = [&](Rating rating) { return int(after(rating).dueDay - after(rating).lastDay); };
    const int hard = interval(Rating::Hard), good = interval(Rating::Good), easy = interval(Rating::Easy);
    const int goodOwn = Fsrs::nextInterval(after(Rating::Good).stability, parameters);
    QVERIFY2(hard >= 1 && hard <= goodOwn, qPrintable(QStringLiteral("Hard %1, Good's own %2").arg(hard).arg(goodOwn)));
    QCOMPARE(good, std::max(goodOwn, hard + 1));
    QVERIFY2(easy >= good + 1, qPrintable(QStringLiteral("Good %1, Easy %2").arg(good).arg(easy)));
}

// What the program may hand the scheduler besides well-formed histories.
void tst_fsrs::unusualInput()
{
    const Fsrs::Parameters defaults = Fsrs::Parameters::defaults();
    const Fsrs::State learnt = Fsrs::replay(std::vector<Fsrs::Answer>{{firstDay, Rating::Good}, {firstDay + 3, Rating::Good}}, defaults);

    // The clock set back: an answer dated before the last one is a same-day review.
    const Fsrs::State back = Fsrs::review(learnt, firstDay + 1, Rating::Again, defaults);
    const Fsrs::State sameDay = Fsrs::review(learnt, firstDay + 3, Rating::Again, defaults);
    QCOMPARE(back.stability, sameDay.stability);
    QCOMPARE(back.difficulty, sameDay.difficulty);
    // and the word's days do not run backwards with it.
    QCOMPARE(back.lastDay, learnt.lastDay);
    QCOMPARE(back.dueDay, sameDay.dueDay);

    // A rating number out of range counts as the nearest rating.
    QCOMPARE(Fsrs::review(learnt, firstDay + 9, Rating(9), defaults).stability,
             Fsrs::review(learnt, firstDay + 9, Rating::Easy, defaults).stability);
    QCOMPARE(Fsrs::review(learnt, firstDay + 9, Rating(-2), defaults).stability,
             Fsrs::review(learnt, firstDay + 9, Rating::Again, defaults).stability);

    // A state read back with no usable stability starts the word again.
    Fsrs::State broken = learnt;
    broken.stability = std::nan("");
    const Fsrs::State restarted = Fsrs::review(broken, firstDay + 9, Rating::Good, defaults);
    QCOMPARE(restarted.stability, defaults.w[2]);
    QCOMPARE(restarted.dueDay, firstDay + 9 + 2);

    // Retention at the ends of its range still gives days within bounds.
    Fsrs::Parameters extreme = defaults;
    extreme.desiredRetention = 1.0;
    QCOMPARE(Fsrs::nextInterval(30, extreme), 1);
    extreme.desiredRetention = 0.0;
    QCOMPARE(Fsrs::nextInterval(30, extreme), extreme.maximumInterval);
    extreme.desiredRetention = std::nan("");
    QCOMPARE(Fsrs::nextInterval(30, extreme), 1);
}

void tst_fsrs::countsAndDays()
{
    const Fsrs::Parameters defaults = Fsrs::Parameters::defaults();
    QVERIFY(Fsrs::replay({}, defaults).isNew());

    // The first Again is how a word starts, not a lapse; later ones are,
    // the same day or not.
    const std::vector<Fsrs::Answer> answers{{firstDay, Rating::Again},
                                            {firstDay, Rating::Good},
                                            {firstDay + 2, Rating::Again},
                                            {firstDay + 2, Rating::Again},
                                            {firstDay + 5, Rating::Hard}};
    const Fsrs::State state = Fsrs::replay(answers, defaults);
    QCOMPARE(state.reviews, 5);
    // Three answers are Again, and the one that opens the history is left out: the pair on
    // firstDay + 2 makes two.
    QCOMPARE(state.lapses, 2);
    QCOMPARE(state.lastDay, firstDay + 5);
    // The due day follows from the final stability because the last answer is Hard; an Easy one
    // may be pushed a day past Good.
    QCOMPARE(state.dueDay, firstDay + 5 + Fsrs::nextInterval(state.stability, defaults));
}

VELKO_TEST_APPLESS_MAIN(tst_fsrs)
#include "tst_fsrs.moc"
