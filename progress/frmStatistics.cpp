/*
 * Shows a learner's progress in a window: two sentences of totals, a stacked chart of past
 * answers, a bar chart of words falling due, and tables of hard words and categories. openFor
 * reads the figures first and builds the window only if that succeeds; the constructor then lays
 * everything out once, and the make functions turn those same figures into widgets without going
 * back to the database. A chart or list with nothing to show is replaced by a labelled
 * placeholder. Saving renders the window into memory as a PNG before any file is written.
 */
#include "progress/frmStatistics.h"

#include "app/Dialogs.h"
#include "app/Failure.h"
#include "app/Platform.h"
#include "app/WholeFile.h"
#include "db/Database.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QCategoryAxis>
#include <QLegendMarker>
#include <QHBoxLayout>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {

constexpr int grades = Statistics::gradeCount;
// Indexed by the grade number, as are the colours and the counts of a day. Index 0 is the one
// grade counted as correct, and index 3 also serves for a grade out of range, so the order here
// cannot change by itself.
const char *const gradeNames[grades] = {"correct", "wrong case", "wrong article", "wrong", "almost"};
const QColor gradeColours[grades] = {QColor(0x2e, 0x8b, 0x57), QColor(0xe0, 0xb0, 0x30), QColor(0xe0, 0x80, 0x30),
                                     QColor(0xc0, 0x39, 0x2b), QColor(0x8e, 0x6c, 0xc8)};
using Grades = std::array<int, grades>;
// Stacked from the bottom: right, nearly right, then the wrong ones.
constexpr int gradeOrder[grades] = {0, 4, 1, 2, 3};

// Every day has its bar; only every fifth is named, so the names stay
// readable.  The axis wants distinct names: the others are made of
// different numbers of invisible spaces.
QStringList dayNames(const QDate &first, int count, int namedEvery, bool fromFirst)
{
    // With count 10 and namedEvery 5, counting from the first day names days 0 and 5, while
    // counting from the last names days 4 and 9, so that the newest day has its name.
    QStringList days;
    for (int d = 0; d < count; ++d) {
        const bool named = (fromFirst ? d : count - 1 - d) % namedEvery == 0;
        // The filler is d + 1 characters long rather than d, so that even day 0 gets a name that
        // is not empty, and no two fillers are alike.
        days << (named ? first.addDays(d).toString(QStringLiteral("d MMM")) : QString(d + 1, QChar(0x200B)));
    }
    return days;
}

// Adds up the answers of all grades in one day, right and wrong alike; the result is the divisor
// for a day's share of correct answers, so callers must deal with 0 first.
int total(const Grades &day)
{
    int n = 0;
    for (const int count : day)
        n += count;
    return n;
}

// Makes the placeholder that stands where a chart or table would be. The label has no parent yet:
// the caller must put it in a layout, which hands it to the window.
QLabel *emptyState(const QString &text, const QString &name)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMinimumHeight(120);
    label->setFrameShape(QFrame::StyledPanel);
    label->setAccessibleName(name);
    // The name is the short form; the advice is read after it.
    label->setAccessibleDescription(text);
    label->setFocusPolicy(Qt::TabFocus); // a screen reader's user reaches it like the chart it stands for
    return label;
}

// What a screen reader says of the chart, whose bars it cannot see: the
// totals of the days shown and of today; the day by day figures go in its
// description.
QString chartSummary(const Statistics &s)
{
    const QLocale locale;
    // Gives two results: the day's total is returned, and its correct answers are written to the
    // reference, replacing what was there rather than adding to it.
    const auto answers = [&](const Grades &day, int &correct) {
        correct = day[0];
        return total(day);
    };
    // No answers get words of their own, as a percentage of 0 would divide by zero. Otherwise 3
    // correct of 4 reads "4 answers, 75% correct".
    const auto figures = [&](int total, int correct) {
        return total == 0 ? QStringLiteral("no answers")
                          : QStringLiteral("%1 %2, %3% correct")
                                .arg(locale.toString(total), total == 1 ? QStringLiteral("answer") : QStringLiteral("answers"))
                                .arg(qRound(100.0 * correct / total));
    };
    int total = 0;
    int correct = 0;
    // Both sums run over the counts themselves, not over daily percentages, so a day of 50 answers
    // weighs more than a day of one.
    for (const auto &day : s.perDay) {
        int dayCorrect = 0;
        total += answers(day, dayCorrect);
        correct += dayCorrect;
    }
    int todayCorrect = 0;
    // The last entry of perDay is today. constLast needs a list with something in it, hence the
    // check; for an empty list both figures of today stay 0.
    const int today = s.perDay.isEmpty() ? 0 : answers(s.perDay.constLast(), todayCorrect);
    return QStringLiteral("Answers per day, last %1 days: %2; today %3")
        .arg(Statistics::dayCount)
        .arg(figures(total, correct), figures(today, todayCorrect));
}


// Names every `every` days under the bars, across.  A bar axis cuts each name
// to one bar's width (even turned on its side), so the bars' own axis stays
// hidden and a ranged axis, whose names may be wider than a bar, shows the
// names at their days.  A ranged axis needs a series of its own: an unseen
// one, without a legend entry.
void nameDays(QChart *chart, QBarCategoryAxis *bars, QValueAxis *counts, const QDate &first, int count, int every,
              bool fromFirst)
{
    bars->setVisible(false);
    auto *names = new QCategoryAxis;
    // A bar axis centres bar d on the value d and leaves half a bar free at either end. The same
    // range here, -0.5 to 29.5 for 30 days, puts each name right under its bar; a range of 0 to 29
    // would shift them.
    names->setRange(-0.5, count - 0.5);
    names->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    names->setGridLineVisible(false);
    // The days go in ascending, as a category axis takes a new entry only when its value is above
    // the one before. With the labels set on the value, the number d is where the name stands.
    for (int d = 0; d < count; ++d)
        if ((fromFirst ? d : count - 1 - d) % every == 0)
            names->append(first.addDays(d).toString(QStringLiteral("d MMM")), d);
    chart->addAxis(names, Qt::AlignBottom);
    // Two points at height 0 span the whole width. The line has no pen, so it is there only to tie
    // the names' axis to the chart.
    auto *anchor = new QLineSeries;
    anchor->append(-0.5, 0);
    anchor->append(count - 0.5, 0);
    anchor->setPen(Qt::NoPen);
    // The order matters: a series can be attached only to axes of the chart it belongs to, so the
    // names' axis and the series are added first, and the caller must already have added the
    // counts' axis. The legend marker looked up below exists only once the series is in the chart.
    chart->addSeries(anchor);
    anchor->attachAxis(names);
    anchor->attachAxis(counts);
    for (QLegendMarker *marker : chart->legend()->markers(anchor))
        marker->setVisible(false);
}

// A count axis from 0 with a tick at whole numbers only, steps of 1, 2 or 5
// times a power of ten, at most five of them: a new learner's 1 is not
// "0, 0, 0, 0, 1".
void wholeTicks(QValueAxis *axis, int most)
{
    // The smallest step that covers the highest bar in five steps, rounded up: 37 answers want (37
    // + 4) / 5 = 8. A highest bar of 0 is treated as 1, so the axis never has an empty range.
    const int wanted = (qMax(most, 1) + 4) / 5;
    int step = 1;
    for (int scale = 1;; scale *= 10) {
        // Takes the first of 1, 2 and 5 times the scale that is big enough; 0 means none is, and
        // the next power of ten is tried. A wanted 8 fails at 1, 2 and 5 and becomes 10; a wanted
        // 3 becomes 5.
        const int nice = wanted <= scale ? scale : wanted <= 2 * scale ? 2 * scale : wanted <= 5 * scale ? 5 * scale : 0;
        if (nice != 0) {
            step = nice;
            break;
        }
    }
    // Rounds the top up to a full step, so that the highest bar fits: 37 with step 10 gives 4
    // steps and an axis from 0 to 40.
    const int steps = (qMax(most, 1) + step - 1) / step;
    axis->setRange(0, steps * step);
    // The tick count includes both ends of the axis, so 4 steps need 5 ticks. With any other
    // number the ticks would fall between whole numbers, and the "%d" format would show them
    // wrongly.
    axis->setTickCount(steps + 1);
    axis->setMinorTickCount(0);
    axis->setLabelFormat(QStringLiteral("%d"));
}

} // namespace

// Builds the whole window from figures already read. The make functions read m_statistics, which
// is why it is set in the initialiser list before any of them runs.
frmStatistics::frmStatistics(const Statistics &statistics, const QString &scope, Dialogs *dialogs, QWidget *parent)
    : QDialog(parent), m_statistics(statistics), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmStatistics"));
    setWindowTitle(QStringLiteral("Statistics"));
    // The window deletes itself when it is closed, so it must be created with new, and a pointer
    // to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // Kept as a replaceable function, so that savePng can get its path without a file dialog. An
    // empty string means that the learner cancelled.
    m_chooseFile = [](QWidget *parent) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Save as PNG"), QStringLiteral("statistics.png"),
                                            QStringLiteral("PNG pictures (*.png)"));
    };

    auto *layout = new QVBoxLayout(this);
    auto *scopeLabel = new QLabel(scope);
    scopeLabel->setObjectName(QStringLiteral("lblScope"));
    scopeLabel->setWordWrap(true);
    layout->addWidget(scopeLabel);

    const Statistics &s = m_statistics;
    const QLocale locale;
    auto *counts = new QLabel(
        QStringLiteral("%1 words: %2 never asked, %3 shaky (last answer not correct), %4 known (last three correct).")
            .arg(locale.toString(s.words), locale.toString(s.neverAsked), locale.toString(s.shaky),
                 locale.toString(s.known)));
    counts->setObjectName(QStringLiteral("lblCounts"));
    counts->setWordWrap(true);
    // No name of its own: a screen reader reads the sentence, figures and all.
    counts->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(counts);

    // Without reviews there is no share to state, so that case has a sentence of its own.
    // Retention and target are fractions here and become percentages in the text: 0.9 shows as
    // 90%.
    auto *retention = new QLabel(
        s.reviews == 0
            ? QStringLiteral("Retention, last %1 days: no reviews yet (your target is %2%).")
                  .arg(Statistics::dayCount)
                  .arg(qRound(100 * s.targetRetention))
            : QStringLiteral("Retention, last %1 days: %2% of %3 %4 remembered (your target is %5%).")
                  .arg(Statistics::dayCount)
                  .arg(qRound(100 * s.retention()))
                  .arg(locale.toString(s.reviews), s.reviews == 1 ? QStringLiteral("review") : QStringLiteral("reviews"))
                  .arg(qRound(100 * s.targetRetention)));
    retention->setObjectName(QStringLiteral("lblRetention"));
    retention->setWordWrap(true);
    retention->setToolTip(QStringLiteral("Reviews are answers on a later day than a word's first, the first of "
                                         "their day; remembered means not answered wrong"));
    retention->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(retention);

    // The past and the days to come side by side, each bar wide enough
    // for the names of its days; the tables under them.
    auto *charts = new QHBoxLayout;
    // The charts and the tables below share their widths 3 to 2, so the right edge of the past
    // chart lines up roughly with that of the hardest words.
    charts->addWidget(makeDaysChart(), 3);
    charts->addWidget(makeForecastChart(), 2);
    layout->addLayout(charts, 3);
    auto *tables = new QHBoxLayout;
    tables->addWidget(makeHardest(), 3);
    tables->addWidget(makeCategories(), 2);
    layout->addLayout(tables, 2);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    m_save = buttons->addButton(QStringLiteral("&Save as PNG..."), QDialogButtonBox::ActionRole);
    m_save->setObjectName(QStringLiteral("cmdSavePng"));
    // Push buttons in a dialog are auto-default, so without this Enter could open the file dialog
    // for saving.
    m_save->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("cmdClose"));
    connect(m_save, &QPushButton::clicked, this, &frmStatistics::savePng);
    // The Close button has the reject role, so the button box reports it as rejected. reject()
    // closes the dialog, which also deletes it, as asked for above.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(960, 680);
}

// Returns either the chart or a placeholder, and tells apart a learner who has never answered from
// one who only paused during the days shown, as each needs different advice.
QWidget *frmStatistics::makeDaysChart()
{
    const Statistics &s = m_statistics;
    if (s.empty())
        return emptyState(QStringLiteral("No answers recorded yet.\nStart a test on the Test tab: every answer "
                                         "you give is kept, and your progress shows here."),
                          QStringLiteral("Answers per day: none recorded yet"));
    if (s.answersInDays() == 0)
        return emptyState(QStringLiteral("No answers in the last %1 days.\nA test today starts a new picture.")
                              .arg(Statistics::dayCount),
                          QStringLiteral("Answers per day: none in the last %1 days").arg(Statistics::dayCount));

    auto *bars = new QStackedBarSeries;
    QBarSet *sets[grades];
    // One set for each grade, kept at the grade's own index so that the counts can be filled in by
    // grade; the order of stacking is applied only when the sets join the series.
    for (int g = 0; g < grades; ++g) {
        sets[g] = new QBarSet(QString::fromLatin1(gradeNames[g]));
        sets[g]->setColor(gradeColours[g]);
        sets[g]->setBorderColor(gradeColours[g]);
    }
    auto *share = new QLineSeries;
    share->setName(QStringLiteral("% correct"));
    share->setPen(QPen(QColor(0x1f, 0x4e, 0x9c), 2));
    share->setPointsVisible(true);
    const QStringList days = dayNames(s.firstDay, Statistics::dayCount, 5, false);
    int most = 0;
    QString description;
    // Entry d of perDay is the day d days after firstDay, and there must be an entry for each of
    // the dayCount days, as at() does not grow the list.
    for (int d = 0; d < Statistics::dayCount; ++d) {
        const auto &day = s.perDay.at(d);
        const int answers = total(day);
        most = qMax(most, answers);
        // Zeros are added too: a set has one value per day, and a skipped one would move all later
        // values of that grade a bar to the left.
        for (int g = 0; g < grades; ++g)
            *sets[g] << day[g];
        // A day without answers has no share, so it gets no point and the line runs straight on to
        // the next day that has one. A day with 6 correct of 8 gets a point at 75.
        if (answers > 0) {
            share->append(d, 100.0 * day[0] / answers);
            description += QStringLiteral("%1: %2 %3, %4 correct. ")
                               .arg(QLocale().toString(s.firstDay.addDays(d), QLocale::ShortFormat))
                               .arg(answers)
                               .arg(answers == 1 ? QStringLiteral("answer") : QStringLiteral("answers"))
                               .arg(day[0]);
        }
    }
    // The first set appended lies at the bottom of the stack. The series owns the sets from here
    // on.
    for (const int g : gradeOrder)
        bars->append(sets[g]);
    bars->setBarWidth(0.8);

    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("Answers per day, last %1 days").arg(Statistics::dayCount));
    chart->addSeries(bars);
    chart->addSeries(share);
    auto *dayAxis = new QBarCategoryAxis;
    dayAxis->append(days);
    dayAxis->setGridLineVisible(false);
    chart->addAxis(dayAxis, Qt::AlignBottom);
    auto *countAxis = new QValueAxis;
    wholeTicks(countAxis, most);
    countAxis->setTitleText(QStringLiteral("answers"));
    chart->addAxis(countAxis, Qt::AlignLeft);
    // The share has an axis of its own on the right, always 0 to 100, since a percentage drawn
    // against the counts would follow how much was answered.
    auto *shareAxis = new QValueAxis;
    shareAxis->setRange(0, 100);
    shareAxis->setLabelFormat(QStringLiteral("%d%%"));
    shareAxis->setTitleText(QStringLiteral("correct"));
    shareAxis->setGridLineVisible(false);
    chart->addAxis(shareAxis, Qt::AlignRight);
    // Both series hang on the same day axis, so a point at x = d stands over the middle of bar d,
    // while their heights are read from different axes.
    bars->attachAxis(dayAxis);
    bars->attachAxis(countAxis);
    share->attachAxis(dayAxis);
    share->attachAxis(shareAxis);
    nameDays(chart, dayAxis, countAxis, s.firstDay, Statistics::dayCount, 5, false);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);

    auto *view = new QChartView(chart);
    view->setObjectName(QStringLiteral("chtDays"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(260);
    view->setFocusPolicy(Qt::TabFocus);
    view->setAccessibleName(chartSummary(s));
    view->setAccessibleDescription(description.trimmed());
    return view;
}

// Draws the words due per day, or a placeholder when there are none. The first entry of the
// forecast is today and includes the overdue words, so it may tower over the rest.
QWidget *frmStatistics::makeForecastChart()
{
    const Statistics &s = m_statistics;
    // Today is derived from the figures, not from the clock, so both charts agree on it even when
    // midnight passes while the window is being built. If firstDay is 1 June and 30 days are
    // shown, today is 30 June.
    const QDate today = s.firstDay.addDays(Statistics::dayCount - 1);
    int all = 0;
    int week = 0;
    int most = 0;
    // The week is today and the six days after it, indices 0 to 6. The highest single day is kept
    // for the scale of the axis.
    for (int d = 0; d < s.forecast.size(); ++d) {
        all += s.forecast.at(d);
        if (d < 7)
            week += s.forecast.at(d);
        most = qMax(most, s.forecast.at(d));
    }
    if (all == 0)
        return emptyState(s.empty() ? QStringLiteral("Words you have answered come back here when they are due.")
                                    : QStringLiteral("No words fall due in the next %1 days.").arg(Statistics::forecastDays),
                          QStringLiteral("Words due: none in the next %1 days").arg(Statistics::forecastDays));

    auto *set = new QBarSet(QStringLiteral("words due (today with the overdue ones)"));
    set->setColor(QColor(0x1f, 0x4e, 0x9c));
    set->setBorderColor(QColor(0x1f, 0x4e, 0x9c));
    QString description;
    for (int d = 0; d < s.forecast.size(); ++d) {
        *set << s.forecast.at(d);
        if (s.forecast.at(d) > 0)
            description += QStringLiteral("%1: %2. ")
                               .arg(QLocale().toString(today.addDays(d), QLocale::ShortFormat))
                               .arg(s.forecast.at(d));
    }
    auto *bars = new QBarSeries;
    bars->append(set);
    bars->setBarWidth(0.8);
    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("Words due, next %1 days").arg(Statistics::forecastDays));
    chart->addSeries(bars);
    auto *dayAxis = new QBarCategoryAxis;
    // These names give the axis one category for each bar. The axis itself is hidden by nameDays,
    // which puts up the names that are seen, so the spacing that shows is the one given there.
    dayAxis->append(dayNames(today, int(s.forecast.size()), 5, true));
    dayAxis->setGridLineVisible(false);
    chart->addAxis(dayAxis, Qt::AlignBottom);
    auto *countAxis = new QValueAxis;
    wholeTicks(countAxis, most);
    countAxis->setTitleText(QStringLiteral("words"));
    chart->addAxis(countAxis, Qt::AlignLeft);
    bars->attachAxis(dayAxis);
    bars->attachAxis(countAxis);
    // The narrower chart names a day a week.
    nameDays(chart, dayAxis, countAxis, today, int(s.forecast.size()), 7, true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);

    auto *view = new QChartView(chart);
    view->setObjectName(QStringLiteral("chtForecast"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(260);
    view->setFocusPolicy(Qt::TabFocus);
    const QLocale locale;
    // The chart's figures in one sentence, as a screen reader cannot see the bars; the days one by
    // one follow in the description, where days with nothing due are left out.
    view->setAccessibleName(QStringLiteral("Words due, next %1 days: %2 today, %3 within a week, %4 in all")
                                .arg(Statistics::forecastDays)
                                .arg(locale.toString(s.forecast.value(0)), locale.toString(week), locale.toString(all)));
    view->setAccessibleDescription(description.trimmed());
    return view;
}

// Lists the categories in the order the figures give them, read-only and selected by whole rows.
// The name column takes whatever width the figures leave.
QWidget *frmStatistics::makeCategories()
{
    const Statistics &s = m_statistics;
    auto *box = new QGroupBox(QStringLiteral("Categories"));
    auto *layout = new QVBoxLayout(box);
    auto *table = new QTableWidget(int(s.categories.size()), 4);
    table->setObjectName(QStringLiteral("tblCategories"));
    table->setAccessibleName(QStringLiteral("Categories: words known, due today and new"));
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Category"), QStringLiteral("Known"), QStringLiteral("Due"), QStringLiteral("New")});
    table->horizontalHeaderItem(1)->setToolTip(QStringLiteral("Answered before and not due today"));
    table->horizontalHeaderItem(2)->setToolTip(QStringLiteral("Due today or overdue"));
    table->horizontalHeaderItem(3)->setToolTip(QStringLiteral("Never answered"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    const QLocale locale;
    // For each column, the row with the longest text so far, starting with row 0. Length in
    // characters stands in for width, so that just one cell a column has to be measured later.
    int longest[4] = {};
    for (int r = 0; r < s.categories.size(); ++r) {
        const Statistics::Category &category = s.categories.at(r);
        const QStringList cells{category.name, locale.toString(category.known), locale.toString(category.due),
                                locale.toString(category.fresh)};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The item must be in the table before the comparison below: for row 0 the longest
            // cell so far is this very one, and table->item() would still give null.
            table->setItem(r, c, item);
            if (cells.at(c).size() > table->item(longest[c], c)->text().size())
                longest[c] = r;
        }
    }
    // The figures' columns as wide as their header or their longest figure:
    // fitting every row of a thousand categories to its contents was most of
    // the time the window took to show.
    for (int c = 1; c < 4; ++c) {
        // The header sets the least width. Without categories there is no cell to measure, and the
        // header's width is used alone.
        int width = table->horizontalHeader()->sectionSizeHint(c);
        if (!s.categories.isEmpty())
            width = qMax(width, table->sizeHintForIndex(table->model()->index(longest[c], c)).width());
        // A fixed section keeps the width set next; in a mode that fits contents or stretches, the
        // header would work out its own.
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
        table->setColumnWidth(c, width);
    }
    layout->addWidget(table);
    return box;
}

// Shows the words in the order the figures list them, without sorting again. An empty list means
// either no answers at all or none wrong, and the placeholder says which.
QWidget *frmStatistics::makeHardest()
{
    const Statistics &s = m_statistics;
    auto *box = new QGroupBox(QStringLiteral("Hardest words"));
    auto *layout = new QVBoxLayout(box);
    if (s.hardest.isEmpty()) {
        layout->addWidget(emptyState(s.empty() ? QStringLiteral("Nothing to show until you have answered some words.")
                                               : QStringLiteral("No wrong answers so far. Well done!"),
                                     QStringLiteral("Hardest words: none")));
        return box;
    }
    auto *table = new QTableWidget(int(s.hardest.size()), 4);
    table->setObjectName(QStringLiteral("tblHardest"));
    table->setAccessibleName(QStringLiteral("Hardest words: most wrong answers first"));
    table->setHorizontalHeaderLabels({QStringLiteral("English"), QStringLiteral("Foreign"),
                                      QStringLiteral("Wrong answers"), QStringLiteral("Last answer")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    const QLocale locale;
    for (int r = 0; r < s.hardest.size(); ++r) {
        const Statistics::HardWord &w = s.hardest.at(r);
        // Guards the lookup in gradeNames: a stored grade outside the known range, such as 7 or
        // -1, is shown as "wrong", the same way the summary of the answers counts it.
        const int grade = w.lastGrade >= 0 && w.lastGrade < grades ? w.lastGrade : 3;
        const QString last = QStringLiteral("%1, %2").arg(
            QString::fromLatin1(gradeNames[grade]),
            locale.toString(w.lastDay, QLocale::ShortFormat));
        const QStringList cells{w.english, w.foreign, locale.toString(w.wrong), last};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            if (c == 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    }
    layout->addWidget(table);
    return box;
}

// Returns an empty string on success and otherwise the reason, worded to fit into the message of
// savePng. The picture is complete in memory before the path is touched, so a failure to make it
// leaves an existing file as it was.
QString frmStatistics::saveAsPng(const QString &path)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // grab() paints the window with all its children as it is now, at its present size. The format
    // is named because a buffer has no file extension to tell it from.
    if (!grab().save(&buffer, "PNG"))
        return QStringLiteral("the picture could not be made");
    return writeWholeFile(path, png, m_databaseFile);
}

void frmStatistics::savePng()
{
    // An unset function and a cancelled dialog both end in an empty path, and then nothing is
    // written and nothing is said.
    const QString path = m_chooseFile ? m_chooseFile(this) : QString();
    if (path.isEmpty())
        return;
    const QString failure = saveAsPng(path);
    if (!failure.isEmpty() && m_dialogs)
        m_dialogs->msgBox(
            QStringLiteral("The picture could not be written to %1: %2.").arg(QDir::toNativeSeparators(path), failure),
            MsgBox::Exclamation | MsgBox::OKOnly, programTitle());
}

// Returns the shown window, or null after telling the learner why the figures could not be read,
// so a caller must check the result. The figures are read before the window is made, so a failure
// leaves no half-built window behind.
frmStatistics *frmStatistics::openFor(QWidget *parent, Platform &platform, const std::shared_ptr<Database> &db,
                                      const QVector<qint64> &categoryIds, const QString &scope,
                                      const Fsrs::Parameters &parameters)
{
    Statistics figures;
    // Only a Failure is turned into a message; any other exception passes on to the caller.
    try {
        figures = Statistics::read(*db, categoryIds, platform.clock->currentUtc(), parameters);
    } catch (const Failure &failure) {
        platform.dialogs->msgBox(QStringLiteral("The statistics could not be read: %1").arg(failure.message()),
                                 MsgBox::Exclamation | MsgBox::OKOnly, programTitle());
        return nullptr;
    }
    auto *window = new frmStatistics(figures, scope, platform.dialogs, parent);
    // Set after construction but before the window is shown, so it is in place before the learner
    // can press the save button, whose writing passes it on.
    window->m_databaseFile = db->fileName();
    // show() returns at once and the window stays open beside the rest of the program. It shows
    // the figures as they were read here, and answers given later do not change it.
    window->show();
    return window;
}

// The entry the program looks up when it loads this library (showFor).
extern "C" Q_DECL_EXPORT frmStatistics *velko_openStatistics(QWidget *parent, Platform &platform,
                                                            const std::shared_ptr<Database> &db,
                                                            const QVector<qint64> &categoryIds, const QString &scope,
                                                            const Fsrs::Parameters &parameters)
{
    // C linkage keeps the function's name plain, so that it can be found by that name in the
    // library. Such a lookup does not check parameters, so a change to the signature must be made
    // on the calling side as well.
    return frmStatistics::openFor(parent, platform, db, categoryIds, scope, parameters);
}
