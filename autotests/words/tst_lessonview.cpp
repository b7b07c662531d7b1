// What the word list shows of a lesson beyond its rows: its size beside the
// record bar, kept true; the letter row of a lesson just made, following the
// words typed; and captions and stack entries that are never cut short.
#include "common/MainWindow.h"
#include "common/TestMain.h"

#include "db/Database.h"
#include "quiz/CharacterRow.h"
#include "words/CharacterDelegate.h"
#include "words/WordGrid.h"
#include "words/WordList.h"
#include "words/WordRowsModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOption>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

QStringList labels(const CharacterRow *row)
{
    QStringList out;
    for (int i = 0; row && row->button(i); ++i)
        out << row->button(i)->text();
    return out;
}

// The letters the grid offers in the foreign word of `row`, its editor opened.
QStringList offered(MainWindow &f, int row)
{
    const QModelIndex cell = f.rows()->index(row, f.field("WordForeign"));
    f.grid()->setCurrentIndex(cell);
    f.grid()->edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(f.grid()->indexWidget(cell));
    const QStringList letters = editor ? labels(CharacterDelegate::rowOf(editor)) : QStringList{"<no editor>"};
    if (editor)
        QTest::keyClick(editor, Qt::Key_Escape);
    return letters;
}

} // namespace

class tst_LessonView : public QObject
{
    Q_OBJECT

private slots:
    void theLessonsSizeIsKeptTrue()
    {
        qint64 lesson = 0, empty = 0;
        MainWindow f({.seed =
                          [&](Database &db) {
                              const qint64 german = addLanguage(db, QStringLiteral("German"));
                              lesson = addCategory(db, QStringLiteral("Animals"), german);
                              empty = addCategory(db, QStringLiteral("Nothing yet"), german);
                              addWord(db, lesson, QStringLiteral("dog"), QStringLiteral("der"), QStringLiteral("Hund"));
                              addWord(db, lesson, QStringLiteral("cat"), QStringLiteral("die"), QStringLiteral("Katze"));
                          },
                      .show = true});
        auto *size = f.control<QLabel>("lblWordCount");
        QVERIFY(f.open(qint32(lesson)));
        QVERIFY(size->isVisible());
        QCOMPARE(size->text(), QStringLiteral("2 words"));
        QVERIFY(f.typeWord(QStringLiteral("horse"), QStringLiteral("Pferd")));
        QCOMPARE(size->text(), QStringLiteral("3 words"));
        f.grid()->setCurrentIndex(f.rows()->index(0, f.field("WordEnglish")));
        f.grid()->deleteRowsAction()->trigger();
        QCOMPARE(size->text(), QStringLiteral("2 words"));
        QCOMPARE(f.w().words().wordCount(), qint64(2));
        QVERIFY(f.open(qint32(empty)));
        QCOMPARE(size->text(), QStringLiteral("0 words"));
        QVERIFY(f.typeWord(QStringLiteral("bird"), QStringLiteral("Vogel")));
        QCOMPARE(size->text(), QStringLiteral("1 word"));
        // The root shows no lesson, and no size.
        f.select(QStringLiteral("Root"));
        QVERIFY(!size->isVisible());
    }

    // A lesson of a language without words yet: its first words bring
    // their letters to the next cell opened, without opening the lesson again.
    void theLettersOfALessonJustMadeFollowItsWords()
    {
        qint64 lesson = 0;
        MainWindow f({.seed = [&](Database &db) {
                          lesson = addCategory(db, QStringLiteral("Lección 1"), addLanguage(db, QStringLiteral("Spanish")));
                      },
                      .show = true});
        QVERIFY(f.open(qint32(lesson)));
        QCOMPARE(offered(f, 0), QStringList{});
        QVERIFY(f.typeWord(QStringLiteral("boy"), QStringLiteral("niño")));
        QCOMPARE(offered(f, f.rows()->newRow()), QStringList{"ñ"});
        QVERIFY(f.typeWord(QStringLiteral("boys"), QStringLiteral("niños")));
        QVERIFY(f.typeWord(QStringLiteral("why"), QStringLiteral("¿por qué?")));
        QCOMPARE(offered(f, f.rows()->newRow()), (QStringList{"ñ", "¿", "é"}));
    }

    void captionsAndEntriesAreWhole_data()
    {
        QTest::addColumn<qreal>("zoom");
        // The window's zoom scales the fonts and the layout alike; a desktop
        // font twice the size scales only the fonts, the harder case.
        QTest::addRow("the desktop's font") << 1.0;
        QTest::addRow("a desktop font twice the size") << 2.0;
    }

    void captionsAndEntriesAreWhole()
    {
        QFETCH(qreal, zoom);
        const QFont normal = QApplication::font();
        QFont zoomed = normal;
        zoomed.setPointSizeF(normal.pointSizeF() * zoom);
        QApplication::setFont(zoomed);
        const auto restore = qScopeGuard([&] { QApplication::setFont(normal); });

        qint64 lesson = 0;
        MainWindow f({.seed =
                          [&](Database &db) {
                              lesson = addCategory(db, QStringLiteral("Greetings"), addLanguage(db, QStringLiteral("German")));
                              addWord(db, lesson, QStringLiteral("good morning, my dear friends"), QVariant(),
                                      QStringLiteral("guten Morgen"));
                              addWord(db, lesson, QStringLiteral("hello"), QStringLiteral("der/die/das"),
                                      QStringLiteral("Hallo"));
                          },
                      .show = true});
        QVERIFY(f.open(qint32(lesson)));
        QHeaderView *header = f.grid()->horizontalHeader();
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            // As wide as the style draws the caption, padding and all.
            QStyleOptionHeader option;
            option.initFrom(header);
            option.orientation = Qt::Horizontal;
            option.section = c;
            option.text = f.rows()->headerData(c, Qt::Horizontal).toString();
            const int drawn = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
            QVERIFY2(header->sectionSize(c) >= drawn, qPrintable(option.text));
        }

        // The test's stack: an entry wider than its column says itself whole
        // in a tool tip.
        QVERIFY(f.startTest({qint32(lesson)}));
        auto *stack = f.control<QTableView>("lstStack");
        QAbstractItemModel *entries = stack->model();
        QVERIFY(entries->rowCount() > 0);
        for (int row = 0; row < entries->rowCount(); ++row) {
            const QModelIndex entry = entries->index(row, 0);
            const QString text = entry.data().toString();
            const int needed = stack->fontMetrics().horizontalAdvance(text) + 8;
            if (needed > stack->columnWidth(0))
                QCOMPARE(entry.data(Qt::ToolTipRole).toString(), text);
        }
        f.startStop();
    }
};

VELKO_TEST_MAIN(tst_LessonView)
#include "tst_lessonview.moc"
