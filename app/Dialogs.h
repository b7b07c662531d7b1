#pragma once

#include <QString>
#include <QStringList>

// Message boxes and the open-file dialog, with the button and answer codes
// the program has always used, so that handlers read like their description
// and tests can script every answer.
namespace MsgBox {
constexpr int OKOnly = 0;
constexpr int OKCancel = 1;
constexpr int AbortRetryIgnore = 2;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;
constexpr int NoIcon = 0;
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
constexpr int DefaultButton1 = 0;
constexpr int DefaultButton2 = 256;
constexpr int DefaultButton3 = 512;
constexpr int OK = 1;
constexpr int Cancel = 2;
constexpr int Abort = 3;
constexpr int Retry = 4;
constexpr int Ignore = 5;
constexpr int Yes = 6;
constexpr int No = 7;
inline int buttonsOf(int style) { return style & 0x0F; }
inline int iconOf(int style) { return style & 0xF0; }
inline int defaultOf(int style) { return style & 0xF00; }
} // namespace MsgBox

// What the open-file dialog is given and gives back.  A cancelled dialog
// leaves fileName as it was preset.
struct OpenFileRequest
{
    QString dialogTitle;
    QString fileName;
    QString filter;      // "Name|pattern|Name|pattern", patterns matched without regard to case
    int filterIndex = 1; // 1-based
    QString defaultExt;
    int flags = 0;
};

class Dialogs
{
public:
    virtual ~Dialogs() = default;
    // Shows a modal box; an empty title means the program title.
    virtual int msgBox(const QString &prompt, int style, const QString &title = QString()) = 0;
    // The same with details under the message: rich text (`html`, its
    // texts escaped by the caller) and what a screen reader says of it
    // (`spoken`).  Where details cannot be shown, the plain box.
    struct Details
    {
        QString html;
        QString spoken;
    };
    virtual int msgBoxWithDetails(const QString &prompt, int style, const QString &title, const Details &details)
    {
        Q_UNUSED(details);
        return msgBox(prompt, style, title);
    }
    // Shows the open-file dialog modally and updates request.fileName.
    virtual void showOpen(OpenFileRequest &request) = 0;
};

// The caption of the main window and the title of every box that names none.
inline QString programTitle() { return QStringLiteral("velko-VOCABULARY"); }

// "Name|pattern;pattern|Name|pattern" as the file dialog's filter line shows
// them: "Name (pattern pattern)", extensions in lower case ("*.MDB" reads
// "*.mdb").  The dialog matches them without regard to letter case, though
// the file system here tells it apart.
QStringList qtNameFilters(const QString &filter);
