#include "quiz/VerdictText.h"

#include <QCoreApplication>

namespace VerdictText {

namespace {
// Bold on a light ground for all of them, so that a thin line under one
// letter is not all there is to see.
const char *const addedStyle =
    "color:#a00000; background-color:#ffe0e0; font-weight:bold; text-decoration:line-through";
const char *const wrongStyle =
    "color:#a00000; background-color:#ffe0e0; font-weight:bold; text-decoration:underline";
const char *const rightStyle =
    "color:#005a00; background-color:#dcf5dc; font-weight:bold; text-decoration:underline";

QString marked(const QString &text, const char *style)
{
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(QLatin1String(style), text.toHtmlEscaped());
}

QString label(const char *text)
{
    return QCoreApplication::translate("TestTab", text).toHtmlEscaped();
}
} // namespace

Dialogs::Details differences(const QString &typed, const QString &closest)
{
    QString typedLine;
    QString solutionLine;
    for (const AnswerCheck::Piece &piece : AnswerCheck::differences(typed, closest)) {
        switch (piece.kind) {
        case AnswerCheck::Piece::Same:
            typedLine += piece.typed.toHtmlEscaped();
            solutionLine += piece.expected.toHtmlEscaped();
            break;
        case AnswerCheck::Piece::Added:
            typedLine += marked(piece.typed, addedStyle);
            break;
        case AnswerCheck::Piece::Missing:
            solutionLine += marked(piece.expected, rightStyle);
            break;
        case AnswerCheck::Piece::Changed:
            typedLine += marked(piece.typed, wrongStyle);
            solutionLine += marked(piece.expected, rightStyle);
            break;
        }
    }
    // A table keeps both words in one column; blanks stay as typed.  Larger
    // than the message, labels and words alike, so that they share a line.
    const QString row = QStringLiteral("<tr><td>%1</td><td style=\"white-space:pre\">%2</td></tr>");
    const QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\" style=\"font-size:large\">") +
                         row.arg(label("You typed:"), typedLine) + row.arg(label("Solution:"), solutionLine) +
                         QStringLiteral("</table>");
    return {html, AnswerCheck::spokenDifferences(typed, closest)};
}

Shown of(AnswerCheck::Grade grade, const QString &solution, const QString &typed, const QString &closest)
{
    Shown shown;
    shown.grade = grade;
    shown.message = AnswerCheck::messageNumber(grade);
    if (shown.correct())
        return shown;
    shown.solution = solution;
    // Under the message, where the answer went wrong.
    shown.details = differences(typed, closest.isEmpty() ? solution : closest);
    return shown;
}

} // namespace VerdictText
