// Typing help in the main window: the special-character rows under the
// answer box and the grid's foreign-word editor, "I was right", and the
// window size option.
#include "common/MainWindow.h"
#include "common/TestMain.h"

#include "app/Messages.h"
#include "db/Database.h"
#include "quiz/TestRun.h"
#include "quiz/TestTab.h"
#include "settings/WindowZoom.h"
#include "settings/basRegistry.h"
#include "quiz/CharacterRow.h"
#include "window/ZoomOption.h"
#include "words/CharacterDelegate.h"
#include "words/WordGrid.h"
#include "words/WordRowsModel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

namespace {

// The main window on a database with a German, a Russian and an English-only
// category, shown and active so that the focus can be checked.
struct TypingWindow : MainWindow
{
    // IDs of the lessons added by the constructor. Each test picks one of them to start a test on
    // or to open in the grid.
    qint32 german = 0, russian = 0, plain = 0, germanEmpty = 0, alphabet = 0;

    // Loading is put off until the body has written its words, so the window reads a filled
    // database when it first loads.
    TypingWindow() : MainWindow({.load = false, .activate = true})
    {
        {
            // The inner block ends the connection's scope before load() is called below.
            auto db = Database::open(path);
            const qint32 de = addLanguage(*db, QStringLiteral("German"));
            const qint32 ru = addLanguage(*db, QStringLiteral("Russian"));
            const qint32 en = addLanguage(*db, QStringLiteral("Latin"));
            german = addCategory(*db, QStringLiteral("Tiere"), de);
            // A lesson without words in a language that has some: letters offered here can come
            // only from the other German lesson.
            germanEmpty = addCategory(*db, QStringLiteral("Neu"), de);
            russian = addCategory(*db, QStringLiteral("Дом"), ru);
            plain = addCategory(*db, QStringLiteral("Basics"), en);
            alphabet = addCategory(*db, QStringLiteral("Alphabet"), addLanguage(*db, QStringLiteral("Cyrillic")));
            // All 32 letters occur once, more than a row takes, so this lesson shows where the row
            // is cut off.
            addWord(*db, alphabet, QStringLiteral("letters"), QVariant(),
                    QStringLiteral("абвгдежзийклмнопрстуфхцчшщъыьэюя"));
            // Each German word has an article, so leaving it out is a wrong answer whichever word
            // comes up. The accented letters are spread unevenly on purpose: their counts set the
            // order of the buttons.
            addWord(*db, german, QStringLiteral("girl"), QStringLiteral("das"), QStringLiteral("Mädchen"));
            addWord(*db, german, QStringLiteral("bear"), QStringLiteral("der"), QStringLiteral("Bär"));
            addWord(*db, german, QStringLiteral("street"), QStringLiteral("die"), QStringLiteral("Straße"));
            addWord(*db, german, QStringLiteral("size"), QStringLiteral("die"), QStringLiteral("Größe"));
            addWord(*db, german, QStringLiteral("cheese"), QStringLiteral("der"), QStringLiteral("Käse"));
            addWord(*db, russian, QStringLiteral("house"), QVariant(), QStringLiteral("дом"));
            addWord(*db, russian, QStringLiteral("milk"), QVariant(), QStringLiteral("молоко"));
            // Both words are made of plain a to z letters, so there is nothing to offer for this
            // lesson.
            addWord(*db, plain, QStringLiteral("water"), QVariant(), QStringLiteral("aqua"));
            addWord(*db, plain, QStringLiteral("land"), QVariant(), QStringLiteral("terra"));
        }
        load();
    }

    CharacterRow *answerRow() { return window->test().answerRow(); }
    QPushButton *wasRight() { return control<QPushButton>("cmdWasRight"); }
    const basStack::Module &stack() { return window->testRun().stack(); }
    qint32 shownIndex() { return wordOnShow(); }
    const basStack::TestWord &shownWord() { return stack().testWords().at(shownIndex()); }

    // Hides the base class's method of the same name to take one lesson, and puts the focus in the
    // answer box, where the row's letters and shortcuts are to go.
    void startTest(qint32 category)
    {
        MainWindow::startTest({category});
        answerBox()->setFocus();
    }
    // setText() replaces whatever the box held; Return then has the answer judged. The next word
    // may be on show afterwards, so a test that needs the judged word must note shownIndex()
    // first.
    void answer(const QString &typed)
    {
        answerBox()->setText(typed);
        QTest::keyClick(answerBox(), Qt::Key_Return);
    }
    // The full answer, article included, for the word on show at the time of the call. Ask for it
    // before answering, not after.
    QString correctAnswer()
    {
        qint32 index = shownIndex();
        return window->test().ArticleWordForeign(index);
    }

    // Shows the category's words in the grid and opens the editor of a cell.
    QLineEdit *editCell(qint32 category, const char *name)
    {
        showTab(0);
        open(category);
        // Row 0 is the lesson's first word, or the blank row for a new word when the lesson is
        // empty.
        const QModelIndex cell = rows()->index(0, field(name));
        grid()->setCurrentIndex(cell);
        grid()->edit(cell);
        // While a cell is being edited, the view returns its editor here. The result is null if no
        // editor opened or if it is not a line edit.
        return qobject_cast<QLineEdit *>(grid()->indexWidget(cell));
    }
};

QStringList labels(const CharacterRow *row)
{
    QStringList out;
    // button() gives null past the last letter, which ends the loop; a row without letters gives
    // an empty list.
    for (int i = 0; row->button(i); ++i)
        out << row->button(i)->text();
    return out;
}

// The row's buttons, and where it lies on the test tab.
void checkRow(TypingWindow &f, const QStringList &letters)
{
    // Call this after comparing labels(): the buttons are used without a null check, so there must
    // be one for each letter. A failed check leaves just this function, though the test is still
    // marked as failed.
    for (int i = 0; i < letters.size(); ++i) {
        QToolButton *b = f.answerRow()->button(i);
        QCOMPARE(b->accessibleName(), QStringLiteral("Type %1").arg(letters.at(i)));
        // A button that took the focus on a click would pull it out of the box being typed in.
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QVERIFY(b->isVisible());
    }
    // The row lies within the tab, under the answer box, clear of the other controls.
    if (!letters.isEmpty()) {
        // geometry() is relative to the parent widget, so comparing it with the other controls is
        // meaningful as long as they share the row's parent.
        const QRect row = f.answerRow()->geometry();
        QVERIFY(f.answerRow()->parentWidget()->rect().contains(row));
        QVERIFY(row.top() > f.answerBox()->geometry().bottom());
        for (const char *name : {"txtWordForeign", "cmdHint", "spnLetters", "lstStack", "cmdWasRight"})
            QVERIFY2(!row.intersects(f.control<QWidget>(name)->geometry()), name);
        // The layout must not squeeze the buttons to make the row fit, and the row must not stick
        // out past the answer box either.
        QVERIFY(row.width() >= f.answerRow()->minimumSizeHint().width());
        QVERIFY(row.right() <= f.answerBox()->geometry().right());
    }
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one named without it. Every test builds a window and database of its own, so none depends on
// what another left behind.
class tst_typinghelp : public QObject
{
    Q_OBJECT
private slots:
    void answerRowOffersTheTestsLetters_data();
    void answerRowOffersTheTestsLetters();
    void typingAtTheCursor_data();
    void typingAtTheCursor();
    void altDigitsTypeTheFirstNine_data();
    void altDigitsTypeTheFirstNine();
    void gridEditorHasARow_data();
    void gridEditorHasARow();
    void wasRightCountsTheAnswerAsCorrect();
    void wasRightIsOnlyForTheLastWrongVerdict();
    void wasRightKeyCountsCtrlZUndoesTyping();
    void windowSizeIsStoredAndAsksToRestart_data();
    void windowSizeIsStoredAndAsksToRestart();
};

void tst_typinghelp::answerRowOffersTheTestsLetters_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QStringList>("letters");

    // Most frequent first: ä is in Mädchen, Bär and Käse (3), ß in Straße and Größe (2), ö in
    // Größe (1).
    QTest::addRow("German") << "german" << QStringList{"ä", "ß", "ö"};
    // о 4 times, м twice, then д, к and л once: equal counts in alphabet order.
    QTest::addRow("Russian") << "russian" << QStringList{"о", "м", "д", "к", "л"};
    QTest::addRow("nothing to offer: no row") << "plain" << QStringList{};
    // Each letter counts once, so the alphabet decides the order, and the row stops at the
    // sixteenth, п, of the 32.
    QTest::addRow("sixteen letters fit under the box")
        << "alphabet" << QStringList{"а", "б", "в", "г", "д", "е", "ж", "з", "и", "й", "к", "л", "м", "н", "о", "п"};
}

void tst_typinghelp::answerRowOffersTheTestsLetters()
{
    QFETCH(QString, which);
    QFETCH(QStringList, letters);
    TypingWindow f;
    QVERIFY(f.answerRow()->isHidden()); // before any test
    // A name that matches none of the three falls through to the lesson with nothing to offer.
    f.startTest(which == QLatin1String("german")    ? f.german
                : which == QLatin1String("russian") ? f.russian
                : which == QLatin1String("alphabet") ? f.alphabet
                                                     : f.plain);

    QCOMPARE(labels(f.answerRow()), letters);
    QCOMPARE(f.answerRow()->isVisible(), !letters.isEmpty());
    checkRow(f, letters);

    // The next test, of other letters, changes the row.
    f.control<QPushButton>("cmdStartStop")->click();
    // After the lesson with nothing to offer, this also shows that a hidden row comes back.
    f.startTest(f.russian);
    const QStringList russian{"о", "м", "д", "к", "л"};
    QCOMPARE(labels(f.answerRow()), russian);
    QVERIFY(f.answerRow()->isVisible());
    checkRow(f, russian);
}

void tst_typinghelp::typingAtTheCursor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("cursorAfter");

    // The cursor stands after the M, so ä goes between M and d and the cursor moves on from 1 to
    // 2.
    QTest::addRow("in the middle") << "Mdchen" << 1 << 0 << false << "Mädchen" << 2;
    QTest::addRow("at the end") << "B" << 1 << 0 << false << "Bä" << 2;
    QTest::addRow("at the start, with Shift") << "rger" << 0 << 0 << true << "Ärger" << 1;
    // Two characters from position 1 are selected, the "ae"; one letter replaces both, which
    // leaves the cursor at 2.
    QTest::addRow("over the selection") << "Maedchen" << 1 << 2 << false << "Mädchen" << 2;
    QTest::addRow("into an empty box") << "" << 0 << 0 << false << "ä" << 1;
}

void tst_typinghelp::typingAtTheCursor()
{
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(int, selected);
    QFETCH(bool, shift);
    QFETCH(QString, expected);
    QFETCH(int, cursorAfter);
    TypingWindow f;
    f.startTest(f.german);
    QLineEdit *box = f.answerBox();
    // setText() also clears the undo history, so the undo at the end of the test has just the
    // inserted letter to take back.
    box->setText(text);
    // Setting the cursor position would drop a selection, so a row uses one call or the other.
    if (selected > 0)
        box->setSelection(cursor, selected);
    else
        box->setCursorPosition(cursor);
    // The window becomes active some time after it is shown, so the focus is waited for rather
    // than checked at once.
    QTRY_VERIFY(box->hasFocus());

    // The first button is ä, the most frequent letter of the German lesson.
    QToolButton *umlaut = f.answerRow()->button(0);
    QTest::mouseClick(umlaut, Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier);

    QCOMPARE(box->text(), expected);
    QCOMPARE(box->cursorPosition(), cursorAfter);
    QVERIFY(box->hasFocus());
    // Typed like any letter: the box's own undo takes it out again.
    box->undo();
    // For the row with a selection, a single undo has to bring back "Maedchen": the removed "ae"
    // and the inserted ä count as one step.
    QCOMPARE(box->text(), text);
}

void tst_typinghelp::altDigitsTypeTheFirstNine_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("expected");

    QTest::addRow("Alt+1") << int(Qt::Key_1) << Qt::KeyboardModifiers(Qt::AltModifier) << "xä";
    QTest::addRow("Alt+3") << int(Qt::Key_3) << Qt::KeyboardModifiers(Qt::AltModifier) << "xö";
    // With Shift held, many layouts report the character on the key, "!", instead of the digit.
    // The shortcut has to know both forms; the next row sends the plain digit with Shift.
    QTest::addRow("Alt+Shift+1 as the keyboard reports it")
        << int(Qt::Key_Exclam) << (Qt::AltModifier | Qt::ShiftModifier) << "xÄ";
    // Upper-casing ß by the Unicode rules gives "SS"; the letter itself is expected here.
    QTest::addRow("Alt+Shift+2, sharp s has no capital")
        << int(Qt::Key_2) << (Qt::AltModifier | Qt::ShiftModifier) << "xß";
    // The German lesson offers three letters, so the fourth digit has no button behind it.
    QTest::addRow("Alt+4 beyond the letters offered types nothing")
        << int(Qt::Key_4) << Qt::KeyboardModifiers(Qt::AltModifier) << "x";
    // On Windows, AltGr arrives as Ctrl+Alt, and many layouts use it to type characters of their
    // own.
    QTest::addRow("Ctrl+Alt+1 is not ours") << int(Qt::Key_1) << (Qt::AltModifier | Qt::ControlModifier) << "x";
    QTest::addRow("a plain digit is typed as always") << int(Qt::Key_1) << Qt::KeyboardModifiers() << "x1";
}

void tst_typinghelp::altDigitsTypeTheFirstNine()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, expected);
    TypingWindow f;
    f.startTest(f.german);
    QLineEdit *box = f.answerBox();
    // This leaves the cursor at the end, so whatever is typed comes after the x.
    box->setText(QStringLiteral("x"));
    QTRY_VERIFY(box->hasFocus());
    // Only the plain digit carries text: Key_1 is 0x31, the code of "1". With modifiers the event
    // has no text for the box to insert, so a letter that appears must come from the shortcut.
    const QString text = modifiers == Qt::NoModifier ? QString(QChar(key)) : QString();
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key(key), text, modifiers);
    QCOMPARE(box->text(), expected);
    QVERIFY(box->hasFocus());
}

void tst_typinghelp::gridEditorHasARow_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QStringList>("letters");

    QTest::addRow("foreign word") << "german" << QByteArray("WordForeign") << QStringList{"ä", "ß", "ö"};
    // No German article contains these letters. They are offered all the same, since they go by
    // the language and not by the column.
    QTest::addRow("article") << "german" << QByteArray("Article") << QStringList{"ä", "ß", "ö"};
    QTest::addRow("a new category offers its language's letters")
        << "empty" << QByteArray("WordForeign") << QStringList{"ä", "ß", "ö"};
    QTest::addRow("Russian") << "russian" << QByteArray("WordForeign") << QStringList{"о", "м", "д", "к", "л"};
    QTest::addRow("the English word has none") << "german" << QByteArray("WordEnglish") << QStringList{};
    QTest::addRow("nothing to offer") << "plain" << QByteArray("WordForeign") << QStringList{};
}

void tst_typinghelp::gridEditorHasARow()
{
    QFETCH(QString, category);
    QFETCH(QByteArray, field);
    QFETCH(QStringList, letters);
    TypingWindow f;
    const qint32 id = category == QLatin1String("german")    ? f.german
                      : category == QLatin1String("empty")   ? f.germanEmpty
                      : category == QLatin1String("russian") ? f.russian
                                                             : f.plain;
    QLineEdit *editor = f.editCell(id, field.constData());
    QVERIFY(editor);
    // The delegate hands back the row that belongs to this editor, or null where none was made, as
    // for the English word.
    CharacterRow *row = CharacterDelegate::rowOf(editor);
    if (letters.isEmpty()) {
        QVERIFY(!row);
        return;
    }
    QVERIFY(row);
    QCOMPARE(labels(row), letters);
    QVERIFY(row->isVisible());
    // Whole, inside the window, and right under (or over) the cell.
    QVERIFY(f.window->rect().contains(row->geometry()));
    // The row's geometry is measured in the window, so the cell is mapped to the same coordinates
    // before the two are compared.
    const QRect cell(editor->mapTo(f.window.get(), QPoint(0, 0)), editor->size());
    QVERIFY(!row->geometry().intersects(cell));
    // QRect::bottom() is the last pixel inside: a cell with top 100 and height 20 ends at 119, and
    // a row flush under it starts at 120, a difference of 1. Up to 2 is let through.
    QVERIFY(qAbs(row->geometry().top() - cell.bottom()) <= 2 || qAbs(row->geometry().bottom() - cell.top()) <= 2);

    editor->setFocus();
    editor->setText(QStringLiteral("Mdchen"));
    editor->setCursorPosition(1);
    QTest::mouseClick(row->button(0), Qt::LeftButton);
    QCOMPARE(editor->text(), "M" + letters.at(0) + "dchen");
    // The click left the cursor behind the first letter, so the second one lands right after it:
    // "Mdchen" becomes "Mädchen", then "Mäßdchen".
    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_2, QString(), Qt::AltModifier);
    QCOMPARE(editor->text(), "M" + letters.at(0) + letters.at(1) + "dchen");
    // The editor stays open; the row goes with it.
    auto *grid = f.control<WordGrid>("grdWords");
    QVERIFY(grid->isEditing());
    // QPointer turns null when the row is destroyed, so it can be tested without touching a
    // deleted object. The wait allows for a deletion that happens later in the event loop.
    QPointer<CharacterRow> gone = row;
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!gone);

    // Another tab hides the grid (and saves the edit): no row is left over it.
    editor = f.editCell(id, field.constData());
    QPointer<CharacterRow> again = CharacterDelegate::rowOf(editor);
    QVERIFY(again && again->isVisible());
    f.showTab(2);
    // Either is accepted: the row destroyed along with its editor, or still there but hidden.
    QVERIFY(!again || !again->isVisible());
}

void tst_typinghelp::wasRightCountsTheAnswerAsCorrect()
{
    TypingWindow f;
    f.startTest(f.german);
    QVERIFY(!f.wasRight()->isEnabled());
    // Noted before answering, since the next word takes its place on show right after the verdict.
    const qint32 judged = f.shownIndex();
    QCOMPARE(f.shownWord().Weight, 1.0f);

    f.answer(QStringLiteral("völlig falsch"));
    // A wrong answer halves the weight, from 1.0 to 0.5, which brings the word back sooner.
    QCOMPARE(f.stack().testWords()[judged].Weight, 0.5f);
    // 5 words: 0.5 x 5 = 2.5, slot 2 before the next word came on show: now slot 1.
    QCOMPARE(f.stack().stackEntries().indexOf(judged), 0);
    QVERIFY(f.wasRight()->isEnabled());
    const qint32 onShow = f.shownIndex();
    const QString shownText = f.control<QLineEdit>("txtWordEnglish")->text();

    f.wasRight()->click();

    // Both effects of the wrong verdict are taken back: the weight is 1.0 again and the word moves
    // from the front of the stack to its end, as after a correct answer.
    QCOMPARE(f.stack().testWords()[judged].Weight, 1.0f);
    QCOMPARE(f.stack().stackEntries().constLast(), judged);
    QCOMPARE(f.stack().stackCount(), 4);
    // Correcting the last verdict must not disturb the word now being asked.
    QCOMPARE(f.shownIndex(), onShow);
    QCOMPARE(f.control<QLineEdit>("txtWordEnglish")->text(), shownText);
    QCOMPARE(f.answerBox()->text(), QString());
    QVERIFY(f.answerBox()->hasFocus());
    QVERIFY(!f.wasRight()->isEnabled());
    QCOMPARE(f.env.dialogs.boxes.size(), 1); // only the verdict's box
    // The list shows the new place.
    auto *list = f.control<QAbstractItemView>("lstStack");
    // One of the five words is on show and four wait, so the last place is row 3. The text is the
    // English word, two spaces and the weight.
    QCOMPARE(list->model()->index(3, 0).data().toString(), f.stack().testWords()[judged].WordEnglish + "  1");

    // An answer begun to the word on show stays in the box.
    f.answer(QStringLiteral("nein"));
    f.answerBox()->setText(QStringLiteral("begun"));
    f.wasRight()->click();
    QVERIFY(!f.wasRight()->isEnabled());
    QCOMPARE(f.answerBox()->text(), QStringLiteral("begun"));
}

void tst_typinghelp::wasRightIsOnlyForTheLastWrongVerdict()
{
    TypingWindow f;
    f.startTest(f.german);
    // Runs one step and reports whether the button is enabled afterwards. The steps below build on
    // each other in one running test, so their order matters.
    auto enabledAfter = [&](auto &&step) {
        step();
        return f.wasRight()->isEnabled();
    };
    QVERIFY(!enabledAfter([&] { f.answer(f.correctAnswer()); }));
    QVERIFY(enabledAfter([&] { f.answer(f.correctAnswer().toUpper()); }));  // wrong case
    // WordForeign is the bare word, such as "Mädchen" where "das Mädchen" is asked for.
    QVERIFY(enabledAfter([&] { f.answer(f.shownWord().WordForeign); }));    // missing article
    QVERIFY(!enabledAfter([&] { f.answer(f.correctAnswer()); }));           // a later verdict
    QVERIFY(enabledAfter([&] { f.answer(QStringLiteral("nein")); }));
    QVERIFY(!enabledAfter([&] { f.wasRight()->click(); }));                 // only once
    QVERIFY(enabledAfter([&] { f.answer(QStringLiteral("nein")); }));
    QVERIFY(!enabledAfter([&] { f.control<QPushButton>("cmdStartStop")->click(); })); // stopped
    QVERIFY(!enabledAfter([&] { f.startTest(f.german); }));                 // a new test
}

void tst_typinghelp::wasRightKeyCountsCtrlZUndoesTyping()
{
    TypingWindow f;
    f.startTest(f.german);
    const qint32 judged = f.shownIndex();
    f.answer(QStringLiteral("nein"));
    QTRY_VERIFY(f.answerBox()->hasFocus());
    // F7 does the same as clicking the button, with the focus staying in the answer box.
    QTest::keyClick(f.answerBox(), Qt::Key_F7);
    QCOMPARE(f.stack().testWords()[judged].Weight, 1.0f);
    QVERIFY(!f.wasRight()->isEnabled());

    // Ctrl+Z undoes typing, as always.
    QTest::keyClicks(f.answerBox(), QStringLiteral("ab"));
    QTest::keyClick(f.answerBox(), Qt::Key_Z, Qt::ControlModifier);
    // One undo may take back one letter or the whole run of typing; either leaves fewer than the
    // two typed.
    QVERIFY(f.answerBox()->text().size() < 2);
    // The counted answer stays counted: Ctrl+Z acts on the text in the box and not on the verdict.
    QCOMPARE(f.stack().testWords()[judged].Weight, 1.0f);
}

void tst_typinghelp::windowSizeIsStoredAndAsksToRestart_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("chosen");
    // The button the test presses in the question box; 0 where no box is expected.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("ended");

    QTest::addRow("larger, restart now") << 100 << 150 << int(MsgBox::Yes) << true << true;
    QTest::addRow("larger, restart later") << 100 << 200 << int(MsgBox::No) << true << false;
    QTest::addRow("back to the default") << 125 << 100 << int(MsgBox::No) << true << false;
    QTest::addRow("the size it runs at: nothing to ask") << 150 << 150 << 0 << false << false;
}

void tst_typinghelp::windowSizeIsStoredAndAsksToRestart()
{
    QFETCH(int, stored);
    QFETCH(int, chosen);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, ended);
    // The stored size has to be in the registry before the window loads, so the test uses the
    // plain window, puts off loading and writes the value first.
    MainWindow::Options unloaded;
    unloaded.load = false;
    MainWindow f(unloaded);
    TestEnvironment &env = f.env;
    basRegistry::SetRegistryLong(env.platform, f.registry, settingsKey(), QStringLiteral("Zoom"), stored);
    f.load();
    auto *box = f.control<QComboBox>("cboZoom");
    QCOMPARE(box->currentData().toInt(), stored);
    QCOMPARE(box->count(), 4);
    QCOMPARE(box->itemText(0), QStringLiteral("100 %"));
    // An answer is prepared just for the rows that expect a question.
    if (asked)
        env.dialogs.answer({answer});

    // Calls the handler directly with the position of the chosen size in the list of choices, as
    // picking that entry would.
    f.w().zoomOption().cboZoom_Click(int(WindowZoom::choices().indexOf(chosen)));

    // The new size is stored whichever way the question is answered; No merely puts off the
    // restart.
    QCOMPARE(WindowZoom::storedPercent(f.registry), chosen);
    QCOMPARE(env.dialogs.boxes.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(env.dialogs.last().prompt, basPrograms::ResStrings(env.dialogs, 26));
        QCOMPARE(env.dialogs.last().buttons, MsgBox::YesNo);
        QCOMPARE(env.dialogs.last().icon, MsgBox::Question);
    }
    // The program ends once after Yes, and goes on running after No or when nothing was asked.
    QCOMPARE(env.exit.ended, ended ? 1 : 0);
}

VELKO_TEST_MAIN(tst_typinghelp)
#include "tst_typinghelp.moc"
