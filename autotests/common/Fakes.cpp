/*
 * Replaces message boxes, file dialogs and speech with versions that need no user and record what
 * the program asked for. Answers come from queues the test fills beforehand, and the recorded
 * calls are read afterwards. A question the script does not cover ends in an exception, so a test
 * stops there instead of waiting.
 */
#include "Fakes.h"

int FakeDialogs::msgBox(const QString &prompt, int style, const QString &title)
{
    return msgBoxWithDetails(prompt, style, title, {});
}

int FakeDialogs::msgBoxWithDetails(const QString &prompt, int style, const QString &title, const Details &details)
{
    ShownBox box;
    box.details = details.html;
    box.spokenDetails = details.spoken;
    box.prompt = prompt;
    box.title = title.isEmpty() ? programTitle() : title;
    box.buttons = MsgBox::buttonsOf(style);
    box.icon = MsgBox::iconOf(style);
    box.defaultButton = MsgBox::defaultOf(style);
    // The callback goes first, then the queue, then the automatic OK. A queued answer is therefore
    // used up even by a box that has only OK.
    if (onBox) {
        box.answer = onBox(box);
    } else if (!m_answers.isEmpty()) {
        box.answer = m_answers.takeFirst();
    } else if (box.buttons == MsgBox::OKOnly) {
        box.answer = MsgBox::OK;
    } else {
        // Recorded before the throw, so the box can still be inspected; its answer stays 0.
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
        // A null name stands for a cancel and leaves the preset file name alone, while an empty
        // but non-null name replaces it.
        if (!name.isNull())
            request.fileName = name;
        return;
    }
    // With the default limit of 5, five unscripted dialogs count as cancels and the sixth throws,
    // which ends a loop that keeps asking.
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

void FakeSpeech::say(const QString &text, const QString &locale)
{
    SpeechCall call;
    call.kind = SpeechCall::Say;
    call.text = text;
    call.locale = locale;
    call.refused = unavailable(locale);
    calls.append(call);
    // As the real one: a refused text still ends what was being said.
    m_speaking = call.refused.isEmpty();
}

void FakeSpeech::stop()
{
    SpeechCall call;
    call.kind = SpeechCall::Stop;
    calls.append(call);
    m_speaking = false;
}

QString FakeSpeech::unavailable(const QString &locale) const
{
    if (!m_all.isEmpty())
        return m_all;
    if (const auto it = m_reasons.constFind(locale); it != m_reasons.constEnd())
        return it.value();
    // Cuts the locale at the first "_" or "-", so "de_AT" falls back to the reason set for "de".
    // With no reason there either, the result is empty, which means available.
    const QString language = locale.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
    return m_reasons.value(language);
}

QStringList FakeSpeech::spoken() const
{
    QStringList out;
    for (const SpeechCall &c : calls)
        if (c.kind == SpeechCall::Say && c.refused.isEmpty())
            out << c.text;
    return out;
}

QStringList FakeSpeech::spokenWithLocales() const
{
    QStringList out;
    for (const SpeechCall &c : calls)
        if (c.kind == SpeechCall::Say && c.refused.isEmpty())
            out << c.text + QLatin1Char('|') + c.locale;
    return out;
}

int FakeSpeech::stops() const
{
    int n = 0;
    for (const SpeechCall &c : calls)
        n += c.kind == SpeechCall::Stop;
    return n;
}
