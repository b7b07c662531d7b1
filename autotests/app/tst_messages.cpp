/*
 * Checks the numbered message texts and the way values are put into them. ReplaceParameter fills
 * one numbered placeholder in a given text; ResStrings takes a text by number and fills its
 * placeholders from a list of parameters. If ResStrings cannot do so, it shows one box through the
 * dialogs object it was given and returns "(Error)". FakeDialogs records the boxes instead of
 * showing them, so the tests can require silence on success and exactly one box on failure.
 */
#include "common/Fakes.h"
#include "app/Messages.h"
#include "common/TestMain.h"

#include <QPoint>
#include <QTest>

using basPrograms::ReplaceParameter;
using basPrograms::ResStrings;

class tst_Messages : public QObject
{
    Q_OBJECT

private slots:
    void replaceParameter_data();
    void replaceParameter();
    void resStrings_data();
    void resStrings();
    void exactWording_data();
    void exactWording();
    void distributionNoticeAndHelpText();
    void failureInformsAndGivesError_data();
    void failureInformsAndGivesError();
};

void tst_Messages::replaceParameter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::addRow("placeholder at the start") << "%1 would be correct." << 1 << "X" << "X would be correct.";
    QTest::addRow("placeholder at the very end") << "Wrong! %1" << 1 << "X" << "Wrong! X";
    QTest::addRow("placeholder alone") << "%1" << 1 << "Lesson 1" << "Lesson 1";
    QTest::addRow("placeholder and one character") << "%1?" << 1 << "X" << "X?";
    // A call replaces one occurrence and leaves the rest: "%1 and %1" becomes "X and %1".
    QTest::addRow("only the first occurrence") << "%1 and %1" << 1 << "X" << "X and %1";
    QTest::addRow("no placeholder") << "Correct!" << 1 << "X" << "Correct!";
    QTest::addRow("another number's placeholder stays") << "a %2 b" << 1 << "X" << "a %2 b";
    QTest::addRow("second placeholder") << "%1 of %2" << 2 << "5" << "%1 of 5";
    // Only the placeholder goes; the blanks on both sides of it stay, so two remain next to each
    // other.
    QTest::addRow("empty value") << "Hint (Show %1 Letters)" << 1 << "" << "Hint (Show  Letters)";
    // The marker is "%" and the whole number, so 10 takes away all of "%10" and leaves no stray
    // "0".
    QTest::addRow("two-digit placeholder") << "[%10]" << 10 << "X" << "[X]";
    QTest::addRow("empty text") << "" << 1 << "X" << "";
    // The "%" after 100 is followed by a blank and not by the number, so the search passes it and
    // finds the "%1" behind it.
    QTest::addRow("percent sign without digit") << "100% %1" << 1 << "X" << "100% X";
}

void tst_Messages::replaceParameter()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(QString, value);
    QFETCH(QString, expected);

    // The function takes a 16-bit number while the data column is an int, so the value is narrowed
    // here; the rows stay far inside that range.
    QCOMPARE(ReplaceParameter(text, value, qint16(number)), expected);
}

void tst_Messages::resStrings_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QVariantList>("parameters");
    QTest::addColumn<QString>("expected");

    // Text 28 is nothing but "%1", so its result shows the parameter itself. The rows on odd
    // values use it for that reason.
    QTest::addRow("text 28 is the parameter itself") << 28 << QVariantList{"disk full"} << "disk full";
    QTest::addRow("placeholder at the end of a sentence")
        << 17 << QVariantList{"Lesson 1"} << "Are you sure you want to delete Lesson 1?";
    QTest::addRow("placeholder inside")
        << 24 << QVariantList{"der Hund"} << "Wrong! der Hund would be correct.";
    // Parameters need not be strings: the integer 3 is turned into "3" before it is inserted.
    QTest::addRow("number becomes decimal text") << 18 << QVariantList{3} << "Hint (Show 3 Letters)";
    QTest::addRow("empty value leaves two blanks") << 18 << QVariantList{""} << "Hint (Show  Letters)";
    // A null QString counts as text without characters and is accepted, unlike the Null variants
    // in the failure rows further down.
    QTest::addRow("null text is an empty value") << 18 << QVariantList{QString()} << "Hint (Show  Letters)";
    QTest::addRow("no placeholder, with parameters") << 21 << QVariantList{"a", 2} << "Correct!";
    // A placeholder with no parameter for it is left standing and is not an error. `exactWording`
    // relies on this to read the raw texts.
    QTest::addRow("no parameters leaves the placeholder")
        << 22 << QVariantList{} << "Wrong Upper/Lower case! %1 would be correct.";
    QTest::addRow("surplus parameters have no effect") << 28 << QVariantList{"A", "B", "C"} << "A";
    // Parameters are applied one after the other to the text so far: "%1" becomes "no such table:
    // %2", then parameter 2 turns that into "no such table: Words". The doubled "%" is for
    // `addRow`, which formats its argument like printf.
    QTest::addRow("value holding %%2 takes parameter 2") << 28 << QVariantList{"no such table: %2", "Words"}
                                                        << "no such table: Words";
    // Parameter 1 has had its turn once "100%1" is inserted, so the "%1" it brings along is not
    // filled again.
    QTest::addRow("value holding %%1 stays") << 28 << QVariantList{"100%1"} << "100%1";
    // Module and procedure are passed along as parameters 2 and 3, but text 28 has no place for
    // them, so they do not appear.
    QTest::addRow("error dialog prompt shows only the message")
        << 28 << QVariantList{"database is locked", "frmGlobal", "RefreshWords"} << "database is locked";
    QTest::addRow("value with line feeds")
        << 31 << QVariantList{"\nDog\nCat"} << "The following identical entries have been found in your words list: \nDog\nCat";
}

void tst_Messages::resStrings()
{
    QFETCH(int, number);
    QFETCH(QVariantList, parameters);
    QFETCH(QString, expected);

    FakeDialogs dialogs;
    QCOMPARE(ResStrings(dialogs, number, parameters), expected);
    // A text that was found and filled must not bring up a box; if one appears, its prompt is
    // printed.
    QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(dialogs.prompts().join(QLatin1Char('|'))));
}

// Compared character for character, so spelling, blanks and line feeds all count. Numbers 1, 9 and
// 30 are absent from these rows: the first two have their own test below, and 30 is among the
// failures.
void tst_Messages::exactWording_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");

    QTest::addRow("2") << 2 << "Starting velko-VOCABULARY...";
    QTest::addRow("3") << 3 << "velko-VOCABULARY has been started successfully!";
    QTest::addRow("4") << 4 << "Loading Database...";
    QTest::addRow("5") << 5 << "Initialize Database...";
    QTest::addRow("6") << 6 << "Loading Categories...";
    QTest::addRow("7") << 7 << "Preparing Categories...";
    QTest::addRow("8") << 8 << "Vocabulary";
    QTest::addRow("10") << 10 << "Open Vocabulary Database";
    QTest::addRow("11") << 11 << "The word you are looking for (without article) starts with: ";
    QTest::addRow("12") << 12 << "The word you are looking for is: ";
    QTest::addRow("13") << 13 << "Start";
    QTest::addRow("14") << 14 << "Stop";
    QTest::addRow("15") << 15 << "Properties";
    QTest::addRow("16") << 16 << "New Category";
    QTest::addRow("17") << 17 << "Are you sure you want to delete %1?";
    QTest::addRow("18") << 18 << "Hint (Show %1 Letters)";
    QTest::addRow("19") << 19 << "Solution";
    QTest::addRow("20") << 20
                        << "If you want to change the Options, you first have to stop the Test. Do you want to stop "
                           "the Test now?";
    QTest::addRow("21") << 21 << "Correct!";
    QTest::addRow("22") << 22 << "Wrong Upper/Lower case! %1 would be correct.";
    QTest::addRow("23") << 23 << "Wrong or missing Article! %1 would be corrrect.";
    QTest::addRow("24") << 24 << "Wrong! %1 would be correct.";
    QTest::addRow("25") << 25 << "To delete a Language, delete all the Categories of the Language!";
    QTest::addRow("26") << 26
                        << "You must restart velko-VOCABULARY before the new settings will take effect.\n\nDo you "
                           "want to exit velko-VOCABULARY now?";
    QTest::addRow("27") << 27 << "Please select a Category or create a new one.";
    QTest::addRow("28") << 28 << "%1";
    QTest::addRow("29") << 29
                        << "velko-VOCABULARY could not save information in the Registry. The standard database will "
                           "be used.";
    QTest::addRow("31") << 31 << "The following identical entries have been found in your words list: %1";
    QTest::addRow("32") << 32 << "Please select at least one Category you want to test.";
    QTest::addRow("33") << 33
                        << "There Categories you have selected are empty. Please enter words or select other "
                           "Categories.";
}

// Without parameters the placeholders come back as they are, so the table's
// raw wording is what ResStrings gives.
void tst_Messages::exactWording()
{
    QFETCH(int, number);
    QFETCH(QString, expected);

    FakeDialogs dialogs;
    // Called without the parameter list, which therefore has to remain optional.
    QCOMPARE(ResStrings(dialogs, number), expected);
    QVERIFY(dialogs.boxes.isEmpty());
}

// Text 1's wording and the contact address that ends text 9 are ours to
// choose; what is fixed is the rest.
void tst_Messages::distributionNoticeAndHelpText()
{
    FakeDialogs dialogs;

    const QString notice = ResStrings(dialogs, 1);
    QVERIFY(!notice.trimmed().isEmpty());
    // No percent sign may appear, so the notice holds no placeholder that would reach the user
    // unfilled.
    QVERIFY(!notice.contains(QLatin1Char('%')));

    const QString help = ResStrings(dialogs, 9);
    const QString fixed = QStringLiteral("Help is not available during the Beta-Test Period.\n\n"
                                         "If you really need help, contact the developer immedeately: ");
    QVERIFY2(help.startsWith(fixed), qPrintable(help));
    // What follows the fixed part is taken as the address. This is only meaningful once
    // `startsWith` has held, which is why that check comes first.
    const QString address = help.mid(fixed.size());
    QVERIFY2(!address.trimmed().isEmpty(), "text 9 ends without a contact address");
    // Rejects an address containing "@VELKO" in exactly this upper case; the comparison is
    // case-sensitive.
    QVERIFY2(!address.contains(QLatin1Char('@') + QLatin1String("VELKO")), qPrintable(address));
    QVERIFY(!help.contains(QLatin1Char('\r')));
    // The fixed part already contains both line feeds, so the address has to stay on the same line
    // and may not add one.
    QCOMPARE(help.count(QLatin1Char('\n')), 2);

    QVERIFY(dialogs.boxes.isEmpty());
}

void tst_Messages::failureInformsAndGivesError_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QVariantList>("parameters");

    // Number 30 lies between texts that exist, so a check of the range alone would not catch it.
    QTest::addRow("text 30 has no text") << 30 << QVariantList{};
    QTest::addRow("number beyond the table") << 99 << QVariantList{};
    QTest::addRow("number zero") << 0 << QVariantList{};
    // Numbers are ints here so that values outside 16 bits reach ResStrings unchanged and have to
    // be refused there.
    QTest::addRow("number too big for 16 bits") << 70000 << QVariantList{};
    QTest::addRow("number too small for 16 bits") << -70000 << QVariantList{};
    // 70000 would wrap to 4464 and 65538 to 2 if cut to 16 bits: not a text.
    QTest::addRow("number that would wrap onto text 2") << 65538 << QVariantList{};
    QTest::addRow("Null parameter") << 17 << QVariantList{QVariant()};
    // This variant has the type QString but holds no value. It must fail like an untyped Null,
    // although a null QString passed as a value is fine.
    QTest::addRow("database Null parameter") << 17 << QVariantList{QVariant(QMetaType::fromType<QString>())};
    // A good first parameter does not save the call: the result is "(Error)", not the partly
    // filled "fine".
    QTest::addRow("Null after a good parameter") << 28 << QVariantList{"fine", QVariant()};
    // Text 21 would never use the parameter, yet the Null is still an error. Parameters are
    // therefore examined even where there is no placeholder, while usable surplus ones are
    // accepted.
    QTest::addRow("Null for a text without placeholder") << 21 << QVariantList{QVariant()};
    // A QPoint has no conversion to text, so it cannot be inserted.
    QTest::addRow("parameter that is not text") << 17 << QVariantList{QVariant(QPoint(1, 2))};
}

void tst_Messages::failureInformsAndGivesError()
{
    QFETCH(int, number);
    QFETCH(QVariantList, parameters);

    FakeDialogs dialogs;
    // The failure comes back as a fixed text and not as an exception, so a caller building a
    // message always has a string to show.
    QCOMPARE(ResStrings(dialogs, number, parameters), QStringLiteral("(Error)"));

    // The count is checked before `constFirst`, which needs a non-empty list. It also rules out a
    // second box for the same failure.
    QCOMPARE(dialogs.boxes.size(), 1);
    const ShownBox box = dialogs.boxes.constFirst();
    QCOMPARE(box.title, QStringLiteral("basPrograms: ResStrings"));
    QCOMPARE(box.icon, MsgBox::Critical);
    // Only OK is offered, so the user gets no choice of retrying and the call ends with the text
    // above.
    QCOMPARE(box.buttons, MsgBox::OKOnly);
    // The wording depends on the kind of failure and is left open; it only has to contain
    // something other than blanks.
    QVERIFY2(!box.prompt.trimmed().isEmpty(), "the box shows the failure's own message");
}

// Boxes go to FakeDialogs and nothing is drawn, so the tests run without a GUI application.
VELKO_TEST_GUILESS_MAIN(tst_Messages)
#include "tst_messages.moc"
