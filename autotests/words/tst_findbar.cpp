// The find bar in the main window, by keyboard alone: Ctrl+F, typing, the
// hits with their language and lesson, Enter, F3 and Shift+F3 to the words,
// Escape with the focus given back, the lesson filter, and what a screen
// reader is given to say.
#include "common/MainWindow.h"
#include "common/TestMain.h"

#include "db/Database.h"
#include "window/WordTools.h"
#include "words/FindBar.h"
#include "words/WordGrid.h"
#include "words/WordList.h"
#include "words/WordRowsModel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

struct FindWindow : MainWindow
{
    FindWindow() : MainWindow({.load = false, .activate = true})
    {
        {
            auto db = Database::open(path);
            const qint64 german = addLanguage(*db, QStringLiteral("German"));
            lesson1 = addCategory(*db, QStringLiteral("Lektion 1"), german);
            lesson2 = addCategory(*db, QStringLiteral("Lektion 2"), german);
            bridge = addWord(*db, lesson1, QStringLiteral("bridge"), QStringLiteral("die"), QStringLiteral("Brücke"));
            house = addWord(*db, lesson1, QStringLiteral("house"), QStringLiteral("das"), QStringLiteral("Haus"));
            brush = addWord(*db, lesson2, QStringLiteral("brush"), QStringLiteral("die"), QStringLiteral("Bürste"));
        }
        load();
    }

    FindBar &bar() { return w().wordTools().findBar(); }
    QLineEdit *query() { return control<QLineEdit>("txtFind"); }
    QListWidget *hits() { return control<QListWidget>("lstFindHits"); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), key, modifiers);
    }
    // Types into the bar and waits for the search to come back.
    bool type(const QString &text)
    {
        QTest::keyClicks(query(), text);
        return QTest::qWaitFor([&] { return !bar().searching(); }, 10000);
    }
    qint64 currentWord()
    {
        const QModelIndex current = grid()->currentIndex();
        return rows()->index(current.row(), field("ID")).data(Qt::EditRole).toLongLong();
    }
    QStringList shownWords()
    {
        QStringList words;
        for (int row = 0; row < rows()->realRowCount(); ++row) {
            if (!grid()->isRowHidden(row))
                words << rows()->index(row, field("WordEnglish")).data().toString();
        }
        return words;
    }

    qint64 lesson1 = 0, lesson2 = 0, bridge = 0, house = 0, brush = 0;
};

QString key(qint64 category)
{
    return QStringLiteral("T %1").arg(category);
}

} // namespace

class tst_FindBar : public QObject
{
    Q_OBJECT

private slots:
    void findsAndGoesToWordsByKeyboard()
    {
        FindWindow f;
        f.tree()->setFocus();
        f.key(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(f.bar().isVisible());
        QCOMPARE(QApplication::focusWidget(), f.query());
        // The tree under the bar takes no Tab meanwhile.
        QVERIFY(!f.tree()->isVisible());

        // Accents and letter case are ignored: "bru" finds Brücke and Bürste's
        // English words, listed lesson by lesson with language and lesson.
        QVERIFY(f.type(QStringLiteral("bru")));
        QCOMPARE(f.hits()->count(), 2);
        QCOMPARE(f.bar().countText(), QStringLiteral("2 words found."));
        QCOMPARE(f.query()->accessibleDescription(), QStringLiteral("2 words found."));
        QCOMPARE(f.hits()->item(0)->data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("bridge = die Brücke; German, lesson Lektion 1"));
        QVERIFY(f.hits()->item(1)->text().contains(QStringLiteral("Lektion 2")));

        // Enter: the lesson selected, the word's row current.
        f.key(Qt::Key_Return);
        QCOMPARE(f.selectedKey(), key(f.lesson1));
        QCOMPARE(f.w().words().shownCategory(), f.lesson1);
        QCOMPARE(f.currentWord(), f.bridge);
        QCOMPARE(QApplication::focusWidget(), f.query());

        // F3 and Shift+F3 go on through the hits, into other lessons and back.
        f.key(Qt::Key_F3);
        QCOMPARE(f.selectedKey(), key(f.lesson2));
        QCOMPARE(f.currentWord(), f.brush);
        f.key(Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(f.selectedKey(), key(f.lesson1));
        QCOMPARE(f.currentWord(), f.bridge);

        // F3 from another tab comes back to the words, to the next hit.
        f.showTab(2);
        f.key(Qt::Key_F3);
        QCOMPARE(f.tabs()->currentIndex(), 0);
        QCOMPARE(f.currentWord(), f.brush);
        f.key(Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(f.currentWord(), f.bridge);

        // Escape after going to a word: the focus goes to the word.
        f.key(Qt::Key_Escape);
        QVERIFY(!f.bar().isVisible());
        QCOMPARE(QApplication::focusWidget(), f.grid());

        // Down moves into the list, where each hit is read; typing there
        // goes on with the query.
        f.key(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(f.query()->selectedText(), QStringLiteral("bru"));
        QVERIFY(f.type(QStringLiteral("sh")));
        QCOMPARE(f.hits()->count(), 1);
        f.key(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), f.hits());
        f.key(Qt::Key_Return);
        QCOMPARE(f.currentWord(), f.brush);
    }

    void escapeGivesTheFocusBack()
    {
        FindWindow f;
        f.tree()->setFocus();
        f.key(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(f.type(QStringLiteral("nothing like it")));
        QCOMPARE(f.hits()->count(), 0);
        QCOMPARE(f.bar().countText(), QStringLiteral("No word found."));
        f.key(Qt::Key_Escape);
        QVERIFY(!f.bar().isVisible());
        QVERIFY(f.tree()->isVisible());
        QCOMPARE(QApplication::focusWidget(), f.tree());
    }

    void fromAnotherTabFindShowsTheWordsTab()
    {
        FindWindow f;
        f.showTab(2);
        f.key(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(f.tabs()->currentIndex(), 0);
        QVERIFY(f.bar().isVisible());
        QCOMPARE(QApplication::focusWidget(), f.query());
    }

    void narrowsTheLessonAndShowsAllAgain()
    {
        FindWindow f;
        QVERIFY(f.open(qint32(f.lesson1)));
        QCOMPARE(f.shownWords(), (QStringList{"bridge", "house"}));
        f.key(Qt::Key_F, Qt::ControlModifier);
        auto *filter = f.control<QCheckBox>("chkFindFilter");
        QVERIFY(filter->isEnabled());
        filter->setChecked(true);
        QVERIFY(f.type(QStringLiteral("HAU")));
        QCOMPARE(f.shownWords(), QStringList{"house"});
        // The blank row for a new word stays.
        QVERIFY(!f.grid()->isRowHidden(f.rows()->rowCount() - 1));
        // The lesson filled afresh (another tab and back) is narrowed again.
        f.showTab(2);
        f.showTab(0);
        QVERIFY(f.open(qint32(f.lesson1)));
        QVERIFY(QTest::qWaitFor([&] { return !f.bar().searching(); }, 10000));
        QCOMPARE(f.shownWords(), QStringList{"house"});
        filter->setChecked(false);
        QCOMPARE(f.shownWords(), (QStringList{"bridge", "house"}));

        // Closing the bar shows every row again too.
        filter->setChecked(true);
        QVERIFY(QTest::qWaitFor([&] { return !f.bar().searching(); }, 10000));
        QCOMPARE(f.shownWords(), QStringList{"house"});
        f.key(Qt::Key_Escape);
        QCOMPARE(f.shownWords(), (QStringList{"bridge", "house"}));
    }

    // A word saved in the grid is found at the next keystroke: the bar's
    // own connection sees the window's save.
    void findsAWordJustTyped()
    {
        FindWindow f;
        QVERIFY(f.open(qint32(f.lesson2)));
        QVERIFY(f.typeWord(QStringLiteral("bread"), QStringLiteral("Brot")));
        f.key(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(f.type(QStringLiteral("brot")));
        QCOMPARE(f.hits()->count(), 1);
        QCOMPARE(f.hits()->item(0)->text().section(QLatin1Char('\n'), 0, 0), QStringLiteral("bread = Brot"));
    }
};

VELKO_TEST_MAIN(tst_FindBar)
#include "tst_findbar.moc"
