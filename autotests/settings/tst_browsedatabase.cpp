// The "..." button of the options tab, in the main window.

#include "SettingsFile.h"
#include "common/MainWindow.h"
#include "settings/DatabaseLocation.h"
#include "common/TestMain.h"
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Clicks the browse button of the options tab once for each way a choice can end: the file dialog
// cancelled, or a file chosen and the question after it answered No or Yes. The scripted dialogs
// are filled before the click; afterwards the text box, the dialogs shown, the ending of the
// program and the settings store are compared.
class TestBrowseDatabase : public QObject
{
    Q_OBJECT

private slots:
    void browseButton_data();
    void browseButton();
};

void TestBrowseDatabase::browseButton_data()
{
    QTest::addColumn<QString>("chosen"); // null: cancelled
    QTest::addColumn<int>("answer");     // 0: no question expected
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("ended");

    const QString shown = QStringLiteral("/home/anna/vkVocabulary.mdb");
    const QString other = QStringLiteral("/home/anna/other.mdb");
    QTest::addRow("cancelled") << QString() << 0 << shown << 0;
    QTest::addRow("another file, stay") << other << int(MsgBox::No) << other << 0;
    QTest::addRow("another file, end now") << other << int(MsgBox::Yes) << other << 1;
}

void TestBrowseDatabase::browseButton()
{
    QFETCH(QString, chosen);
    QFETCH(int, answer);
    QFETCH(QString, box);
    QFETCH(int, ended);
    // The options tab of a window not loaded: no database comes into it.
    MainWindow::Options options;
    options.source = MainWindow::Source::None;
    options.load = false;
    MainWindow f(options);
    f.make();
    TestEnvironment &env = f.env;
    auto *txtDatabasePath = f.control<QLineEdit>("txtDatabasePath");
    auto *cmdBrowse = f.control<QPushButton>("cmdBrowse");
    txtDatabasePath->setText(QStringLiteral("/home/anna/vkVocabulary.mdb"));
    env.dialogs.chooseFiles({chosen});
    // A row without a question queues no answer, and the count of boxes has to be 0 for it.
    if (answer)
        env.dialogs.answer({answer});

    cmdBrowse->click();

    QCOMPARE(txtDatabasePath->text(), box);
    QCOMPARE(env.dialogs.fileDialogs.size(), 1);
    QCOMPARE(env.dialogs.boxes.size(), answer ? 1 : 0);
    QCOMPARE(env.exit.ended, ended);
    // A null string stands for the cancelled dialog, after which no settings file may exist. A
    // chosen path is stored whether the answer was No or Yes.
    if (chosen.isNull())
        QVERIFY(!QFile::exists(env.settingsFile()));
    else
        QCOMPARE(basPrograms::GetDatabase(env.platform, f.registry).toString(), chosen);
}

VELKO_TEST_MAIN(TestBrowseDatabase)
#include "tst_browsedatabase.moc"
