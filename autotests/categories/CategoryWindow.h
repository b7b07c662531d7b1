#pragma once

// The main window on a fresh database, and what the category tests look at.

#include "common/MainWindow.h"
#include "categories/CategoryTree.h"
#include "categories/frmCategory.h"
#include "db/Database.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <memory>

struct CategoryWindow : MainWindow
{
    QListWidget *list() { return testCategories(); }
    QWidget *pnlWords() { return control<QWidget>("pnlWords"); }
    QMenu *menu() { return control<QMenu>("mnuCategory"); }
    QAction *action(const char *name) { return control<QAction>(name); }

    // Every list entry as "text=data" in the list's order.
    QStringList listEntries()
    {
        QStringList entries;
        for (int i = 0; i < list()->count(); ++i)
            entries << list()->item(i)->text() + QLatin1Char('=') + list()->item(i)->data(Qt::UserRole).toString();
        return entries;
    }
    // The grid's rows, and the rows of a query as "column|column".
    using MainWindow::rows;
    QStringList rows(const QString &sql, const QStringList &columns) { return query(sql, columns); }
    QStringList languages()
    {
        return query(QStringLiteral("SELECT ID, Language FROM Languages ORDER BY ID"),
                     {QStringLiteral("ID"), QStringLiteral("Language")});
    }
    QStringList categories()
    {
        return query(QStringLiteral("SELECT ID, Category, Language FROM Categories ORDER BY ID"),
                     {QStringLiteral("ID"), QStringLiteral("Category"), QStringLiteral("Language")});
    }
    QStringList words()
    {
        return query(QStringLiteral("SELECT ID, Category, WordEnglish FROM Words ORDER BY ID"),
                     {QStringLiteral("ID"), QStringLiteral("Category"), QStringLiteral("WordEnglish")});
    }
};

// The dialog's controls.
template <typename T>
T *dialogControl(frmCategory &dialog, const char *name)
{
    T *found = dialog.findChild<T *>(QLatin1String(name));
    Q_ASSERT(found);
    return found;
}
inline QComboBox *cboLanguage(frmCategory &d) { return dialogControl<QComboBox>(d, "cboLanguage"); }
inline QLineEdit *txtCategory(frmCategory &d) { return dialogControl<QLineEdit>(d, "txtCategory"); }
inline QPushButton *cmdOK(frmCategory &d) { return dialogControl<QPushButton>(d, "cmdOK"); }
inline QPushButton *cmdCancel(frmCategory &d) { return dialogControl<QPushButton>(d, "cmdCancel"); }
inline QLabel *lblLanguage(frmCategory &d) { return dialogControl<QLabel>(d, "lblLanguage"); }
inline QLabel *lblCategory(frmCategory &d) { return dialogControl<QLabel>(d, "lblCategory"); }

// What the category dialog showed when it came up.
struct DialogSeen
{
    bool shown = false;
    QString title;
    QString language;
    QString category;
    QString tag;
    bool okEnabled = false;
    QStringList languages;
};

// Arms `script` to run inside the modal category dialog as soon as it is up;
// a script that leaves the dialog open has it cancelled, so a test never
// hangs on it.  Returns what the dialog showed before the script ran.
inline std::shared_ptr<DialogSeen> whenDialogShows(frmGlobal &w, std::function<void(frmCategory &)> script)
{
    auto seen = std::make_shared<DialogSeen>();
    QTimer::singleShot(0, &w, [&w, script, seen] {
        frmCategory *dialog = w.categories().categoryDialog();
        if (!dialog || !dialog->isVisible())
            return;
        seen->shown = true;
        seen->title = dialog->windowTitle();
        seen->language = cboLanguage(*dialog)->currentText();
        seen->category = txtCategory(*dialog)->text();
        seen->tag = dialog->categoryTag();
        seen->okEnabled = cmdOK(*dialog)->isEnabled();
        for (int i = 0; i < cboLanguage(*dialog)->count(); ++i)
            seen->languages << cboLanguage(*dialog)->itemText(i);
        script(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    return seen;
}

// Where the keyboard's keys go: to an open popup (the list of matching
// languages), else to the control that has the focus.
inline QWidget *keyboardTarget()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::focusWidget();
}

// Types `text` key by key, as a user does, into whatever has the keyboard.
inline void typeKeys(const QString &text)
{
    for (const QChar c : text) {
        QWidget *target = keyboardTarget();
        Q_ASSERT(target);
        // A printable key's code is its upper-case letter, in any script.
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
}

inline void pressKey(Qt::Key key)
{
    QWidget *target = keyboardTarget();
    Q_ASSERT(target);
    QTest::keyClick(target, key);
}

// Types the language over whatever the dialog presets, Tab, the category,
// and Enter: what a keyboard user does in the dialog.
inline std::function<void(frmCategory &)> enterAndOk(const QString &language, const QString &category)
{
    return [language, category](frmCategory &dialog) {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        typeKeys(language);
        pressKey(Qt::Key_Tab);
        typeKeys(category);
        pressKey(Qt::Key_Return);
    };
}
