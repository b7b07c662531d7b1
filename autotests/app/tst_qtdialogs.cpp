#include "app/gui_QtDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The real message box behind the program's box codes: which buttons it
// offers, which is the default, and that a box with a real choice cannot be
// left without one.
class tst_QtDialogs : public QObject
{
    Q_OBJECT

private slots:
    void msgBox_data();
    void msgBox();
};

namespace {

QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

QPushButton *buttonNamed(QMessageBox *box, const QString &name)
{
    for (QAbstractButton *b : box->buttons())
        if (plain(b->text()) == name)
            return qobject_cast<QPushButton *>(b);
    return nullptr;
}

} // namespace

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
    QTest::addRow("OK only: Esc is OK, program title")
        << (MsgBox::OKOnly | MsgBox::Information) << "" << QStringList{"Esc"} << "velko-VOCABULARY"
        << QStringList{"OK"} << "OK" << QMessageBox::Information << MsgBox::OK;
    QTest::addRow("Yes/No: Esc does nothing")
        << (MsgBox::YesNo | MsgBox::Question) << "" << QStringList{"Esc", "Close", "No"} << "velko-VOCABULARY"
        << QStringList{"Yes", "No"} << "Yes" << QMessageBox::Question << MsgBox::No;
    QTest::addRow("Yes/No with the second button as default")
        << (MsgBox::YesNo | MsgBox::Question | MsgBox::DefaultButton2) << "" << QStringList{"Enter"}
        << "velko-VOCABULARY" << QStringList{"Yes", "No"} << "No" << QMessageBox::Question << MsgBox::No;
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
            const bool last = i == actions.size() - 1;
            if (box->isVisible() == last)
                problems << QStringLiteral("after %1 the box is %2").arg(action, last ? "open" : "closed");
            if (!box->isVisible())
                return;
        }
        // Never leave the test waiting on an open box.
        box->buttons().constFirst()->click();
    });

    QtDialogs dialogs;
    const int answer = dialogs.msgBox(QStringLiteral("The prompt"), style, title);

    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1String("; "))));
    QCOMPARE(answer, expectedAnswer);
    QCOMPARE(shownTitle, expectedTitle);
    QCOMPARE(shownText, QStringLiteral("The prompt"));
    QCOMPARE(shownIcon, expectedIcon);
    std::sort(shownButtons.begin(), shownButtons.end());
    std::sort(expectedButtons.begin(), expectedButtons.end());
    QCOMPARE(shownButtons, expectedButtons);
    QCOMPARE(defaultButton, expectedDefault);
}

QTEST_MAIN(tst_QtDialogs)
#include "tst_qtdialogs.moc"
