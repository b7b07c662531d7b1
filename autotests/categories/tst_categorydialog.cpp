/*
 * Runs the New and Properties commands of the category tree and checks both what the modal dialog
 * shows and what it writes to the database. The command blocks while the dialog is open, so a test
 * first arms a script with whenDialogShows() and then calls the command. The script runs inside
 * the dialog's event loop, and the checks on the database and the tree follow once the command has
 * returned. The dialog object is kept between showings, which is why some tests open it more than
 * once.
 */
#include "CategoryWindow.h"
#include "categories/CategoryTree.h"
#include "common/TestMain.h"

#include <QTest>

// The tests check that the dialog was shown before they rely on the other recorded values. If it
// never came up, the script did not run and those values are still the defaults.
class tst_CategoryDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<CategoryWindow> f;

    // English (1): "Lesson 1" (1) with two words, "Lesson 2" (2);
    // Französisch (2): "Verben" (3).
    void someCategories()
    {
        // Insertion order gives languages 1 and 2 and categories 1 to 3, so the next language gets
        // ID 3 and the next category ID 4. Several expected rows below rely on this.
        Database &db = f->db();
        const qint32 english = addLanguage(db, QStringLiteral("English"));
        const qint32 french = addLanguage(db, QStringLiteral("Französisch"));
        const qint32 lesson1 = addCategory(db, QStringLiteral("Lesson 1"), english);
        addCategory(db, QStringLiteral("Lesson 2"), english);
        addCategory(db, QStringLiteral("Verben"), french);
        addWord(db, lesson1, QStringLiteral("house"), QVariant(), QStringLiteral("house"));
        addWord(db, lesson1, QStringLiteral("tree"), QVariant(), QStringLiteral("tree"));
        f->w().categories().ShowCategories();
    }

private slots:
    void init() { f = std::make_unique<CategoryWindow>(); }
    void cleanup() { f.reset(); }

    // Covers the three kinds of node: Root presets no language, a language node presets itself,
    // and a category node presets the language it belongs to.
    void newPresetsTheLanguageByNode_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("language");
        QTest::addRow("root") << "Root" << "";
        QTest::addRow("language") << "S 2" << "Französisch";
        QTest::addRow("category: its language") << "T 3" << "Französisch";
    }
    void newPresetsTheLanguageByNode()
    {
        QFETCH(QString, key);
        QFETCH(QString, language);
        someCategories();
        f->select(key);
        // The empty script leaves the dialog open, so the helper cancels it after noting what it
        // showed.
        auto seen = whenDialogShows(f->w(), [](frmCategory &) {});
        f->w().categories().mnuCategoryNew_Click();
        QVERIFY(seen->shown);
        QCOMPARE(seen->title, QStringLiteral("New Category"));
        QCOMPARE(seen->language, language);
        QCOMPARE(seen->category, QString());
        // "0" stands for a category that is not stored yet. Properties on a stored category shows
        // its ID here instead, such as "1" for "Lesson 1".
        QCOMPARE(seen->tag, QStringLiteral("0"));
        QVERIFY(!seen->okEnabled);
        QCOMPARE(seen->languages, (QStringList{"English", "Französisch"}));
    }

    void okIsEnabledOnlyWithACategoryName()
    {
        // Collects three values in order: OK is enabled after "A", disabled after Backspace has
        // emptied the box, and the dialog is still visible after the click on the disabled button.
        // That gives true, false, true.
        QList<bool> enabled;
        auto seen = whenDialogShows(f->w(), [&enabled](frmCategory &dialog) {
            QLineEdit *name = txtCategory(dialog);
            // The key is sent directly to the box, so unlike typeKeys() it does not depend on
            // which control has the focus.
            QTest::keyClick(name, Qt::Key_A);
            enabled << cmdOK(dialog)->isEnabled();
            QTest::keyClick(name, Qt::Key_Backspace);
            enabled << cmdOK(dialog)->isEnabled();
            cmdOK(dialog)->click(); // disabled: nothing happens
            enabled << dialog.isVisible();
        });
        f->w().categories().mnuCategoryNew_Click();
        QVERIFY(seen->shown);
        QCOMPARE(enabled, (QList<bool>{true, false, true}));
        // The dialog was still open when the script ended and was cancelled by the helper, so no
        // category may have been written.
        QVERIFY(f->categories().isEmpty());
    }

    // A typed name that matches a stored language uses its ID, and any other name adds a row. With
    // two languages stored, "Spanish" therefore becomes 3.
    void newFindsOrCreatesTheLanguage_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QString>("languageOfNew");
        QTest::addRow("a new name creates the language")
            << "Spanish" << QStringList{"1|English", "2|Französisch", "3|Spanish"} << "3";
        // The match also keeps the stored spelling: the row stays "1|English" although "eNGLISH"
        // was typed.
        QTest::addRow("letter case is ignored")
            << "eNGLISH" << QStringList{"1|English", "2|Französisch"} << "1";
        // "Ö" has to match "ö". A comparison that folds only A to Z would miss the match and add a
        // language 3.
        QTest::addRow("letter case is ignored beyond ASCII")
            << "FRANZÖSISCH" << QStringList{"1|English", "2|Französisch"} << "2";
        // Both kinds of quote occur here and in the category name used for every row of this test,
        // so text pasted unescaped into an SQL statement would fail or be stored changed.
        QTest::addRow("quotes are stored unchanged")
            << "O'Brien \"Gaelic\"" << QStringList{"1|English", "2|Französisch", "3|O'Brien \"Gaelic\""} << "3";
    }
    void newFindsOrCreatesTheLanguage()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, languages);
        QFETCH(QString, languageOfNew);
        someCategories();
        f->select("Root");
        auto seen = whenDialogShows(f->w(), enterAndOk(typed, QStringLiteral("It's \"new\"")));
        f->w().categories().mnuCategoryNew_Click();
        QVERIFY(seen->shown);
        // Return has closed the dialog, but its object still exists and can be asked whether it is
        // visible.
        QVERIFY(!f->w().categories().categoryDialog()->isVisible());
        QCOMPARE(f->languages(), languages);
        // Categories 1 to 3 exist already, so the new one is last with ID 4. For "Spanish" the row
        // is "4|It's \"new\"|3".
        QCOMPARE(f->categories().last(), "4|It's \"new\"|" + languageOfNew);
        // The tree shows the new category under its language.
        QCOMPARE(f->node("T 4")->parent(), f->node("S " + languageOfNew));
        // The new category is added to the tree without being selected.
        QCOMPARE(f->selectedKey(), QStringLiteral("Root"));
        QVERIFY(f->env.dialogs.boxes.isEmpty());
    }

    void propertiesChangesTheCategory_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QStringList>("categories");
        // The row is updated in place: ID 1 stays and only the name changes, so words that refer
        // to category 1 need no change.
        QTest::addRow("new name, same language: ID and words kept")
            << "English" << "Lesson One" << QStringList{"1|English", "2|Französisch"}
            << QStringList{"1|Lesson One|1", "2|Lesson 2|1", "3|Verben|2"};
        // The lower-case "französisch" finds language 2, so category 1 changes from language 1 to
        // 2. English stays because "Lesson 2" still belongs to it.
        QTest::addRow("to another language: words go along")
            << "französisch" << "Lesson 1" << QStringList{"1|English", "2|Französisch"}
            << QStringList{"1|Lesson 1|2", "2|Lesson 2|1", "3|Verben|2"};
    }
    void propertiesChangesTheCategory()
    {
        QFETCH(QString, language);
        QFETCH(QString, name);
        QFETCH(QStringList, languages);
        QFETCH(QStringList, categories);
        someCategories();
        f->select("T 1");
        auto seen = whenDialogShows(f->w(), enterAndOk(language, name));
        f->w().categories().mnuCategoryProperties_Click();
        QVERIFY(seen->shown);
        QCOMPARE(seen->title, QStringLiteral("Properties"));
        // Noted before the script typed anything, so these are the stored values that Properties
        // presets. OK is enabled at once because the name is not empty.
        QCOMPARE(seen->language, QStringLiteral("English"));
        QCOMPARE(seen->category, QStringLiteral("Lesson 1"));
        QCOMPARE(seen->tag, QStringLiteral("1"));
        QVERIFY(seen->okEnabled);
        QCOMPARE(f->languages(), languages);
        QCOMPARE(f->categories(), categories);
        // Words point to their category by ID, so neither a new name nor a move to another
        // language changes their rows.
        QCOMPARE(f->words(), (QStringList{"1|1|house", "2|1|tree"}));
    }

    // "Verben" is the only category of language 2. Moving it to English leaves that language
    // empty, and both its row and its node "S 2" are expected to go, while the category keeps ID
    // 3.
    void movingTheLastCategoryRemovesItsLanguage()
    {
        someCategories();
        f->select("T 3");
        auto seen = whenDialogShows(f->w(), enterAndOk(QStringLiteral("English"), QStringLiteral("Verben")));
        f->w().categories().mnuCategoryProperties_Click();
        QVERIFY(seen->shown);
        QCOMPARE(f->languages(), QStringList{"1|English"});
        QCOMPARE(f->categories().last(), QStringLiteral("3|Verben|1"));
        QVERIFY(!f->node("S 2"));
        QCOMPARE(f->node("T 3")->parent(), f->node("S 1"));
    }

    void cancelWritesNothingButRebuilds()
    {
        someCategories();
        f->select("T 1");
        // Shown by hand so that the check at the end can tell that the command hid it.
        f->pnlWords()->show();
        const QStringList categories = f->categories();
        auto seen = whenDialogShows(f->w(), [](frmCategory &dialog) {
            // typeKeys() and pressKey() go to the widget that has the focus, so the dialog has to
            // be active first. A failed QVERIFY leaves only this script; the helper then cancels
            // the dialog and the test goes on.
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            typeKeys(QStringLiteral("Klingon"));
            pressKey(Qt::Key_Tab);
            typeKeys(QStringLiteral("Changed"));
            pressKey(Qt::Key_Escape);
        });
        f->w().categories().mnuCategoryProperties_Click();
        QVERIFY(seen->shown);
        QVERIFY(!f->w().categories().categoryDialog()->isVisible());
        QCOMPARE(f->categories(), categories);
        QCOMPARE(f->languages(), (QStringList{"1|English", "2|Französisch"}));
        // The rebuild shows in the window's state: the selection has moved from "T 1" to Root and
        // the words panel is hidden, although the tables are unchanged.
        QCOMPARE(f->selectedKey(), QStringLiteral("Root"));
        QVERIFY(f->pnlWords()->isHidden());
    }

    void languageListIsFilledOncePerRun()
    {
        someCategories();
        auto first = whenDialogShows(f->w(), enterAndOk(QStringLiteral("Spanish"), QStringLiteral("Uno")));
        f->w().categories().mnuCategoryNew_Click();
        // Spanish is in the table by now but not in the box's list. Typing it again still has to
        // find language 3, so the search can't depend on that list.
        auto second = whenDialogShows(f->w(), enterAndOk(QStringLiteral("Spanish"), QStringLiteral("Dos")));
        f->w().categories().mnuCategoryNew_Click();
        QVERIFY(first->shown && second->shown);
        // The list is still the one from the first showing, without the Spanish added in between.
        QCOMPARE(second->languages, (QStringList{"English", "Französisch"}));
        QCOMPARE(f->languages(), (QStringList{"1|English", "2|Französisch", "3|Spanish"}));
        QCOMPARE(f->categories().mid(3), (QStringList{"4|Uno|3", "5|Dos|3"}));
    }

    // The dialog is kept between showings, its focus with it: yet every
    // showing starts in the Language box with the preset selected, so what a
    // keyboard user types first is always the language.
    void everyShowingStartsInTheLanguageBox()
    {
        someCategories();
        QStringList starts;
        // Notes where the focus is and which text is selected. A selected preset is replaced by
        // the first key typed, whereas an unselected one would be mixed with the new text.
        const auto noteStart = [&starts](frmCategory &dialog) {
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            QWidget *focus = QApplication::focusWidget();
            // The focus can be reported for the combo box or for the line edit inside it, and both
            // count as the Language box.
            const bool inLanguage = focus && (focus == cboLanguage(dialog) || focus == cboLanguage(dialog)->lineEdit());
            starts << (inLanguage ? QStringLiteral("language box, \"") + cboLanguage(dialog)->lineEdit()->selectedText() +
                                        QLatin1Char('"')
                                  : QStringLiteral("elsewhere"));
        };
        // Builds a script that notes the start and then runs the given one. The inner lambda
        // copies both functions because it runs after noteAnd() has returned; the copy of
        // noteStart still writes to the test's own list.
        const auto noteAnd = [&noteStart](std::function<void(frmCategory &)> then) {
            return [noteStart, then](frmCategory &dialog) {
                noteStart(dialog);
                then(dialog);
            };
        };

        f->select("T 1");
        auto first = whenDialogShows(f->w(), noteAnd(enterAndOk(QStringLiteral("Spanish"), QStringLiteral("Uno"))));
        f->w().categories().mnuCategoryNew_Click();
        f->select("T 3");
        // Tab moves the focus to another control before Escape closes the dialog. A dialog that
        // merely kept its focus would start the next showing there and be noted as "elsewhere".
        auto properties = whenDialogShows(f->w(), noteAnd([](frmCategory &) {
            pressKey(Qt::Key_Tab);
            pressKey(Qt::Key_Escape);
        }));
        f->w().categories().mnuCategoryProperties_Click();
        // Cancelling Properties has left Root selected, so "T 1" is selected again to get English
        // as the preset.
        f->select("T 1");
        auto second = whenDialogShows(f->w(), noteAnd(enterAndOk(QStringLiteral("Italian"), QStringLiteral("Due"))));
        f->w().categories().mnuCategoryNew_Click();

        QVERIFY(first->shown && properties->shown && second->shown);
        QCOMPARE(starts, (QStringList{"language box, \"English\"", "language box, \"Französisch\"",
                                      "language box, \"English\""}));
        QCOMPARE(f->languages(), (QStringList{"1|English", "2|Französisch", "3|Spanish", "4|Italian"}));
        // Skips the three categories from the setup. "Uno" belongs to Spanish (3) and "Due" to
        // Italian (4), which shows that each typed name replaced the preset.
        QCOMPARE(f->categories().mid(3), (QStringList{"4|Uno|3", "5|Due|4"}));
    }

    // Known languages are offered while typing, but never written into the
    // box: what was typed is the language.
    void typedLanguageIsTakenAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("languageOfNew");
        QTest::addColumn<QStringList>("languages");
        // "English" is only the beginning of "English (US)", so it is a language of its own and
        // gets ID 3. Completing it in the box would wrongly select language 1.
        QTest::addRow("the start of a listed name")
            << "English" << "3" << QStringList{"1|English (US)", "2|Französisch", "3|English"};
        QTest::addRow("the start of a listed name in other letter case")
            << "fr" << "3" << QStringList{"1|English (US)", "2|Französisch", "3|fr"};
        // The whole name matches apart from letter case, so language 1 is used and no row is
        // added, while the box keeps the lower-case text.
        QTest::addRow("a listed name in other letter case")
            << "english (us)" << "1" << QStringList{"1|English (US)", "2|Französisch"};
    }
    void typedLanguageIsTakenAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, languageOfNew);
        QFETCH(QStringList, languages);
        Database &db = f->db();
        // The inner call runs first and returns the language's ID for the category. Together the
        // two lines give languages 1 and 2 and categories 1 and 2, so the new category becomes 3.
        addCategory(db, QStringLiteral("Lesson"), addLanguage(db, QStringLiteral("English (US)")));
        addCategory(db, QStringLiteral("Verben"), addLanguage(db, QStringLiteral("Französisch")));
        f->w().categories().ShowCategories();
        f->select("Root");

        QString inBox;
        auto seen = whenDialogShows(f->w(), [&inBox, typed](frmCategory &dialog) {
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            typeKeys(typed);
            // Read before Tab, while the box still holds exactly what the typing left in it. A
            // completion written into the box would show up here as extra text.
            inBox = cboLanguage(dialog)->currentText();
            pressKey(Qt::Key_Tab);
            typeKeys(QStringLiteral("New"));
            pressKey(Qt::Key_Return);
        });
        f->w().categories().mnuCategoryNew_Click();

        QVERIFY(seen->shown);
        QCOMPARE(inBox, typed);
        QVERIFY(!f->w().categories().categoryDialog()->isVisible());
        QCOMPARE(f->languages(), languages);
        QCOMPARE(f->categories().last(), "3|New|" + languageOfNew);
    }

    void dialogFitsItsTexts()
    {
        auto seen = whenDialogShows(f->w(), [](frmCategory &dialog) {
            for (QWidget *control : dialog.findChildren<QWidget *>()) {
                // geometry() is relative to the parent, so only direct children can be compared
                // with the dialog's rectangle. This also skips inner widgets such as the combo
                // box's line edit.
                if (!control->isVisible() || control->parentWidget() != &dialog)
                    continue;
                QVERIFY2(dialog.rect().contains(control->geometry()), qPrintable(control->objectName()));
                // The size hint of a label or button follows from its text and font, so a control
                // smaller than its hint would cut the text off.
                if (qobject_cast<QLabel *>(control) || qobject_cast<QPushButton *>(control))
                    QVERIFY2(control->width() >= control->sizeHint().width() &&
                                 control->height() >= control->sizeHint().height(),
                             qPrintable(control->objectName()));
            }
            QCOMPARE(lblLanguage(dialog)->text(), QStringLiteral("Language:"));
            QCOMPARE(lblLanguage(dialog)->buddy(), cboLanguage(dialog));
            QCOMPARE(lblCategory(dialog)->buddy(), txtCategory(dialog));
            // Equal minimum and maximum sizes mean that the user can't resize the dialog, so the
            // fit checked above holds for the only size it can have.
            QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        });
        f->w().categories().mnuCategoryNew_Click();
        // The size checks ran inside the script while the dialog was visible. Without this line
        // the test would pass even if the dialog had not opened.
        QVERIFY(seen->shown);
    }
};

VELKO_TEST_MAIN(tst_CategoryDialog)
#include "tst_categorydialog.moc"
