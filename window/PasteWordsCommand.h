#pragma once

#include "edit/EditRecording.h"

#include <QObject>
#include <QString>
#include <functional>

class DataSource;
class QAction;
class WordGrid;
class WordList;
struct Platform;

// Edit > Paste Words (Ctrl+V in the word grid, when no cell is open): the
// clipboard's lines become new words of the lesson on show (see pasteWords),
// all of them one step that can be undone.
class PasteWordsCommand : public QObject
{
    Q_OBJECT
public:
    PasteWordsCommand(Platform &platform, DataSource &source, WordList &words, WordGrid *grid, QAction *action,
                      QObject *parent = nullptr);

    void setEditSink(EditSink sink) { m_sink = std::move(sink); }
    // Where the text comes from; the system clipboard unless a test says otherwise.
    void setClipboard(std::function<QString()> clipboard) { m_clipboard = std::move(clipboard); }

    void mnuEditPasteWords_Click();
    // Enabled while the grid shows a lesson's words.
    void updateAction();

private:
    Platform &m_platform;
    DataSource &m_source;
    WordList &m_words;
    WordGrid *m_grid;
    QAction *m_action;
    EditSink m_sink;
    std::function<QString()> m_clipboard;
};
