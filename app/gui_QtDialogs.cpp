#include "app/gui_QtDialogs.h"

#include "ui/MousePointer.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {
struct Choice
{
    QMessageBox::StandardButton button;
    int answer;
};

QVector<Choice> choicesFor(int buttons)
{
    switch (buttons) {
    case MsgBox::OKCancel:
        return {{QMessageBox::Ok, MsgBox::OK}, {QMessageBox::Cancel, MsgBox::Cancel}};
    case MsgBox::AbortRetryIgnore:
        return {{QMessageBox::Abort, MsgBox::Abort}, {QMessageBox::Retry, MsgBox::Retry}, {QMessageBox::Ignore, MsgBox::Ignore}};
    case MsgBox::YesNoCancel:
        return {{QMessageBox::Yes, MsgBox::Yes}, {QMessageBox::No, MsgBox::No}, {QMessageBox::Cancel, MsgBox::Cancel}};
    case MsgBox::YesNo:
        return {{QMessageBox::Yes, MsgBox::Yes}, {QMessageBox::No, MsgBox::No}};
    case MsgBox::RetryCancel:
        return {{QMessageBox::Retry, MsgBox::Retry}, {QMessageBox::Cancel, MsgBox::Cancel}};
    default:
        return {{QMessageBox::Ok, MsgBox::OK}};
    }
}

QMessageBox::Icon iconFor(int icon)
{
    switch (icon) {
    case MsgBox::Critical: return QMessageBox::Critical;
    case MsgBox::Question: return QMessageBox::Question;
    case MsgBox::Exclamation: return QMessageBox::Warning;
    case MsgBox::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}
} // namespace

int QtDialogs::msgBox(const QString &prompt, int style, const QString &title)
{
    return msgBoxWithDetails(prompt, style, title, {});
}

int QtDialogs::msgBoxWithDetails(const QString &prompt, int style, const QString &title, const Details &details)
{
    QMessageBox box(iconFor(MsgBox::iconOf(style)), title.isEmpty() ? programTitle() : title, prompt,
                    QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // Qt names the box by its title (an alert named "velko-VOCABULARY"); the
    // message itself is the box's description too, so that a screen reader
    // has it on the box it announces, not only on a label inside it.  The
    // details are heard in words after it, as they are seen under it.
    box.setAccessibleDescription(details.spoken.isEmpty() ? prompt : prompt + QLatin1Char('\n') + details.spoken);
    if (!details.html.isEmpty()) {
        box.setInformativeText(details.html);
        // Qt would guess the format; the caller has escaped every text.
        if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::RichText);
            label->setAccessibleName(details.spoken);
        }
    }
    const QVector<Choice> choices = choicesFor(MsgBox::buttonsOf(style));
    // Qt lets Esc and the close box press a lone rejecting button (Abort, No):
    // Esc would end the program from the error dialog.  So every button gets
    // the action role, with the standard button's text.
    QVector<QPushButton *> buttons;
    for (const Choice &c : choices) {
        QPushButton *standard = box.addButton(c.button);
        const QString text = standard->text();
        box.removeButton(standard);
        delete standard;
        buttons << box.addButton(text, QMessageBox::ActionRole);
    }
    const int defaultIndex = MsgBox::defaultOf(style) / 256;
    if (defaultIndex < choices.size())
        box.setDefaultButton(buttons[defaultIndex]);
    // A box with one button closes with Esc as with OK; boxes with a real
    // choice only close by a choice.
    if (choices.size() == 1)
        box.setEscapeButton(buttons.front());
    for (qsizetype i = 0; i < choices.size(); ++i)
        if (choices[i].button == QMessageBox::Cancel)
            box.setEscapeButton(buttons[i]);
    {
        const MousePointer::NormalWhileShown pointer;
        box.exec();
    }
    QAbstractButton *clicked = box.clickedButton();
    for (qsizetype i = 0; i < choices.size(); ++i)
        if (clicked == buttons[i])
            return choices[i].answer;
    return choices.back().answer;
}

void QtDialogs::showOpen(OpenFileRequest &request)
{
    QFileDialog dialog(QApplication::activeWindow(), request.dialogTitle);
    // The desktop's own dialog would match the patterns in their letter case
    // only; Qt's matches them in any case once the filter is not told
    // otherwise ("vkVocabulary.mdb" also finds "VKVOCABULARY.MDB").
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filters = qtNameFilters(request.filter);
    dialog.setNameFilters(filters);
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    QString ext = request.defaultExt;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    dialog.setDefaultSuffix(ext);
    const QFileInfo preset(request.fileName);
    if (!request.fileName.isEmpty()) {
        if (preset.dir().exists())
            dialog.setDirectory(preset.absolutePath());
        dialog.selectFile(preset.fileName());
    }
    const MousePointer::NormalWhileShown pointer;
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        request.fileName = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}
