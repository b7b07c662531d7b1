#pragma once

#include "edit/EditRecording.h"

#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>
#include <functional>

class CategoryTree;
class DataSource;
class QAction;
class QTreeWidget;
class WordList;
struct Platform;

// Moving the grid's chosen words (the rows selected whole, or else the
// current row) to another lesson: by Edit > Move Words to Lesson (Ctrl+M),
// which offers the other lessons, or by dragging the rows onto a lesson in
// the tree.  The words keep their IDs, so their answers and due days go with
// them; the move is one step that can be undone.
class MoveWordsCommand : public QObject
{
    Q_OBJECT
public:
    // The lessons offered, as (ID, "Language - Lesson"); the one chosen, or 0.
    using Chooser = std::function<qint64(const QVector<QPair<qint64, QString>> &lessons)>;

    MoveWordsCommand(Platform &platform, DataSource &source, WordList &words, CategoryTree &categories,
                     QTreeWidget *tree, QAction *action, QObject *parent = nullptr);

    void setEditSink(EditSink sink) { m_sink = std::move(sink); }
    void setChooser(Chooser chooser) { m_choose = std::move(chooser); }

    void mnuEditMoveWords_Click();
    void moveTo(const QVector<qint64> &wordIds, qint64 lessonId);
    // Enabled while the tree shows a lesson's words.
    void updateAction();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    qint64 lessonAt(const QPoint &viewportPos) const;
    QString lessonName(qint64 lessonId) const;

    Platform &m_platform;
    DataSource &m_source;
    WordList &m_words;
    CategoryTree &m_categories;
    QTreeWidget *m_tree;
    QAction *m_action;
    EditSink m_sink;
    Chooser m_choose;
};
