// The practice modes in the main window, by keyboard alone: the Mode
// choice, a Choose, Flip and Articles test answered with keys 1-4, Space and
// Enter, the verdict on the window's line and not in a box, what each mode
// records, the summary at Stop and a word of it opened in the word list.
#include "common/MainWindow.h"
#include "common/TestMain.h"

#include "db/Database.h"
#include "progress/Practice.h"
#include "progress/PracticeModes.h"
#include "quiz/ModePanel.h"
#include "quiz/PracticeMode.h"
#include "quiz/TestRun.h"
#include "quiz/TestTab.h"
#include "settings/basRegistry.h"
#include "window/frmGlobal.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace testmodes_test {

MainWindow::Options shownWindow()
{
    MainWindow::Options options;
    options.activate = true; // keys 1-4 are the tab's shortcuts: they need an active window
    return options;
}

struct ModesWindow : MainWindow
{
    qint64 language = 0;
    ModesWindow() : MainWindow(shownWindow()) { language = addLanguage(db(), QStringLiteral("German")); }

    qint32 nouns()
    {
        const qint32 id = qint32(addCategory(db(), QStringLiteral("Nouns"), language));
        const QStringList articles{"der", "die", "das", "die", "der/das"};
        const QStringList words{"Hund", "Katze", "Pferd", "Maus", "Teller"};
        const QStringList english{"dog", "cat", "horse", "mouse", "plate"};
        for (int i = 0; i < words.size(); ++i)
            addWord(db(), id, english.at(i), articles.at(i), words.at(i));
        addWord(db(), id, QStringLiteral("to go"), QString(), QStringLiteral("gehen"));
        return id;
    }
    QComboBox *mode() { return control<QComboBox>("cboMode"); }
    QLabel *verdict() { return control<QLabel>("lblVerdict"); }
    const TestRun &run() { return window->testRun(); }
    // The mode chosen by keyboard: the box focused, Home, then Down.
    void chooseMode(int m)
    {
        showTab(1);
        mode()->setFocus();
        QTest::keyClick(mode(), Qt::Key_Home);
        for (int i = 0; i < m; ++i)
            QTest::keyClick(mode(), Qt::Key_Down);
        QCOMPARE(mode()->currentIndex(), m);
    }
    QList<QPushButton *> buttons()
    {
        QList<QPushButton *> shown;
        for (int i = 1;; ++i) {
            auto *b = window->findChild<QPushButton *>(QStringLiteral("cmdMode_%1").arg(i));
            if (!b)
                break;
            if (b->isVisible())
                shown << b;
        }
        return shown;
    }
    // The key of the option that is (or is not) right, as the buttons' names say.
    int keyOf(bool right)
    {
        const QVector<Choices::Option> &options = run().options();
        for (int i = 0; i < options.size(); ++i)
            if (options.at(i).right == right)
                return i;
        return -1;
    }
    void press(int key)
    {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key(Qt::Key_1 + key));
    }
    QStringList answers()
    {
        window->practice().flushAnswers();
        return query(QStringLiteral("SELECT Grade, Mode, Rating FROM Answers ORDER BY ID"), {"Grade", "Mode", "Rating"});
    }
};

} // namespace testmodes_test
using testmodes_test::ModesWindow;

class tst_testmodes : public QObject
{
    Q_OBJECT
private slots:
    void choose();
    void flip();
    void articles();
    void modeRemembered();
    void verdictInWindowForTyping();
    void chooseNeedsTwoWords();
    void windowKeepsItsSize();
    void dueTestEndsByItself();
    void thirtyArticles();
    void wrongArticlesComeFirst();
};

void tst_testmodes::choose()
{
    ModesWindow f;
    const qint32 nouns = f.nouns();
    f.chooseMode(PracticeMode::Choose);
    QVERIFY(f.startTest({nouns}));
    QVERIFY(!f.answerBox()->isVisible());
    QVERIFY(f.control<QFrame>("fraMode")->isVisible());
    QList<QPushButton *> buttons = f.buttons();
    QCOMPARE(buttons.size(), 4); // the verb is no option for a noun
    QVERIFY(buttons.contains(qobject_cast<QPushButton *>(QApplication::focusWidget())));
    for (int i = 0; i < buttons.size(); ++i)
        QCOMPARE(buttons.at(i)->accessibleName(), QStringLiteral("%1 %2").arg(i + 1).arg(f.run().options().at(i).text));

    const qsizetype boxes = f.env.dialogs.boxes.size();
    const QString solution = f.run().solution(f.wordOnShow());
    const int wrong = f.keyOf(false);
    const Choices::Option chosen = f.run().options().at(wrong);
    f.press(wrong);
    QCOMPARE(f.env.dialogs.boxes.size(), boxes); // no box: the verdict is in the window
    QVERIFY2(f.verdict()->text().contains(solution), qPrintable(f.verdict()->text()));
    QVERIFY(f.verdict()->text().contains(chosen.text + QStringLiteral(": ") + chosen.meaning));
    QCOMPARE(f.verdict()->accessibleName(), f.verdict()->text());

    // The arrows and Enter answer too.
    const int right = f.keyOf(true);
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus, Qt::Key_Home); // nothing: the first button stays
    for (int i = 0; i < right; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(f.answers(), (QStringList{"3|1|", "0|1|"}));

    // Ctrl+Shift+Z takes the right choice back: the word asked again, the
    // keys on its buttons again.
    const qint32 asked = f.run().verdicts().last().word;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.wordOnShow(), asked);
    QCOMPARE(f.answers(), QStringList{"3|1|"});
    QVERIFY(f.buttons().contains(qobject_cast<QPushButton *>(QApplication::focusWidget())));
    f.press(f.keyOf(true));
    QCOMPARE(f.answers(), (QStringList{"3|1|", "0|1|"}));

    // Stop: the summary, and the word missed opened from it by Enter.
    f.startStop();
    f.control<QAction>("mnuTestStatistics")->trigger();
    QDialog *statistics = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmStatistics"))
            statistics = qobject_cast<QDialog *>(w);
    QVERIFY(statistics);
    QCOMPARE(statistics->findChild<QLabel *>(QStringLiteral("lblModes"))->text(),
             QStringLiteral("Answers by mode: Type 0, Choose 2, Flip 0, Articles 0. Articles of 5 nouns: 0 known, 0 due, "
                            "5 never asked."));
    statistics->close();
    QVERIFY(f.verdict()->text().startsWith(QLatin1String("2 asked: 1 right, 0 almost, 1 wrong")));
    auto *summary = f.control<QListWidget>("lstSummary");
    QVERIFY(summary->isVisible());
    QCOMPARE(summary->count(), 1);
    summary->setFocus();
    summary->setCurrentRow(0);
    QTest::keyClick(summary, Qt::Key_Return);
    QCOMPARE(f.tabs()->currentIndex(), 0);
}

void tst_testmodes::flip()
{
    ModesWindow f;
    const qint32 nouns = f.nouns();
    f.chooseMode(PracticeMode::Flip);
    QVERIFY(f.startTest({nouns}));
    QCOMPARE(f.buttons().size(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(f.run().revealed());
    QVERIFY(f.verdict()->text().contains(f.run().solution(f.wordOnShow())));
    const QList<QPushButton *> ratings = f.buttons();
    QCOMPARE(ratings.size(), 4);
    // Each shows when the word would come back; a new word: FSRS-6's first intervals.
    QCOMPARE(ratings.at(0)->accessibleName(), QStringLiteral("1 Again, in 1 day"));
    QCOMPARE(ratings.at(2)->accessibleName(), QStringLiteral("3 Good, in 2 days"));
    QCOMPARE(ratings.at(3)->accessibleName(), QStringLiteral("4 Easy, in 8 days"));
    QVERIFY(ratings.at(1)->toolTip().contains(QLatin1String("not for a word you forgot")));
    f.press(3); // Easy
    QCOMPARE(f.buttons().size(), 1); // the next word, face down
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    f.press(0); // Again
    QCOMPARE(f.answers(), (QStringList{"0|2|4", "3|2|1"}));
    QCOMPARE(f.env.dialogs.boxes.size(), 0);
}

void tst_testmodes::articles()
{
    ModesWindow f;
    const qint32 nouns = f.nouns();
    f.chooseMode(PracticeMode::Articles);
    QVERIFY(f.startTest({nouns}));
    // Only the nouns, and their language's articles as stored.
    QCOMPARE(f.run().stack().testWords().size(), 5);
    const QList<QPushButton *> buttons = f.buttons();
    QStringList names;
    for (QPushButton *b : buttons)
        names << b->accessibleName();
    // The most used first; as often, in alphabetical order.
    QCOMPARE(names, (QStringList{"1 das", "2 der", "3 die"}));
    f.press(f.keyOf(true));
    f.press(f.keyOf(false));
    QCOMPARE(f.answers(), (QStringList{"0|3|", "2|3|"}));
}

void tst_testmodes::modeRemembered()
{
    ModesWindow f;
    f.chooseMode(PracticeMode::Flip);
    f.reopen();
    QCOMPARE(f.control<QComboBox>("cboMode")->currentIndex(), int(PracticeMode::Flip));
    QCOMPARE(f.window->testRun().mode(), int(PracticeMode::Flip));
}

// Typing with the verdict in the window: no box, the differences marked on
// the line, the same in words for a screen reader.
void tst_testmodes::verdictInWindowForTyping()
{
    ModesWindow f;
    const qint32 nouns = f.nouns();
    auto *option = f.control<QAction>("mnuTestVerdictInWindow");
    QVERIFY(!option->isChecked());
    option->trigger();
    QVERIFY(f.startTest({nouns}));
    const QString solution = f.run().solution(f.wordOnShow());
    f.answer(solution + QStringLiteral("x"));
    QCOMPARE(f.env.dialogs.boxes.size(), 0);
    QVERIFY(f.verdict()->text().contains(solution));
    QCOMPARE(f.verdict()->textFormat(), Qt::RichText);
    QVERIFY(f.verdict()->accessibleName().contains(QLatin1String("you typed")));
    f.answer(f.run().solution(f.wordOnShow()));
    QCOMPARE(f.env.dialogs.boxes.size(), 0);
    f.reopen();
    QVERIFY(f.control<QAction>("mnuTestVerdictInWindow")->isChecked());
}

void tst_testmodes::chooseNeedsTwoWords()
{
    ModesWindow f;
    const qint32 one = qint32(addCategory(f.db(), QStringLiteral("One"), f.language));
    addWord(f.db(), one, QStringLiteral("dog"), QStringLiteral("der"), QStringLiteral("Hund"));
    f.chooseMode(PracticeMode::Choose);
    QVERIFY(!f.startTest({one}));
    QCOMPARE(f.env.dialogs.boxes.size(), 1);
    QVERIFY(f.env.dialogs.boxes.constLast().prompt.contains(QLatin1String("Choose mode")));
}

// Each mode fits the window as it is: the window keeps its size, the frame
// of buttons stays within the tab, and no button's text is cut but with an
// ellipsis (its whole text is in its name and tooltip).  With
// VELKO_PICTURES set to a folder, each mode's window is saved there
// (mode-choose.png ...), for the README; QT_SCALE_FACTOR=2 takes them at 200 %.
void tst_testmodes::windowKeepsItsSize()
{
    ModesWindow f;
    const qint32 nouns = f.nouns();
    f.w().show();
    const QSize size = f.w().size();
    const QString pictures = qEnvironmentVariable("VELKO_PICTURES");
    const QStringList names{"type", "choose", "flip", "articles"};
    for (int mode = PracticeMode::Type; mode < PracticeMode::count; ++mode) {
        f.chooseMode(mode);
        QVERIFY(f.startTest({nouns}));
        if (mode == PracticeMode::Flip)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        else if (mode != PracticeMode::Type)
            f.press(f.keyOf(false));
        else
            f.answer(QStringLiteral("nonsense"));
        QCoreApplication::processEvents();
        QCOMPARE(f.w().size(), size);
        QWidget *tab = f.control<QWidget>("tabTest");
        auto *frame = f.control<QFrame>("fraMode");
        if (mode != PracticeMode::Type) {
            QVERIFY(tab->rect().contains(frame->geometry()));
            for (QPushButton *b : f.buttons()) {
                for (const QString &line : b->text().remove(QLatin1Char('&')).split(QLatin1Char('\n')))
                    QVERIFY2(b->fontMetrics().horizontalAdvance(line) + 8 <= b->width(), qPrintable(line));
                QVERIFY(b->height() >= b->sizeHint().height());
            }
        }
        QVERIFY(tab->rect().contains(f.verdict()->geometry()));
        if (!pictures.isEmpty())
            QVERIFY(f.w().grab().save(QStringLiteral("%1/mode-%2.png").arg(pictures, names.at(mode))));
        f.startStop();
        if (!pictures.isEmpty() && mode == PracticeMode::Choose)
            QVERIFY(f.w().grab().save(QStringLiteral("%1/mode-summary.png").arg(pictures)));
    }
}

// A Due-words test stops once each of its words was asked, and shows how
// it went.
void tst_testmodes::dueTestEndsByItself()
{
    ModesWindow f;
    const qint32 nouns = f.nouns();
    f.chooseMode(PracticeMode::Choose);
    f.control<QCheckBox>("chkDueWords")->click();
    QVERIFY(f.startTest({nouns}));
    const int words = int(f.run().stack().testWords().size());
    QCOMPARE(words, 6); // every word new, within the day's allowance
    // The first answer wrong, the rest right, until each word was asked:
    // the word missed may come back before the last new one.
    QSet<qint32> asked;
    int answers = 0;
    while (asked.size() < words) {
        QVERIFY(f.run().running());
        asked.insert(f.wordOnShow());
        f.press(f.keyOf(answers++ != 0));
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY(!f.run().running());
    QVERIFY2(f.verdict()->text().startsWith(QStringLiteral("%1 asked: %2 right, 0 almost, 1 wrong").arg(answers).arg(answers - 1)),
             qPrintable(f.verdict()->text()));
    QCOMPARE(f.control<QListWidget>("lstSummary")->count(), 1);
}

// A language storing thirty articles: thirty buttons in the one row, the
// window as it was, the arrows bring each into sight and Enter chooses it.
void tst_testmodes::thirtyArticles()
{
    ModesWindow f;
    const qint32 many = qint32(addCategory(f.db(), QStringLiteral("Many"), f.language));
    for (int i = 0; i < 30; ++i)
        addWord(f.db(), many, QStringLiteral("e%1").arg(i), QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0')),
                QStringLiteral("Wort%1").arg(i));
    f.w().show();
    const QSize size = f.w().size();
    f.chooseMode(PracticeMode::Articles);
    QVERIFY(f.startTest({many}));
    QCOMPARE(f.buttons().size(), 30);
    QCOMPARE(f.w().size(), size);
    auto *frame = f.control<QFrame>("fraMode");
    QVERIFY(f.control<QWidget>("tabTest")->rect().contains(frame->geometry()));
    // Left from the first: the last, scrolled into sight.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    auto *last = qobject_cast<QPushButton *>(QApplication::focusWidget());
    QVERIFY(last);
    QCOMPARE(last->objectName(), QStringLiteral("cmdMode_30"));
    const QRect inFrame(last->mapTo(frame, QPoint(0, 0)), last->size());
    QVERIFY(frame->rect().contains(inFrame));
    QTest::keyClick(last, Qt::Key_Return);
    QCOMPARE(f.answers().size(), 1);
}

// Words whose last typed answer had the wrong article open an Articles
// test; one typed right since does not.
void tst_testmodes::wrongArticlesComeFirst()
{
    ModesWindow f;
    const qint32 nouns = f.nouns();
    qint64 horse = 0;
    qint64 cat = 0;
    f.db().ReadRows(QStringLiteral("SELECT ID, WordEnglish FROM Words"), [&](const RowReader &row) {
        if (row.text(1) == QLatin1String("horse"))
            horse = row.integer(0);
        if (row.text(1) == QLatin1String("cat"))
            cat = row.integer(0);
    });
    const auto typed = [&](qint64 word, int grade, int minute) {
        f.db().Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, ?, 0, ?, 0)"),
                       Db::dbFailOnError, {word, QStringLiteral("2026-01-01T10:%1:00.000Z").arg(minute, 2, 10, QLatin1Char('0')), grade});
    };
    // The list counts the article track in Articles mode: every article
    // new, whatever the words' typed answers.
    // new but the one asked, whatever the words' typed answers; the words'
    // own count leaves the article answer out.
    typed(horse, int(AnswerCheck::Grade::WrongArticle), 1);
    PracticeModes::ensureColumns(f.db());
    f.db().Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint, Mode) "
                                  "VALUES (?, '2026-01-01T09:00:00.000Z', 0, 0, 0, 3)"),
                   Db::dbFailOnError, {cat});
    const auto fresh = [&] {
        f.w().practice().updateDueCounts();
        return f.testCategories()->item(0)->data(Practice::freshRole).toInt();
    };
    f.chooseMode(PracticeMode::Type);
    QCOMPARE(fresh(), 5); // all six but the horse
    f.chooseMode(PracticeMode::Articles);
    QCOMPARE(fresh(), 4); // the five nouns but the cat
    f.chooseMode(PracticeMode::Type);
    QCOMPARE(fresh(), 5);
    typed(cat, int(AnswerCheck::Grade::WrongArticle), 2);
    typed(cat, int(AnswerCheck::Grade::Correct), 3);
    for (int attempt = 0; attempt < 3; ++attempt) {
        f.chooseMode(PracticeMode::Articles);
        QVERIFY(f.startTest({nouns}));
        QCOMPARE(f.run().stack().testWords().at(f.wordOnShow()).ID, horse);
        f.startStop();
    }
}

VELKO_TEST_MAIN(tst_testmodes)
#include "tst_testmodes.moc"
