/*
 * Drives real Qt dialogs through QtDialogs and checks what they show and return. Each test queues
 * a zero-delay timer and then calls a QtDialogs method that blocks until its box closes, so the
 * timer's lambda runs inside the box's own event loop. There it finds the active modal widget,
 * copies what it needs into locals captured by reference, and closes the box. The checks follow
 * once the call has returned. A lambda that left its box open would keep the test waiting, so a
 * path that finds a box has to end by closing it.
 */
#include "app/gui_QtDialogs.h"
#include "ui/MousePointer.h"
#include "common/TestMain.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The real message box behind the program's box codes: which buttons it
// offers, which is the default, that a box with a real choice cannot be
// left without one, and what a screen reader is told of it.
class tst_QtDialogs : public QObject
{
    Q_OBJECT

private slots:
    void msgBox_data();
    void msgBox();
    void detailsUnderTheMessage();
    void openDialogFindsDatabasesInAnyLetterCase_data();
    void openDialogFindsDatabasesInAnyLetterCase();
    void boxesShowTheNormalPointer_data();
    void boxesShowTheNormalPointer();
};

namespace {

// Strips access-key marks, so that a button labelled "&Yes" compares equal to "Yes". Every
// ampersand goes, including one meant literally.
QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Compares labels with the marks stripped. The result is null when no label matches, and also when
// the matching button is not a QPushButton, so callers test it before clicking.
QPushButton *buttonNamed(QMessageBox *box, const QString &name)
{
    for (QAbstractButton *b : box->buttons())
        if (plain(b->text()) == name)
            return qobject_cast<QPushButton *>(b);
    return nullptr;
}

} // namespace

// The actions of a row are carried out in order on one box, and only the last may close it.
// Earlier entries therefore state what must leave the box open.
void tst_QtDialogs::msgBox_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("actions"); // keys "Esc", "Enter", "Close", or a button's text
    QTest::addColumn<QString>("expectedTitle");
    QTest::addColumn<QStringList>("expectedButtons");
    QTest::addColumn<QString>("expectedDefault");
    QTest::addColumn<QMessageBox::Icon>("expectedIcon");
    QTest::addColumn<int>("expectedAnswer");

    // A style is one int made by OR-ing a button set with an icon and, in one row below, a default
    // button. This one is shared by the three error rows.
    const int error = MsgBox::AbortRetryIgnore | MsgBox::Critical;
    const QStringList ari{"Abort", "Retry", "Ignore"};
    QTest::addRow("error dialog: Esc and the close box do nothing")
        << error << "basPrograms: Main" << QStringList{"Esc", "Close", "Retry"} << "basPrograms: Main" << ari
        << "Abort" << QMessageBox::Critical << MsgBox::Retry;
    QTest::addRow("error dialog: Enter takes the first button")
        << error << "frmGlobal: RefreshWords" << QStringList{"Enter"} << "frmGlobal: RefreshWords" << ari << "Abort"
        << QMessageBox::Critical << MsgBox::Abort;
    QTest::addRow("error dialog: Ignore") << error << "frmGlobal: ShowCategories" << QStringList{"Ignore"}
                                          << "frmGlobal: ShowCategories" << ari << "Abort" << QMessageBox::Critical
                                          << MsgBox::Ignore;
    // An empty title must come out as the program's own title. With OK as the sole button, Esc
    // answers OK.
    QTest::addRow("OK only: Esc is OK, program title")
        << (MsgBox::OKOnly | MsgBox::Information) << "" << QStringList{"Esc"} << "velko-VOCABULARY"
        << QStringList{"OK"} << "OK" << QMessageBox::Information << MsgBox::OK;
    // Esc and Close must both leave the box open, and the click on No then ends it. The answer is
    // No although Yes is the default, so it comes from the click.
    QTest::addRow("Yes/No: Esc does nothing")
        << (MsgBox::YesNo | MsgBox::Question) << "" << QStringList{"Esc", "Close", "No"} << "velko-VOCABULARY"
        << QStringList{"Yes", "No"} << "Yes" << QMessageBox::Question << MsgBox::No;
    // The extra flag moves the default from the first button to the second, so Enter answers No
    // here.
    QTest::addRow("Yes/No with the second button as default")
        << (MsgBox::YesNo | MsgBox::Question | MsgBox::DefaultButton2) << "" << QStringList{"Enter"}
        << "velko-VOCABULARY" << QStringList{"Yes", "No"} << "No" << QMessageBox::Question << MsgBox::No;
    // Here a way out exists, so a single Esc closes the box and answers Cancel. The style carries
    // no icon flag, hence NoIcon.
    QTest::addRow("OK/Cancel: Esc is Cancel") << MsgBox::OKCancel << "" << QStringList{"Esc"} << "velko-VOCABULARY"
                                              << QStringList{"OK", "Cancel"} << "OK" << QMessageBox::NoIcon
                                              << MsgBox::Cancel;
}

void tst_QtDialogs::msgBox()
{
    QFETCH(int, style);
    QFETCH(QString, title);
    QFETCH(QStringList, actions);
    QFETCH(QString, expectedTitle);
    QFETCH(QStringList, expectedButtons);
    QFETCH(QString, expectedDefault);
    QFETCH(QMessageBox::Icon, expectedIcon);
    QFETCH(int, expectedAnswer);

    QString shownTitle, shownText, defaultButton;
    QStringList shownButtons;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    QAccessible::Role role = QAccessible::NoRole;
    QString described;
    // Faults are collected here instead of being checked on the spot: a QVERIFY inside the lambda
    // would return from the lambda only, and the test function would go on.
    QStringList problems;

    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            problems << QStringLiteral("no message box is open");
            return;
        }
        shownTitle = box->windowTitle();
        shownText = box->text();
        shownIcon = box->icon();
        // What a screen reader announces as the box opens: an alert with the
        // message on it, not only in a label inside.
        if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(box)) {
            // The role and description are read while the box is open; if there is no accessible
            // interface they keep their starting values and the comparisons below fail.
            role = face->role();
            described = face->text(QAccessible::Description);
        }
        for (QAbstractButton *b : box->buttons())
            shownButtons << plain(b->text());
        if (box->defaultButton())
            defaultButton = plain(box->defaultButton()->text());

        for (qsizetype i = 0; i < actions.size(); ++i) {
            const QString &action = actions[i];
            if (action == QLatin1String("Esc"))
                QTest::keyClick(box, Qt::Key_Escape);
            else if (action == QLatin1String("Enter"))
                QTest::keyClick(box, Qt::Key_Return);
            else if (action == QLatin1String("Close"))
                box->close();
            else if (QPushButton *b = buttonNamed(box, action))
                b->click();
            else
                problems << QStringLiteral("no button %1").arg(action);
            // The box has to be open after each action but the last and closed after the last, so
            // visibility equal to `last` is the wrong outcome both ways. For Esc, Close, Retry it
            // must be visible after the first two and hidden after Retry.
            const bool last = i == actions.size() - 1;
            if (box->isVisible() == last)
                problems << QStringLiteral("after %1 the box is %2").arg(action, last ? "open" : "closed");
            // Once the box is closed, the remaining actions have nothing to act on. This also ends
            // the normal run after the last action.
            if (!box->isVisible())
                return;
        }
        // Never leave the test waiting on an open box.
        box->buttons().constFirst()->click();
    });

    QtDialogs dialogs;
    const int answer = dialogs.msgBox(QStringLiteral("The prompt"), style, title);

    // Checked first, because its text says which action went wrong, which a bare mismatch further
    // down would not.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1String("; "))));
    QCOMPARE(answer, expectedAnswer);
    QCOMPARE(shownTitle, expectedTitle);
    QCOMPARE(shownText, QStringLiteral("The prompt"));
    QCOMPARE(shownIcon, expectedIcon);
    QCOMPARE(role, QAccessible::AlertMessage);
    QCOMPARE(described, QStringLiteral("The prompt"));
    // Both lists are sorted so that the order in which the box returns its buttons does not
    // matter: Abort, Retry, Ignore is compared as Abort, Ignore, Retry.
    std::sort(shownButtons.begin(), shownButtons.end());
    std::sort(expectedButtons.begin(), expectedButtons.end());
    QCOMPARE(shownButtons, expectedButtons);
    QCOMPARE(defaultButton, expectedDefault);
}

// A verdict's differences: rich text under the plain message, heard in
// words after it; the message itself stays plain text, whatever it holds.
void tst_QtDialogs::detailsUnderTheMessage()
{
    // The tags are part of the message: text() has to give back this exact string, neither escaped
    // nor stripped.
    const QString prompt = QStringLiteral("Wrong! <i>der Hund</i> would be correct.");
    const QString html = QStringLiteral("You typed: Hun<span style=\"text-decoration:underline\">t</span>");
    const QString spoken = QStringLiteral("you typed Hunt; letter 4 is d, not t");
    QString shownText, detailsText, described, labelName;
    // The starting values differ from the expected ones, so a box without a details label fails
    // the checks below instead of passing unnoticed.
    Qt::TextFormat detailsFormat = Qt::AutoText;
    bool detailsShown = false;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        shownText = box->text();
        if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(box))
            described = face->text(QAccessible::Description);
        // This is the object name Qt gives the label for a message box's informative text. It is
        // looked up by name because QMessageBox offers no accessor for the label itself.
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
            detailsText = label->text();
            detailsFormat = label->textFormat();
            detailsShown = label->isVisible();
            labelName = label->accessibleName();
        }
        box->buttons().constFirst()->click();
    });
    QtDialogs dialogs;
    QCOMPARE(dialogs.msgBoxWithDetails(prompt, MsgBox::OKOnly, QString(), {html, spoken}), MsgBox::OK);
    QCOMPARE(shownText, prompt);
    QCOMPARE(detailsText, html);
    QCOMPARE(detailsFormat, Qt::RichText);
    QVERIFY(detailsShown);
    // The words replace the markup for a screen reader on the label, and on the box they follow
    // the prompt after a line break.
    QCOMPARE(labelName, spoken);
    QCOMPARE(described, prompt + QLatin1Char('\n') + spoken);
}

// The file system tells letter case apart, but the dialog must still find the
// databases whatever their case, while its filter line reads as written.
void tst_QtDialogs::openDialogFindsDatabasesInAnyLetterCase_data()
{
    QTest::addColumn<int>("filterIndex");
    // The names stand in the order of QStringList::sort, which compares case-sensitively and puts
    // capitals first: "VKVOCABULARY.Mdb" comes before "avkVocabulary.mdb", and "x.MDB" before
    // "x.mdb". A new row must keep that order.
    QTest::addColumn<QStringList>("listed");

    // The pattern has to match the whole name, so avkVocabulary.mdb is absent here and appears
    // only under the second filter.
    QTest::addRow("Vocabulary") << 1 << QStringList{"VKVOCABULARY.Mdb", "vkVocabulary.MDB", "vkVocabulary.mdb"};
    QTest::addRow("Access Database") << 2
                                     << QStringList{"VKVOCABULARY.Mdb", "avkVocabulary.mdb", "vkVocabulary.MDB",
                                                    "vkVocabulary.mdb", "x.MDB", "x.mdb"};
}

void tst_QtDialogs::openDialogFindsDatabasesInAnyLetterCase()
{
    QFETCH(int, filterIndex);
    QFETCH(QStringList, listed);
    QTemporaryDir folder;
    // Empty files are enough, as only names are matched. Names that differ in case alone must be
    // separate files, so the test needs a temporary folder on a case-sensitive file system.
    for (const char *name : {"vkVocabulary.mdb", "vkVocabulary.MDB", "VKVOCABULARY.Mdb", "x.mdb", "x.MDB",
                             "x.mdb.bak", "vkVocabulary.tem", "avkVocabulary.mdb"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    QStringList filterLine, shown;
    QString problem;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            problem = QStringLiteral("no file dialog is open");
            return;
        }
        // The object names here and below are those of the widgets inside Qt's own file dialog; a
        // dialog drawn by the desktop would not offer them.
        if (auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < types->count(); ++i)
                filterLine << types->itemText(i);
        auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
        auto *model = dialog->findChild<QFileSystemModel *>();
        if (!list || !model) {
            problem = QStringLiteral("the dialog has no file list");
            // The dialog is closed before leaving, or showOpen would not return.
            dialog->reject();
            return;
        }
        const auto names = [&] {
            QStringList found;
            for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
                const QModelIndex index = model->index(row, 0, list->rootIndex());
                // QFileSystemModel can show files that fail the name filter as disabled rows
                // instead of removing them, so a row counts only if it is both visible and
                // enabled.
                if (!list->isRowHidden(row) && (model->flags(index) & Qt::ItemIsEnabled))
                    found << index.data().toString();
            }
            found.sort();
            return found;
        };
        // The folder is read in the background.
        (void)QTest::qWaitFor([&] { return names() == listed; }, 5000);
        shown = names();
        dialog->reject();
    });

    QtDialogs dialogs;
    OpenFileRequest request;
    request.dialogTitle = QStringLiteral("Open Vocabulary Database");
    // The file does not exist. Its path points the dialog at the test's folder, and its name must
    // still be in the request after the cancel.
    request.fileName = folder.filePath(QStringLiteral("none.mdb"));
    request.filter = QStringLiteral("Vocabulary (vkVocabulary.MDB)|vkVocabulary.MDB|Access Database (*.MDB)|*.MDB");
    request.filterIndex = filterIndex;
    dialogs.showOpen(request);

    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The request writes the extension as MDB, while the filter line is expected to show it as
    // mdb.
    QCOMPARE(filterLine,
             (QStringList{QStringLiteral("Vocabulary (vkVocabulary.mdb)"), QStringLiteral("Access Database (*.mdb)")}));
    QCOMPARE(shown, listed);
    QCOMPARE(request.fileName, folder.filePath(QStringLiteral("none.mdb"))); // cancelled
}

// Work in progress shows the hourglass; a box it opens shows the normal
// pointer, and the hourglass comes back when the box closes.
void tst_QtDialogs::boxesShowTheNormalPointer_data()
{
    QTest::addColumn<bool>("fileDialog");
    QTest::addRow("message box") << false;
    QTest::addRow("file dialog") << true;
}

void tst_QtDialogs::boxesShowTheNormalPointer()
{
    QFETCH(bool, fileDialog);
    bool seen = false;
    // Null is the wanted result here, so `seen` is needed to tell "no override cursor" from "no
    // box was found". The pointer is only tested for null and never followed, as its cursor may be
    // gone once the box has closed.
    const QCursor *whileShown = nullptr;
    QTimer::singleShot(0, this, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        seen = true;
        whileShown = QGuiApplication::overrideCursor();
        if (auto *message = qobject_cast<QMessageBox *>(box))
            message->buttons().constFirst()->click();
        else
            static_cast<QDialog *>(box)->reject();
    });

    MousePointer::setHourglass();
    // The override cursor belongs to the whole application. The guard takes it back even when a
    // check below returns early, so that it does not leak into the next row.
    const auto restore = qScopeGuard([] { MousePointer::setDefault(); });
    QtDialogs dialogs;
    if (fileDialog) {
        OpenFileRequest request;
        request.filter = QStringLiteral("Access Database (*.MDB)|*.MDB");
        dialogs.showOpen(request);
    } else {
        dialogs.msgBox(QStringLiteral("Database is locked"), MsgBox::AbortRetryIgnore | MsgBox::Critical);
    }

    QVERIFY(seen);
    QVERIFY2(!whileShown, "the hourglass stayed over the box");
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

VELKO_TEST_MAIN(tst_QtDialogs)
#include "tst_qtdialogs.moc"
