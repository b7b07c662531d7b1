/*
 * Puts a failure's message before the user and acts on the answer. Handler's loop repeats or skips
 * the statement as retryAfter tells it, while reportUnhandled offers no choice; both end the
 * program through EndProgram.
 */
#include "app/ErrorHandling.h"

#include "app/Dialogs.h"
#include "app/Messages.h"
#include "app/SystemPlatform.h"

namespace basPrograms {

int ReportError(Dialogs &dialogs, const QString &message, const QString &module, const QString &procedure)
{
    const QString prompt = ResStrings(dialogs, 28, {message, module, procedure});
    const QString title = module + QStringLiteral(": ") + procedure;
    return dialogs.msgBox(prompt, MsgBox::AbortRetryIgnore | MsgBox::Critical | MsgBox::DefaultButton1, title);
}

void EndProgram(Platform &platform)
{
    if (platform.exit)
        platform.exit->endNow();
    // Reached only when platform.exit is null, since endNow() never returns; it may throw instead,
    // as ProgramEnded does.
    ProcessExit().endNow();
}

} // namespace basPrograms

bool Handler::retryAfter(const QString &message)
{
    const int answer = basPrograms::ReportError(*m_platform.dialogs, message, m_module, m_procedure);
    if (answer == MsgBox::Abort)
        basPrograms::EndProgram(m_platform);
    if (answer == MsgBox::Ignore)
        return false;
    // Any answer but 3 (Abort) or 5 (Ignore) lands here, so an unexpected code also repeats the
    // statement.
    return true; // Retry
}

void reportUnhandled(Platform &platform, const QString &message)
{
    try {
        platform.dialogs->msgBox(QStringLiteral("Run-time error:\n\n") + message, MsgBox::OKOnly | MsgBox::Critical,
                                 programTitle());
    } catch (...) {
        // Nothing more can be shown; the program ends all the same.
    }
    basPrograms::EndProgram(platform);
}
