#include "Fakes.h"

int FakeDialogs::msgBox(const QString &prompt, int style, const QString &title)
{
    ShownBox box;
    box.prompt = prompt;
    box.title = title.isEmpty() ? programTitle() : title;
    box.buttons = MsgBox::buttonsOf(style);
    box.icon = MsgBox::iconOf(style);
    box.defaultButton = MsgBox::defaultOf(style);
    if (onBox) {
        box.answer = onBox(box);
    } else if (!m_answers.isEmpty()) {
        box.answer = m_answers.takeFirst();
    } else if (box.buttons == MsgBox::OKOnly) {
        box.answer = MsgBox::OK;
    } else {
        boxes.append(box);
        throw UnscriptedDialog{prompt};
    }
    boxes.append(box);
    return box.answer;
}

void FakeDialogs::showOpen(OpenFileRequest &request)
{
    fileDialogs.append(request);
    if (!m_files.isEmpty()) {
        const QString name = m_files.takeFirst();
        if (!name.isNull())
            request.fileName = name;
        return;
    }
    if (++unansweredFileDialogs > maxUnansweredFileDialogs)
        throw UnscriptedDialog{request.dialogTitle};
}

QStringList FakeDialogs::prompts() const
{
    QStringList out;
    for (const ShownBox &b : boxes)
        out << b.prompt;
    return out;
}
