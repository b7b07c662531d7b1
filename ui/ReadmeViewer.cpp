/*
 * Reads the whole file before it touches a window, so a failed read leaves an open one as it was.
 * Then it finds or builds the dialog, fills it and brings it forward.
 */
#include "ui/ReadmeViewer.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool showReadme(QWidget *parent, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString text = QString::fromUtf8(file.readAll());

    const QString name = QStringLiteral("frmReadme");
    // The object name is what makes it one window per parent: a later call finds the dialog by it.
    // The parent must not be null, as the search goes through it.
    auto *window = parent->findChild<QDialog *>(name, Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new QDialog(parent);
        window->setObjectName(name);
        // Closing deletes the dialog, so the next call builds a new one and no stale pointer is
        // kept.
        window->setAttribute(Qt::WA_DeleteOnClose);
        auto *view = new QPlainTextEdit(window);
        view->setObjectName(QStringLiteral("txtReadme"));
        view->setReadOnly(true);
        // Read-only text still takes the keyboard, so it can be read and
        // scrolled without a mouse.
        view->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
        // The Close button has the reject role, so it arrives as rejected().
        QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::reject);
        auto *layout = new QVBoxLayout(window);
        layout->addWidget(view);
        layout->addWidget(buttons);
        window->resize(640, 480);
    }
    // Looked up by name because the dialog may come from an earlier call.
    auto *view = window->findChild<QPlainTextEdit *>(QStringLiteral("txtReadme"));
    view->setAccessibleName(QFileInfo(path).fileName());
    view->setPlainText(text);
    window->setWindowTitle(QFileInfo(path).fileName());
    window->show();
    // show() alone does nothing for a window already visible behind others.
    window->raise();
    window->activateWindow();
    view->setFocus();
    return true;
}
