// Printing words: each layout made as PDF and read back as text (pdftotext),
// its words whole and in their places, the title and page number on every
// page; the --print-pdf command line with its hostile targets; and the
// preview the window opens.
#include "common/FullDisk.h"
#include "common/MainWindow.h"
#include "common/TestMain.h"

#include "db/Database.h"
#include "interop/CommandLine.h"
#include "window/WordTools.h"
#include "words/WordPrinter.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Far wider than a column or a card, so the printer has to break it. The 200 x in the middle give
// it no natural place to break, and the closing "ende" shows that the tail was printed too.
const QString longWord = QStringLiteral("Donaudampfschifffahrtsgesellschaftskapitän") + QString(200, QLatin1Char('x')) +
                         QStringLiteral("ende");

// The sheet behind the layouts() rows: two languages, Latin, Arabic and Cyrillic letters, words
// with and without an article, and one word that must wrap. The rows name these texts in this
// order, so a change here means a change there.
WordSheet sampleSheet()
{
    WordSheet sheet;
    sheet.title = QStringLiteral("Mixed - Everything");
    sheet.lessons = {
        {QStringLiteral("German"), QStringLiteral("Lektion 1"),
         {{QStringLiteral("bridge"), QStringLiteral("die"), QStringLiteral("Brücke")},
          {QStringLiteral("house"), QStringLiteral("das"), QStringLiteral("Haus")},
          {QStringLiteral("steamship company captain"), QString(), longWord}}},
        {QStringLiteral("Arabic"), QStringLiteral("Dars"),
         {{QStringLiteral("book"), QString(), QStringLiteral("كتاب")},
          {QStringLiteral("water"), QString(), QStringLiteral("вода")}}},
    };
    return sheet;
}

// The PDF's pages as text, each compared as a reader sees it: Arabic
// presentation forms and bidi marks taken back to plain letters, blanks
// collapsed, and a word wrapped over lines joined again.
QStringList pagesOf(const QByteArray &pdf)
{
    // The folder and the PDF in it are removed when this function returns, so pdftotext must have
    // finished by then, as waitForFinished() sees to.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    QFile out(file);
    // A failure here or in pdftotext gives an empty list, not a test failure of its own; the
    // caller notices it when it compares the number of pages.
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size())
        return {};
    // Closing flushes what QFile still buffers. Without it pdftotext, a separate process, could
    // read a file that is cut short.
    out.close();
    QProcess text;
    // The last "-" sends the text to standard output, and the encoding asked for is the one that
    // fromUtf8() expects below.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    if (!text.waitForFinished(60000) || text.exitCode() != 0)
        return {};
    // The KC form also takes ligatures apart: an "ff" drawn as one glyph comes back as two
    // letters, so a search for the plain word still finds it.
    QString all = QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    all.remove(QRegularExpression(QStringLiteral("[\u200e\u200f\u202a-\u202e]")));
    // pdftotext ends each page with a form feed, so two pages "A\fB\f" split into "A", "B" and an
    // empty rest. Just that one rest is dropped: a blank last page gives "A\f\f" and still counts
    // as a page.
    QStringList pages = all.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// A page's text with its line breaks gone: a wrapped word reads whole.
QString joined(const QString &page)
{
    QString text = page;
    // The hyphen before a break goes as well, and nothing is put in its place. Texts on
    // neighbouring lines therefore run together: "die" above "Brücke" becomes "dieBrücke", and a
    // wanted text with a blank in it, such as "die Brücke", is found only if it was printed on one
    // line.
    text.replace(QRegularExpression(QStringLiteral("-?\\n")), QString());
    return text;
}

// Tests that read pages back ask this first and skip where the tool is not installed, since
// pagesOf() would give them no pages at all.
bool havePdfToText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot whose name ends in _data feeds
// rows to its namesake. The tests reach the printer by three ways: WordPrinter::pdf() directly,
// CommandLine::run() with a PDF maker passed in, and the window's preview dialog.
class tst_WordPrint : public QObject
{
    Q_OBJECT

private slots:
    void layouts_data()
    {
        // Both enums travel through the table as int and are cast back in layouts(). Rows whose
        // layout asks no questions give 0 as the direction.
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("direction");
        // Texts as they must come, page by page: "|" separates the pages
        // that must hold them in order; "!" marks a text the page must not hold.
        QTest::addColumn<QStringList>("pages");

        QTest::addRow("word list: lessons with their words in columns")
            << int(WordPrinter::Layout::List) << 0
            << QStringList{"Lektion 1|English|bridge|die|Brücke|house|Haus|" + longWord + "|Dars|كتاب|вода"};
        QTest::addRow("test sheet, English asked: the answers only on the last page")
            << int(WordPrinter::Layout::Test) << int(WordPrinter::Direction::EnglishToForeign)
            << QStringList{"1.|bridge|house|water|!Brücke|!Haus|!вода", "Answers|bridge|die Brücke|вода"};
        QTest::addRow("test sheet, foreign asked")
            << int(WordPrinter::Layout::Test) << int(WordPrinter::Direction::ForeignToEnglish)
            << QStringList{"die Brücke|كتاب|!bridge|!house", "Answers|die Brücke|bridge|book"};
        // The backs mirrored: printed on the other side, each lies behind its front.
        QTest::addRow("flash cards: the fronts, then their backs")
            << int(WordPrinter::Layout::Cards) << 0
            << QStringList{"bridge|house|book|water|!Brücke", "das Haus|die Brücke|كتاب|вода|!bridge"};
    }

    void layouts()
    {
        if (!havePdfToText())
            QSKIP("pdftotext is missing (poppler-utils: ./scripts/install-deps.sh installs it)");
        QFETCH(int, layout);
        QFETCH(int, direction);
        QFETCH(QStringList, pages);
        WordPrinter::Options options;
        options.layout = WordPrinter::Layout(layout);
        options.direction = WordPrinter::Direction(direction);
        const QStringList printed = pagesOf(WordPrinter::pdf(sampleSheet(), options));
        // Must come before the loop, which uses one index for both lists; with equal sizes
        // pages.at(p) stays in range.
        QCOMPARE(printed.size(), pages.size());
        for (int p = 0; p < printed.size(); ++p) {
            const QString page = printed.at(p);
            // Every page carries the title and its number.
            QVERIFY2(page.contains(QStringLiteral("Mixed - Everything")), qPrintable(page));
            // Numbers count from 1, so the first of two pages must read "Page 1 of 2". Title and
            // number are looked for in the page as read, before its lines are joined.
            QVERIFY2(page.contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(printed.size())), qPrintable(page));
            const QString text = joined(page);
            // Where the next search starts. Each hit moves it past its own end, so for
            // "bridge|die|Brücke" the article must follow the English word; the same texts in
            // another order fail.
            qsizetype from = 0;
            for (const QString &wanted : pages.at(p).split(QLatin1Char('|'))) {
                // A forbidden text is looked for on the whole page, not just from the current
                // place, and it leaves that place unmoved.
                if (wanted.startsWith(QLatin1Char('!'))) {
                    QVERIFY2(!text.contains(wanted.mid(1)), qPrintable(wanted + QStringLiteral(" on ") + page));
                    continue;
                }
                const qsizetype at = text.indexOf(wanted, from);
                QVERIFY2(at >= 0, qPrintable(wanted + QStringLiteral(" missing or out of order on ") + page));
                from = at + wanted.size();
            }
        }
    }

    void mixedAsksBothSidesTheSameWayForOneSeed()
    {
        if (!havePdfToText())
            QSKIP("pdftotext is missing");
        WordSheet sheet;
        sheet.title = QStringLiteral("T");
        WordSheet::Lesson lesson{QStringLiteral("German"), QStringLiteral("L"), {}};
        // Thirty words give the mixed direction room to ask both ways. The prefix tells the sides
        // apart: "en" for the English one, "de" for the foreign one.
        for (int i = 0; i < 30; ++i)
            lesson.words.append({QStringLiteral("en%1x").arg(i), QString(), QStringLiteral("de%1x").arg(i)});
        sheet.lessons = {lesson};
        // The last value is the seed. It is fixed, so the choice of sides is the same on each run
        // of this test.
        WordPrinter::Options options{WordPrinter::Layout::Test, WordPrinter::Direction::Mixed, 7};
        const QStringList first = pagesOf(WordPrinter::pdf(sheet, options));
        // A second PDF from the same sheet and seed must read the same on every page, the answers
        // included; otherwise questions and answers from two printings would not match.
        QCOMPARE(pagesOf(WordPrinter::pdf(sheet, options)), first);
        // Only the first page is looked at, because it holds questions; the answers at the end
        // would show both sides whatever was asked.
        const QString asked = first.first();
        QVERIFY(asked.contains(QStringLiteral("en")));
        QVERIFY(asked.contains(QStringLiteral("de")));
    }

    // A word of 10,000 letters: the list wraps it over pages, every letter
    // printed; a card, which cannot hold it, says there is more.
    void aWordOfTenThousandLetters()
    {
        if (!havePdfToText())
            QSKIP("pdftotext is missing");
        const QString huge(10000, QLatin1Char('q'));
        WordSheet sheet;
        sheet.title = QStringLiteral("German - Huge");
        sheet.lessons = {{QStringLiteral("German"), QStringLiteral("Huge"), {{huge, QString(), QStringLiteral("Wort")}}}};
        const QStringList list = pagesOf(WordPrinter::pdf(sheet, {WordPrinter::Layout::List}));
        QVERIFY(list.size() > 1);
        // The pages are put together before counting, as the word runs over several. No "q" occurs
        // in the title, the lesson or the other word, so the count is exactly that of the letters
        // printed: one lost or doubled at a page break would show.
        QCOMPARE(joined(list.join(QString())).count(QLatin1Char('q')), 10000);
        const QStringList cards = pagesOf(WordPrinter::pdf(sheet, {WordPrinter::Layout::Cards}));
        // One word makes one card, hence one page of fronts and one of backs, however long the
        // word is.
        QCOMPARE(cards.size(), 2);
        // An ellipsis character and three single dots both count as the mark; the KC step in
        // pagesOf() already turns the character into three dots.
        QVERIFY(cards.first().contains(QStringLiteral("...")) || cards.first().contains(QChar(0x2026)));
        QVERIFY(cards.last().contains(QStringLiteral("Wort")));
    }

    void aLessonOfNoWordsPrintsOnePage()
    {
        if (!havePdfToText())
            QSKIP("pdftotext is missing");
        WordSheet sheet;
        sheet.title = QStringLiteral("German - Empty");
        sheet.lessons = {{QStringLiteral("German"), QStringLiteral("Empty"), {}}};
        // The cards are tried too because they otherwise come as fronts and backs: with no words
        // there must be one page with the notice, not a pair.
        for (const auto layout : {WordPrinter::Layout::List, WordPrinter::Layout::Cards}) {
            const QStringList pages = pagesOf(WordPrinter::pdf(sheet, {layout}));
            QCOMPARE(pages.size(), 1);
            QVERIFY(pages.first().contains(QStringLiteral("No words to print.")));
        }
    }

    // --print-pdf: the words of a lesson, a language or the file, written
    // whole through the program's one writer, never over what it must not.
    void commandLine_data()
    {
        QTest::addColumn<QString>("target"); // "DB" the open database, "LINK" a link to it, "DIR" a folder, "FIFO" a pipe
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        // The names are given in small letters while the database holds "German" and "Lektion 1",
        // so this row also shows that they are found regardless of case.
        QTest::addRow("a lesson") << "out.pdf" << QStringList{"--language", "german", "--category", "lektion 1"} << 0
                                  << "Printed to";
        QTest::addRow("a test sheet of a language")
            << "out.pdf" << QStringList{"--language", "German", "--layout", "test", "--direction", "mixed"} << 0
            << "Printed to";
        // In these rows exit code 1 goes with a target or a language that is refused, and 2 with
        // options that are wrong in themselves or do not fit together.
        QTest::addRow("the open database is refused") << "DB" << QStringList{} << 1 << "database";
        QTest::addRow("a link to the open database is refused") << "LINK" << QStringList{} << 1 << "database";
        QTest::addRow("a folder is refused") << "DIR" << QStringList{} << 1 << "folder";
        QTest::addRow("a pipe is refused") << "FIFO" << QStringList{} << 1 << "";
        QTest::addRow("a language that is not there") << "out.pdf" << QStringList{"--language", "Klingon"} << 1
                                                      << "no language named";
        QTest::addRow("an unknown layout") << "out.pdf" << QStringList{"--layout", "poster"} << 2
                                           << "--layout: give list, test or cards.";
        QTest::addRow("a lesson needs its language") << "out.pdf" << QStringList{"--category", "Lektion 1"} << 2
                                                     << "--category needs --language";
        QTest::addRow("--layout without --print-pdf") << "" << QStringList{"--export", "x.tsv", "--layout", "list"} << 2
                                                      << "go with --print-pdf";
    }

    void commandLine()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        TestEnvironment env;
        const QString db = env.makeDatabase();
        {
            // The block ends the test's own hold on the database before the command opens the same
            // file.
            auto open = Database::open(db);
            const qint64 german = addLanguage(*open, QStringLiteral("German"));
            const qint64 lesson = addCategory(*open, QStringLiteral("Lektion 1"), german);
            addWord(*open, lesson, QStringLiteral("bridge"), QStringLiteral("die"), QStringLiteral("Brücke"));
        }

        QString path;
        if (target == QLatin1String("DB")) {
            path = db;
        } else if (target == QLatin1String("LINK")) {
            path = env.path(QStringLiteral("link.pdf"));
            // The path differs from that of the database but leads to the same file, so comparing
            // the two names as text would not be enough to refuse it.
            QVERIFY(QFile::link(db, path));
        } else if (target == QLatin1String("DIR")) {
            path = env.path(QStringLiteral("folder"));
            QVERIFY(QDir().mkpath(path));
        } else if (target == QLatin1String("FIFO")) {
            path = env.path(QStringLiteral("pipe"));
            // Opening a pipe for writing waits until somebody reads from it, and nobody does here.
            // The command has to refuse it before opening it, or the test would hang.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (!target.isEmpty()) {
            path = env.path(target);
        }
        // The first argument is the program's name, as in argv. Without a path --print-pdf is left
        // out altogether, which the row about --layout on its own relies on.
        QStringList arguments{QStringLiteral("velko-vocabulary"), QStringLiteral("--database"), db};
        if (!path.isEmpty())
            arguments << QStringLiteral("--print-pdf") << path;
        arguments << options;
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        // The PDF maker is handed in from outside; withoutAPrinterModuleTheCommandSaysSo() makes
        // the same call without it.
        const int code = CommandLine::run(arguments, out, err, WordPrinter::pdfMaker());
        QVERIFY2(code == exitCode, qPrintable(outText + errText));
        // Success is reported on the output stream and failure on the error stream, so a message
        // on the wrong one fails. On a mismatch both texts are shown.
        QVERIFY2((exitCode == 0 ? outText : errText).contains(message, Qt::CaseInsensitive), qPrintable(outText + errText));
        if (exitCode == 0) {
            QFile pdf(path);
            QVERIFY(pdf.open(QIODevice::ReadOnly));
            QVERIFY(pdf.readAll().startsWith("%PDF"));
        }
        // The database is still itself, whatever the target was.
        auto after = Database::open(db);
        int words = 0;
        // The count starts at 0 and is set by the callback, so a query that brings no row fails
        // the comparison as well.
        after->ReadRows(QStringLiteral("SELECT COUNT(*) FROM Words"), [&](const RowReader &row) { words = int(row.integer(0)); });
        QCOMPARE(words, 1);
    }

    void aFullDiskLeavesNoPart()
    {
        TestEnvironment env;
        const QString db = env.makeDatabase();
        // A file system of 64 KiB of its own, so that it can be filled without touching the real
        // disk. Mounting may not be permitted where the tests run, and then the test is skipped.
        SmallDisk disk(env.path(QStringLiteral("small")), 64 * 1024);
        if (!disk.mounted())
            QSKIP("cannot mount a small file system here");
        QVERIFY(disk.fill());
        const QString path = env.path(QStringLiteral("small/out.pdf"));
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        const int code = CommandLine::run({QStringLiteral("velko-vocabulary"), QStringLiteral("--database"), db,
                                           QStringLiteral("--print-pdf"), path},
                                          out, err, WordPrinter::pdfMaker());
        QCOMPARE(code, int(CommandLine::Failed));
        // This is the system's own text for a full disk, so the real cause must reach the user and
        // not just a general failure.
        QVERIFY2(errText.contains(QStringLiteral("No space left on device")), qPrintable(errText));
        QVERIFY(!QFile::exists(path));
        // Looks beyond the target's name: no other visible file, such as a half-written one under
        // a temporary name, may remain in the folder either.
        QCOMPARE(QDir(env.path(QStringLiteral("small"))).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList{});
    }

    void withoutAPrinterModuleTheCommandSaysSo()
    {
        TestEnvironment env;
        const QString db = env.makeDatabase();
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        QCOMPARE(CommandLine::run({QStringLiteral("velko-vocabulary"), QStringLiteral("--database"), db,
                                   QStringLiteral("--print-pdf"), env.path(QStringLiteral("out.pdf"))},
                                  out, err),
                 int(CommandLine::Failed));
        QVERIFY(errText.contains(QStringLiteral("Printing is not available")));
    }

    // Ctrl+P prints the tree's selection in a preview that offers the three
    // layouts, the test's direction chosen for the test sheet.
    void ctrlPOpensThePreview()
    {
        // Declared before the window because the seed callback fills it by reference; select()
        // below needs the id to name the lesson in the tree.
        qint64 lesson = 0;
        MainWindow win({.seed =
                            [&](Database &db) {
                                lesson = addCategory(db, QStringLiteral("Lektion 1"), addLanguage(db, QStringLiteral("German")));
                                addWord(db, lesson, QStringLiteral("bridge"), QStringLiteral("die"), QStringLiteral("Brücke"));
                            },
                        .activate = true});
        win.select(QStringLiteral("T %1").arg(lesson));
        // Set to something other than the first entry, so that the preview's own direction box,
        // read below, shows that it took over the window's choice.
        win.control<QComboBox>("cboDirection")->setCurrentIndex(1);
        // Collects what the preview showed, to be compared after the key press. A failed QVERIFY
        // inside the lambda leaves just the lambda, but the list is then too short and the
        // comparison fails too; it also fails if no preview opens.
        QStringList seen;
        win.w().wordTools().setPreviewShower([&](QPrintPreviewDialog &dialog) {
            seen << dialog.windowTitle();
            auto *layout = dialog.findChild<QComboBox *>(QStringLiteral("cboPrintLayout"));
            auto *direction = dialog.findChild<QComboBox *>(QStringLiteral("cboPrintDirection"));
            QVERIFY(layout && direction);
            seen << QString::number(layout->count()) << QString::number(direction->currentIndex());
            auto *preview = dialog.findChild<QPrintPreviewWidget *>();
            QVERIFY(preview);
            // Has the pages laid out now, so that the count read next is that of the finished
            // preview.
            preview->updatePreview();
            seen << QString::number(preview->pageCount());

            // Print to file: through the program's one writer of whole files.
            QPrinter file(QPrinter::HighResolution);
            file.setOutputFormat(QPrinter::PdfFormat);
            file.setOutputFileName(win.path);
            // Sends the dialog's paint signal with a printer of the test's own, which takes the
            // same path as printing from the preview. The first target is the open database and
            // must bring up one message box; the second is an ordinary file and must be written.
            emit dialog.paintRequested(&file);
            seen << QString::number(win.env.dialogs.boxes.size());
            file.setOutputFileName(win.env.path(QStringLiteral("lesson.pdf")));
            emit dialog.paintRequested(&file);
        });
        QTest::keyClick(win.tree(), Qt::Key_P, Qt::ControlModifier);
        // In order: the window title, three layouts, the direction at index 1, one page, and one
        // message box after the refused target.
        QCOMPARE(seen, (QStringList{"Print German - Lektion 1", "3", "1", "1", "1"}));
        // The open database was refused, and is still itself.
        QVERIFY(win.env.dialogs.boxes.value(0).prompt.contains(QStringLiteral("cannot be written")));
        QCOMPARE(win.query(QStringLiteral("SELECT WordEnglish FROM Words"), {"WordEnglish"}), QStringList{"bridge"});
        QFile pdf(win.env.path(QStringLiteral("lesson.pdf")));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // Read once and kept, because the bytes are needed twice: for the signature, and for the
        // text where pdftotext is installed.
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        if (havePdfToText())
            QVERIFY(pagesOf(bytes).value(0).contains(QStringLiteral("Brücke")));
    }
};

VELKO_TEST_MAIN(tst_WordPrint)
#include "tst_wordprint.moc"
