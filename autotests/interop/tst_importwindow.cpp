// Category > Import... and Export... in the main window: the menu items and
// their access keys, the import dialog's preview and presets, the tree and
// grid after an import, the result box, and an export to the chosen file.
#include "common/MainWindow.h"
#include "common/PipeWatchdog.h"
#include "categories/CategoryTree.h"
#include "db/Database.h"
#include "interop/ImportExport.h"
#include "interop/frmExport.h"
#include "interop/frmImport.h"
#include "interop/frmImportResult.h"
#include "words/WordGrid.h"
#include "words/WordRowsModel.h"
#include "common/TestMain.h"
#include "Fixtures.h"

#include <QRadioButton>
#include <QPushButton>
#include <QLineEdit>
#include <QLabel>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QCheckBox>
#include <QMenu>
#include <QProgressDialog>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

namespace {

// The main window on "Animals" of German, with one word.
struct Window : MainWindow
{
    // The base is told not to load yet, because the words must be in the database before the
    // window reads it; load() at the end of the body does that.
    Window() : MainWindow({.load = false, .show = true})
    {
        {
            // The inner block lets go of this database handle before load() is called.
            auto db = Database::open(path);
            const qint32 german = addLanguage(*db, QStringLiteral("German"));
            animals = addCategory(*db, QStringLiteral("Animals"), german);
            addWord(*db, animals, QStringLiteral("dog"), QStringLiteral("der"), QStringLiteral("Hund"));
        }
        load();
    }
    // The node of a language or category, found by what it shows.
    QTreeWidgetItem *nodeNamed(const QString &text)
    {
        // Walks the whole tree and returns the first node whose first column matches exactly, so a
        // name used twice gives the earlier node. Tests also use the null result to prove that a
        // category was not created.
        for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
            if ((*it)->text(0) == text)
                return *it;
        }
        return nullptr;
    }
    // Selects the node and shows its words.
    void selectNamed(const QString &text)
    {
        QTreeWidgetItem *item = nodeNamed(text);
        QVERIFY(item);
        window->categories().showNode(item);
    }
    // The grid's words as "english|article|foreign"; the empty row for a new word left out.
    QStringList gridWords()
    {
        // Reads through the model and not the database, so the result has the grid's sort order
        // and covers just the category shown.
        QStringList out;
        for (int r = 0; r < rows()->rowCount(); ++r) {
            QStringList cells;
            for (const char *name : {"WordEnglish", "Article", "WordForeign"})
                cells << rows()->data(rows()->index(r, field(name))).toString();
            // Joined without a separator, the cells are empty only if all three are; this is how
            // the row for a new word is left out. A word without an article stays and shows as
            // "bird||Vogel".
            if (!cells.join(QString()).isEmpty())
                out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    qint32 animals = 0;
};

} // namespace

// Each test builds its own Window on a fresh database. The order within a test matters: the file
// to choose, any answer to a question and the dialog watcher are set first, then the menu slot is
// called, and it returns after the dialog has been closed. The watcher gets the dialog, reads or
// changes its controls and queues accept or reject. setDialogWatchers() takes the import watcher
// first and the export watcher second; {} stands for none.
class tst_ImportWindow : public QObject
{
    Q_OBJECT
private slots:
    void menuItems()
    {
        Window w;
        QAction *importAction = w.control<QAction>("mnuCategoryImport");
        QAction *exportAction = w.control<QAction>("mnuCategoryExport");
        QMenu *menu = w.control<QMenu>("mnuCategory");
        QCOMPARE(importAction->text(), QStringLiteral("&Import..."));
        QCOMPARE(exportAction->text(), QStringLiteral("&Export..."));
        // Access keys stay unique in the Category menu, which is also the tree's popup.
        QStringList keys;
        for (QAction *action : menu->actions()) {
            // The access key is the letter after the first "&", so "&Import..." gives "i". Lower
            // case is used because access keys ignore case. Separators have no text, give -1 and
            // are passed over.
            const qsizetype amp = action->text().indexOf(QLatin1Char('&'));
            if (amp >= 0)
                keys << action->text().mid(amp + 1, 1).toLower();
        }
        // The set drops repeated letters, so the two sizes differ as soon as two items share a
        // key.
        QCOMPARE(keys.size(), QSet<QString>(keys.cbegin(), keys.cend()).size());
        QVERIFY(menu->actions().contains(importAction));
    }

    void importKvtmlIntoLessons()
    {
        Window w;
        w.selectNamed(QStringLiteral("German"));
        w.env.dialogs.chooseFiles({fixture(QStringLiteral("lessons.kvtml"))});
        QStringList preview;
        QString language;
        // The values are copied into locals of the test because the dialog is not there to ask
        // once the click has returned.
        w.window->importExport().setDialogWatchers([&](frmImport &dialog) {
            language = dialogControl<QComboBox>(dialog, "cboLanguage")->currentText();
            QVERIFY(dialogControl<QRadioButton>(dialog, "optCategoryLessons")->isChecked());
            QVERIFY(dialogControl<QCheckBox>(dialog, "chkSplitArticles")->isChecked());
            for (int r = 0; r < dialogControl<QTableWidget>(dialog, "tblPreview")->rowCount(); ++r) {
                QStringList cells;
                // The four columns are category, English, article and foreign word, in that order.
                for (int c = 0; c < 4; ++c)
                    cells << dialogControl<QTableWidget>(dialog, "tblPreview")->item(r, c)->text();
                preview << cells.join(QLatin1Char('|'));
            }
            // The zero timer runs accept once control is back in an event loop, after the watcher
            // has returned. With the dialog as its context object, the call is dropped if the
            // dialog is destroyed first.
            QTimer::singleShot(0, &dialog, &QDialog::accept);
        }, {});
        w.window->importExport().mnuCategoryImport_Click();
        QCOMPARE(language, QStringLiteral("German")); // the selected language wins over the file's "Deutsch"
        QCOMPARE(preview.first(), QStringLiteral("Unit 1 / Animals|dog|der|Hund"));
        QCOMPARE(preview.size(), 5);
        // The new categories are in the tree, and the grid shows the first one's words.
        QVERIFY(w.nodeNamed(QStringLiteral("Unit 1 / Animals")));
        QVERIFY(w.nodeNamed(QStringLiteral("Verbs")));
        // The lesson is placed under the German node that was there already, not under a second
        // language named after the file's "Deutsch".
        QCOMPARE(w.nodeNamed(QStringLiteral("Verbs"))->parent()->text(0), QStringLiteral("German"));
        // The verbs were imported too but are not listed here, because the grid shows one category
        // at a time.
        QCOMPARE(w.gridWords(), (QStringList{"cat|die|Katze", "dog|der|Hund"})); // sorted by English
        // The result box does not hold up the menu slot: it is still open when the click returns
        // and is found as a child of the window.
        auto *result = w.window->findChild<frmImportResult *>(QStringLiteral("frmImportResult"));
        QVERIFY(result);
        QVERIFY(result->isVisible());
        QVERIFY2(result->details().contains(QLatin1String("German / Verbs: 1 word (new category)")),
                 qPrintable(result->details()));
        // An entry without a foreign word does not stop the import; it is reported with its line
        // in the file.
        QVERIFY(result->details().contains(QLatin1String("line 49: no foreign word")));
        result->close();
    }

    // An Anki package through the window by keyboard: the preview names the
    // package, splits the articles when asked, and Enter imports the words
    // with their reviews into the deck's categories.
    void importAnkiPackageByKeyboard()
    {
        Window w;
        w.selectNamed(QStringLiteral("German"));
        w.env.dialogs.chooseFiles({fixture(QStringLiteral("anki/current.apkg"))});
        QString info, first;
        w.window->importExport().setDialogWatchers([&](frmImport &dialog) {
            // All the work is put off to the timer so that the keys reach a dialog that is already
            // running. The references taken here are to locals of the test and to the dialog, and
            // both outlive the timer because the click has not returned yet.
            QTimer::singleShot(0, &dialog, [&] {
                info = dialogControl<QLabel>(dialog, "lblInfo")->text();
                auto *split = dialogControl<QCheckBox>(dialog, "chkSplitArticles");
                split->setFocus();
                // Space toggles the box as a user would, and the preview is read after it, so the
                // row shows the articles already split.
                QTest::keyClick(split, Qt::Key_Space);
                auto *preview = dialogControl<QTableWidget>(dialog, "tblPreview");
                QStringList cells;
                for (int c = 0; c < 4; ++c)
                    cells << preview->item(0, c)->text();
                first = cells.join(QLatin1Char('|'));
                // Sent to the dialog and not to a button, so it works through the dialog's default
                // button.
                QTest::keyClick(&dialog, Qt::Key_Return);
            });
        }, {});
        w.window->importExport().mnuCategoryImport_Click();
        QVERIFY2(info.startsWith(QLatin1String("4 rows, Anki package (collection.anki21b), 6 reviews")), qPrintable(info));
        // Only the foreign side is split: "der Hund" becomes article and word, while the English
        // "the dog" stays whole.
        QCOMPARE(first, QStringLiteral("Deutsch / Kapitel 1|the dog|der|Hund"));
        QVERIFY(w.nodeNamed(QStringLiteral("Deutsch / Kapitel 1")));
        auto *result = w.window->findChild<frmImportResult *>(QStringLiteral("frmImportResult"));
        QVERIFY(result);
        QVERIFY2(result->details().contains(QLatin1String("6 reviews imported")), qPrintable(result->details()));
        result->close();
    }

    void importIntoSelectedCategory()
    {
        Window w;
        w.selectNamed(QStringLiteral("Animals"));
        w.env.dialogs.chooseFiles({fixture(QStringLiteral("spreadsheet.csv"))});
        w.window->importExport().setDialogWatchers([&](frmImport &dialog) {
            // These presets come from two sources: the category name and the choice of a single
            // category from the node selected in the tree, the header mark from the file.
            QCOMPARE(dialogControl<QLineEdit>(dialog, "txtCategory")->text(), QStringLiteral("Animals"));
            QVERIFY(dialogControl<QRadioButton>(dialog, "optCategoryOne")->isChecked());
            QVERIFY(dialogControl<QCheckBox>(dialog, "chkHeader")->isChecked());
            QCOMPARE(dialogControl<QComboBox>(dialog, "cboSeparator")->currentIndex(), 0);
            // Set here explicitly, so the count below does not depend on what the box starts with.
            dialogControl<QCheckBox>(dialog, "chkSkipDuplicates")->setChecked(true);
            QTimer::singleShot(0, &dialog, &QDialog::accept);
        }, {});
        w.window->importExport().mnuCategoryImport_Click();
        QCOMPARE(w.gridWords().size(), 5); // the dog was there already
        QVERIFY(w.window->findChild<frmImportResult *>()->details().contains(QLatin1String("line 2: already in")));
    }

    void cancelStoresNothing()
    {
        Window w;
        w.tree()->setCurrentItem(w.tree()->topLevelItem(0)); // the root: no language to preset
        w.env.dialogs.chooseFiles({fixture(QStringLiteral("windows1252.txt"))});
        w.window->importExport().setDialogWatchers([&](frmImport &dialog) {
            // No language in the file and none selected: Import waits for one.
            QVERIFY(!dialogControl<QDialogButtonBox>(dialog, "cmdButtons")->button(QDialogButtonBox::Ok)->isEnabled());
            // The guessed encoding is shown even while the import cannot go ahead.
            QVERIFY(dialogControl<QLabel>(dialog, "lblInfo")->text().contains(QLatin1String("Windows-1252")));
            QTimer::singleShot(0, &dialog, &QDialog::reject);
        }, {});
        w.window->importExport().mnuCategoryImport_Click();
        auto rs = w.window->dbVocabulary()->OpenRecordset(QStringLiteral("SELECT COUNT(*) AS N FROM Words"), Db::dbOpenSnapshot);
        // The one word is the dog that Window stores; the count runs over all categories, so a
        // word stored elsewhere would show too.
        QCOMPARE(rs->Field(QStringLiteral("N")).toInt(), 1);
        QVERIFY(!w.window->findChild<frmImportResult *>());
    }

    // Cancel on the progress bar while the words are being stored: the
    // transaction is rolled back whole.
    void cancelWhileStoringStoresNothing()
    {
        Window w;
        w.selectNamed(QStringLiteral("German"));
        // Counts anew at each call, so the same query serves before and after the import.
        const auto words = [&] {
            auto rs = w.window->dbVocabulary()->OpenRecordset(QStringLiteral("SELECT COUNT(*) AS N FROM Words"),
                                                             Db::dbOpenSnapshot);
            return rs->Field(QStringLiteral("N")).toInt();
        };
        const int before = words();
        w.env.dialogs.chooseFiles({fixture(QStringLiteral("lessons.kvtml"))});
        w.window->importExport().setDialogWatchers([&](frmImport &dialog) { QTimer::singleShot(0, &dialog, &QDialog::accept); }, {});
        // The progress dialog does not exist yet when the import starts, so a single shot could
        // come too early. This timer repeats whenever events are handled, finds nothing until
        // "pbrImport" appears and then cancels it. It relies on the import handling events while
        // it stores.
        QTimer canceller;
        connect(&canceller, &QTimer::timeout, this, [&] {
            if (auto *progress = w.window->findChild<QProgressDialog *>(QStringLiteral("pbrImport")))
                progress->cancel();
        });
        // Started before the click, since the click does not return until the import is over.
        canceller.start(0);
        w.window->importExport().mnuCategoryImport_Click();
        canceller.stop();
        QCOMPARE(w.env.dialogs.last().prompt, QStringLiteral("The import was cancelled; nothing was stored."));
        QCOMPARE(words(), before);
        // The new categories belong to the same transaction as the words, so none of them may be
        // left in the tree.
        QVERIFY(!w.nodeNamed(QStringLiteral("Verbs")));
        QVERIFY(!w.window->findChild<frmImportResult *>());
    }

    void unreadableFileIsReported()
    {
        Window w;
        // No watcher is set because reading fails before there is anything to show in the import
        // dialog; the error comes as a message box.
        w.env.dialogs.chooseFiles({fixture(QStringLiteral("broken.kvtml"))});
        w.window->importExport().mnuCategoryImport_Click();
        // The column number is left out of the check; the line is enough to show that the place of
        // the error is passed on.
        QVERIFY2(w.env.dialogs.last().prompt.contains(QLatin1String("Line 5, column")), qPrintable(w.env.dialogs.last().prompt));
    }

    // Another learner's vocabulary, by keyboard: its languages and lessons
    // kept, its answers brought along with Space on their box, Enter to import.
    void importVocabularyByKeyboard()
    {
        Window w;
        const QString other = w.env.makeDatabase(QStringLiteral("other.mdb"));
        {
            // The block drops this handle on the other vocabulary before the window is asked to
            // import it.
            auto db = Database::open(other);
            const qint64 food = addCategory(*db, QStringLiteral("Food"), addLanguage(*db, QStringLiteral("German")));
            const qint64 bread = addWord(*db, food, QStringLiteral("bread"), QStringLiteral("das"), QStringLiteral("Brot"));
            addWord(*db, food, QStringLiteral("milk"), QStringLiteral("die"), QStringLiteral("Milch"));
            // Only "bread" gets an answer. With two words and one answer, the counts in the final
            // report cannot be mixed up unnoticed.
            db->Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) "
                                       "VALUES (?, '2026-03-01T09:30:00.000Z', 0, 0, 0)"),
                        Db::dbFailOnError, {bread});
        }
        w.env.dialogs.chooseFiles({other});
        // The checks inside the watcher count for nothing if the dialog never opens, so the test
        // also asserts that it ran.
        bool shown = false;
        w.window->importExport().setDialogWatchers([&](frmImport &dialog) {
            shown = true;
            auto *answers = dialogControl<QCheckBox>(dialog, "chkAnswers");
            QVERIFY(answers->isVisibleTo(&dialog));
            // Off at first, which is why the single Space below turns the answers on.
            QVERIFY(!answers->isChecked());
            // A database has no columns to separate, so the choice is disabled.
            QVERIFY(!dialogControl<QComboBox>(dialog, "cboSeparator")->isEnabled());
            QVERIFY(dialogControl<QRadioButton>(dialog, "optCategoryLessons")->isChecked());
            QVERIFY2(dialogControl<QLabel>(dialog, "lblInfo")->text().contains(QLatin1String("vocabulary database")),
                     qPrintable(dialogControl<QLabel>(dialog, "lblInfo")->text()));
            // "answers" is captured by value because it is a local of the watcher, which has
            // returned by the time the timer fires. The dialog can be captured by reference
            // because it is still running then.
            QTimer::singleShot(0, &dialog, [&dialog, answers] {
                answers->setFocus();
                QTest::keyClick(answers, Qt::Key_Space);
                QTest::keyClick(answers, Qt::Key_Return);
                // Without this way out the dialog would stay open and the click would never
                // return.
                if (dialog.isVisible())
                    dialog.reject(); // Enter did not import: the checks below fail
            });
        }, {});
        w.window->importExport().mnuCategoryImport_Click();
        QVERIFY(shown);
        QVERIFY(w.nodeNamed(QStringLiteral("Food")));
        // The join goes through the word's ID in this database, so it finds the answer only if the
        // import tied it to the newly stored "Brot" and did not just copy the ID from the other
        // file.
        auto rs = w.window->dbVocabulary()->OpenRecordset(
            QStringLiteral("SELECT COUNT(*) AS N FROM Answers JOIN Words ON Words.ID = Answers.Word WHERE WordForeign = 'Brot'"),
            Db::dbOpenSnapshot);
        QCOMPARE(rs->Field(QStringLiteral("N")).toInt(), 1);
        QVERIFY(w.window->findChild<frmImportResult *>());
        QVERIFY2(w.window->findChild<frmImportResult *>()->details().contains(QLatin1String("2 words imported into 1 category with 1 answer")),
                 qPrintable(w.window->findChild<frmImportResult *>()->details()));
    }

    // Words already there are skipped unless the learner says otherwise, and
    // what the learner chose for a format is what the next file of that
    // format starts from; another format keeps its own.
    void choicesKeptPerFormat()
    {
        Window w;
        w.selectNamed(QStringLiteral("Animals"));
        // What the dialog shows on opening, before the test changes it. The -1 is no valid index,
        // so it cannot pass for a real choice.
        struct Seen
        {
            bool split = false, skip = false;
            int alternatives = -1;
        };
        QList<Seen> seen;
        // Runs one import and records the starting state first, then applies the change and
        // accepts. So seen[n] shows what the imports before it left behind, never its own change.
        // An empty function means that nothing is changed.
        const auto importing = [&](const QString &file, const std::function<void(frmImport &)> &change) {
            w.env.dialogs.chooseFiles({fixture(file)});
            w.window->importExport().setDialogWatchers([&](frmImport &dialog) {
                seen << Seen{dialogControl<QCheckBox>(dialog, "chkSplitArticles")->isChecked(),
                             dialogControl<QCheckBox>(dialog, "chkSkipDuplicates")->isChecked(),
                             dialogControl<QComboBox>(dialog, "cboAlternatives")->currentIndex()};
                if (change)
                    change(dialog);
                QTimer::singleShot(0, &dialog, &QDialog::accept);
            }, {});
            w.window->importExport().mnuCategoryImport_Click();
            // Deleted at once so that no result box of an earlier run is left among the window's
            // children when the next import starts.
            if (auto *result = w.window->findChild<frmImportResult *>())
                delete result;
        };
        // Run 0 turns article splitting on and picks alternatives 2. Run 1 starts from that and
        // turns skipping off. Run 2 is a KVTML file. Run 3 is a .tsv file and must start from what
        // runs 0 and 1 left.
        importing(QStringLiteral("spreadsheet.csv"), [](frmImport &dialog) {
            dialogControl<QCheckBox>(dialog, "chkSplitArticles")->setChecked(true);
            dialogControl<QComboBox>(dialog, "cboAlternatives")->setCurrentIndex(2);
        });
        importing(QStringLiteral("spreadsheet.csv"), [](frmImport &dialog) {
            dialogControl<QCheckBox>(dialog, "chkSkipDuplicates")->setChecked(false);
        });
        importing(QStringLiteral("lessons.kvtml"), {});
        importing(QStringLiteral("samecategory.tsv"), {});
        QCOMPARE(seen.size(), 4);
        // Run 0 shows the defaults: no splitting, duplicates skipped, the first entry for
        // alternatives.
        QVERIFY(!seen[0].split);
        QVERIFY(seen[0].skip);
        QCOMPARE(seen[0].alternatives, 0);
        QVERIFY(seen[1].split);
        QCOMPARE(seen[1].alternatives, 2);
        // Run 1 had just turned skipping off and chosen alternatives 2, yet neither reaches the
        // KVTML file.
        QVERIFY(seen[2].skip); // KVTML: its own presets
        QCOMPARE(seen[2].alternatives, 0);
        // The .tsv file takes over the choices made for the .csv file, so both count as one
        // format, and the KVTML import in between has not overwritten them.
        QVERIFY(seen[3].split);
        QVERIFY(!seen[3].skip);
        QCOMPARE(seen[3].alternatives, 2);
    }

    // The open database is no file to import: it is named as such.
    void openDatabaseIsRefused()
    {
        Window w;
        // The name is asked from the open database, so the chosen file is the very one the window
        // holds.
        w.env.dialogs.chooseFiles({w.window->dbVocabulary()->fileName()});
        w.window->importExport().mnuCategoryImport_Click();
        QVERIFY2(w.env.dialogs.last().prompt.contains(QLatin1String("the vocabulary database that is open")),
                 qPrintable(w.env.dialogs.last().prompt));
    }

    // Only a regular file is read: a pipe is refused at once, not waited on.
    void pipeIsRefused()
    {
        Window w;
        const QString path = w.env.path(QStringLiteral("words.txt"));
        // On the stack, so the pipe exists until the end of the test, after the last check on it.
        PipeWatchdog pipe(path);
        QVERIFY(pipe.made());
        w.env.dialogs.chooseFiles({path});
        // No dialog is expected. The watcher is there so that one opened by mistake is closed
        // again and the test fails on its checks instead of hanging.
        w.window->importExport().setDialogWatchers([&](frmImport &dialog) { QTimer::singleShot(0, &dialog, &QDialog::reject); }, {});
        w.window->importExport().mnuCategoryImport_Click();
        QVERIFY(!pipe.released());
        QCOMPARE(w.env.dialogs.last().prompt,
                 QStringLiteral("The file cannot be imported.\n\n%1: this is a pipe, not a file: only regular files are "
                                "imported.").arg(path));
    }

    // The dialog says where the quote began; Import asks, and only Yes stores.
    void openQuoteAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("grid");
        // The unchanged grid holds just the dog: a No also drops "fish", which stands before the
        // quote and could have been read.
        QTest::addRow("No stores nothing") << int(MsgBox::No) << QStringList{"dog|der|Hund"};
        QTest::addRow("Yes reads the quote as a letter")
            << int(MsgBox::Yes) << QStringList{"\"cat||Katze", "bird||Vogel", "dog|der|Hund", "fish||Fisch"};
    }
    void openQuoteAsks()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, grid);
        Window w;
        w.selectNamed(QStringLiteral("Animals"));
        const QString path = w.env.path(QStringLiteral("quote.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("fish\tFisch\n\"cat\tKatze\nbird\tVogel\n");
        file.close();
        w.env.dialogs.chooseFiles({path});
        // Queued before the click, because the question comes up while the slot is still running.
        w.env.dialogs.answer({answer});
        QString info;
        w.window->importExport().setDialogWatchers([&](frmImport &dialog) {
            info = dialogControl<QLabel>(dialog, "lblInfo")->text();
            QTimer::singleShot(0, &dialog, &QDialog::accept);
        }, {});
        w.window->importExport().mnuCategoryImport_Click();
        QVERIFY2(info.contains(QLatin1String("The quote that begins on line 2 is never closed")), qPrintable(info));
        // Checked before at(0), which must not be called on an empty list. The question is the
        // first box; further boxes may follow it.
        QVERIFY(w.env.dialogs.boxes.size() >= 1);
        QCOMPARE(w.env.dialogs.boxes.at(0).prompt,
                 QStringLiteral("The quote that begins on line 2 is never closed.\n\n"
                                "Import anyway, with that quote read as a letter? No stores nothing."));
        // The category is selected again so that the grid shows "Animals" whichever answer was
        // given.
        w.selectNamed(QStringLiteral("Animals"));
        QCOMPARE(w.gridWords(), grid);
    }

    // The encoding used shows in the dialog, and the user can choose another.
    void chooseEncoding()
    {
        Window w;
        w.selectNamed(QStringLiteral("Animals"));
        const QString path = w.env.path(QStringLiteral("mixed.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("bridge\tBr\xC3\xBC" "cke\nbad\tb\xFF" "se\nmore\tGr\xC3\xBC\xC3\x9F" "e\n");
        file.close();
        w.env.dialogs.chooseFiles({path});
        QStringList infos, foreign;
        w.window->importExport().setDialogWatchers([&](frmImport &dialog) {
            // The buddy is the control that gets the focus from the label's access key, so this
            // keeps the choice reachable by keyboard.
            QCOMPARE(dialogControl<QLabel>(dialog, "lblEncoding")->buddy(), dialogControl<QComboBox>(dialog, "cboEncoding"));
            QVERIFY(dialogControl<QComboBox>(dialog, "cboEncoding")->isEnabled());
            infos << dialogControl<QLabel>(dialog, "lblInfo")->text();
            foreign << dialogControl<QTableWidget>(dialog, "tblPreview")->item(0, 3)->text();
            // The selection is changed in code, and the label and preview are read on the next
            // lines with no event loop in between, so the dialog has to read the file again within
            // this call.
            dialogControl<QComboBox>(dialog, "cboEncoding")->setCurrentIndex(dialogControl<QComboBox>(dialog, "cboEncoding")->findText(QStringLiteral("Windows-1252")));
            infos << dialogControl<QLabel>(dialog, "lblInfo")->text();
            foreign << dialogControl<QTableWidget>(dialog, "tblPreview")->item(0, 3)->text();
            QTimer::singleShot(0, &dialog, &QDialog::accept);
        }, {});
        w.window->importExport().mnuCategoryImport_Click();
        QCOMPARE(infos.size(), 2);
        QVERIFY2(infos.at(0).contains(QLatin1String("UTF-8, separated by tab")), qPrintable(infos.at(0)));
        QVERIFY2(infos.at(0).contains(QLatin1String("Line 2 has bytes that are not UTF-8")), qPrintable(infos.at(0)));
        QVERIFY2(infos.at(1).contains(QLatin1String("Windows-1252, separated by tab")), qPrintable(infos.at(1)));
        // In Windows-1252 the byte FF is the letter "ÿ", so nothing is left to warn about.
        QVERIFY(!infos.at(1).contains(QLatin1String("not UTF-8")));
        // The same bytes C3 BC are one letter in UTF-8 and the two characters "Ã¼" in
        // Windows-1252.
        QCOMPARE(foreign, (QStringList{"Brücke", "BrÃ¼cke"}));
        // What is stored follows the encoding chosen in the dialog, not the one detected at first.
        QVERIFY(w.gridWords().contains(QStringLiteral("bridge||BrÃ¼cke")));
    }

    // The file's own separator between alternatives: none until chosen, then
    // "; " in the preview and in what is stored, in both word columns.
    void chooseAlternativesSeparator()
    {
        Window w;
        w.selectNamed(QStringLiteral("Animals"));
        const QString path = w.env.path(QStringLiteral("alternatives.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Both columns hold a slash, so the test covers the English side as well as the foreign
        // one.
        file.write("bench/seat\tBank/Sitzbank\n");
        file.close();
        w.env.dialogs.chooseFiles({path});
        QStringList foreign;
        w.window->importExport().setDialogWatchers([&](frmImport &dialog) {
            auto *alternatives = dialogControl<QComboBox>(dialog, "cboAlternatives");
            QCOMPARE(dialogControl<QLabel>(dialog, "lblAlternatives")->buddy(), alternatives);
            // A slash is left alone by default, since it may be part of a word; the first preview
            // below shows it unchanged.
            QCOMPARE(alternatives->currentText(), QStringLiteral("none"));
            foreign << dialogControl<QTableWidget>(dialog, "tblPreview")->item(0, 3)->text();
            alternatives->setCurrentIndex(alternatives->findText(QStringLiteral("/")));
            foreign << dialogControl<QTableWidget>(dialog, "tblPreview")->item(0, 3)->text();
            QTimer::singleShot(0, &dialog, &QDialog::accept);
        }, {});
        w.window->importExport().mnuCategoryImport_Click();
        QCOMPARE(foreign, (QStringList{"Bank/Sitzbank", "Bank; Sitzbank"}));
        // The preview above is checked for the foreign column alone; the stored row also proves
        // the English one.
        QVERIFY2(w.gridWords().contains(QStringLiteral("bench; seat||Bank; Sitzbank")), qPrintable(w.gridWords().join(", ")));
    }

    // A chosen encoding the file cannot be read in leaves nothing to import.
    void encodingThatCannotReadTheFile()
    {
        Window w;
        w.selectNamed(QStringLiteral("Animals"));
        const QString path = w.env.path(QStringLiteral("utf16.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The length is needed because every second byte is NUL. Ten characters of two bytes each
        // make 20: "cat", tab, "Katze" and the line feed.
        file.write(QByteArray("c\0a\0t\0\t\0K\0a\0t\0z\0e\0\n\0", 20));
        file.close();
        w.env.dialogs.chooseFiles({path});
        w.window->importExport().setDialogWatchers([&](frmImport &dialog) {
            QVERIFY2(dialogControl<QLabel>(dialog, "lblInfo")->text().contains(QLatin1String("UTF-16LE (no BOM)")), qPrintable(dialogControl<QLabel>(dialog, "lblInfo")->text()));
            QVERIFY(dialogControl<QDialogButtonBox>(dialog, "cmdButtons")->button(QDialogButtonBox::Ok)->isEnabled());
            dialogControl<QComboBox>(dialog, "cboEncoding")->setCurrentIndex(dialogControl<QComboBox>(dialog, "cboEncoding")->findText(QStringLiteral("UTF-8")));
            // Read as UTF-8, the file begins with "c" at offset 0 followed by the NUL at offset 1
            // that was its high byte.
            QVERIFY2(dialogControl<QLabel>(dialog, "lblInfo")->text().contains(QLatin1String("Not a text file: a NUL byte at byte offset 1.")),
                     qPrintable(dialogControl<QLabel>(dialog, "lblInfo")->text()));
            QVERIFY(!dialogControl<QDialogButtonBox>(dialog, "cmdButtons")->button(QDialogButtonBox::Ok)->isEnabled());
            // The rows of the first reading must go, or the dialog would show words that can no
            // longer be imported.
            QCOMPARE(dialogControl<QTableWidget>(dialog, "tblPreview")->rowCount(), 0);
            // Rejected and not accepted, because the OK button is disabled at this point.
            QTimer::singleShot(0, &dialog, &QDialog::reject);
        }, {});
        w.window->importExport().mnuCategoryImport_Click();
        QCOMPARE(w.gridWords(), QStringList{"dog|der|Hund"});
    }

    void exportSelectedCategory()
    {
        Window w;
        w.selectNamed(QStringLiteral("Animals"));
        const QString target = w.env.path(QStringLiteral("out.kvtml"));
        // The export watcher is the second argument; the import one stays empty.
        w.window->importExport().setDialogWatchers({}, [&](frmExport &dialog) {
            QVERIFY(dialogControl<QLabel>(dialog, "lblWhat")->text().contains(QLatin1String("\"Animals\" of German")));
            // The format is chosen before the file name is checked, because the suggested name
            // takes the ending of the format.
            dialogControl<QRadioButton>(dialog, "optKvtml")->setChecked(true);
            QVERIFY(dialogControl<QLineEdit>(dialog, "txtFile")->text().endsWith(QLatin1String("German Animals.kvtml")));
            QVERIFY(!dialogControl<QComboBox>(dialog, "cboLanguage")->isVisibleTo(&dialog)); // a category has its language
            // Replaces the suggested name last, after the choice of format that can rewrite it,
            // and sends the file to the test's own folder.
            dialogControl<QLineEdit>(dialog, "txtFile")->setText(target);
            QTimer::singleShot(0, &dialog, &QDialog::accept);
        });
        w.window->importExport().mnuCategoryExport_Click();
        // The message shows the path with the platform's separators, so the expected text is
        // converted the same way. It also checks the singular "1 word".
        QCOMPARE(w.env.dialogs.last().prompt, QStringLiteral("1 word exported to %1.").arg(QDir::toNativeSeparators(target)));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The grid keeps "der" and "Hund" in separate columns; the export joins them with a space
        // into one text.
        QVERIFY(file.readAll().contains("<text>der Hund</text>"));
    }
};

// These tests show real widgets, so this main is not the one without a GUI.
VELKO_TEST_MAIN(tst_ImportWindow)
#include "tst_importwindow.moc"
