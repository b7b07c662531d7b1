#pragma once

#include "edit/EditRecording.h"

#include <QObject>
#include <QString>
#include <memory>

class DataSource;
class QAction;
class QListWidget;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class WordList;
class frmCategory;
struct Platform;

// The categories tab's tree of languages and categories (with the test tab's
// list of the same categories), the category dialog and deletion.  Each node
// carries its key ("Root", "S 3" for a language, "T 12" for a category);
// selecting a category shows its words in the word list.  Start with
// ShowCategories and the mnuCategory*_Click commands.
class CategoryTree : public QObject
{
    Q_OBJECT
public:
    struct Widgets
    {
        QTreeWidget *tree;
        QListWidget *testList; // the test tab's list of categories
        QWidget *wordPanel;
        QMenu *menu;           // Category, also the tree's popup
        QAction *properties;
        QAction *deleteAction;
    };
    CategoryTree(Platform &platform, DataSource &source, WordList &words, const Widgets &widgets,
                 QWidget *dialogParent);
    ~CategoryTree() override;

    void ShowCategories();
    void tvwCategories_MouseDown(int button);
    void tvwCategories_NodeClick(QTreeWidgetItem *node);
    void tvwCategories_AfterLabelEdit(qint16 &cancel, const QString &newString);
    void mnuCategory_Click();
    void mnuCategoryNew_Click();
    void mnuCategoryProperties_Click();
    void mnuCategoryDelete_Click();
    // Properties and Delete act on the tree: the other tabs turn them off.
    void enableNodeCommands(bool enable);

    // The key of a tree node, empty for none.
    static QString nodeKey(const QTreeWidgetItem *node);
    QTreeWidgetItem *selectedNode() const;
    QTreeWidgetItem *findNode(const QString &key) const;
    // Selects the node and shows its words, as a click would.
    void showNode(QTreeWidgetItem *node);
    frmCategory *categoryDialog() const { return m_dialog.get(); }
    // Where the tree's changes go as steps that can be undone.
    void setEditSink(EditSink sink) { m_editSink = std::move(sink); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void wire();
    void returnToShownWords();
    frmCategory &ensureDialog();

    Platform &m_platform;
    DataSource &m_source;
    WordList &m_words;
    Widgets m_ui;
    QWidget *m_dialogParent;
    QWidget *m_viewport = nullptr;
    std::unique_ptr<frmCategory> m_dialog;
    EditSink m_editSink;
    // The press before a node click was the left button's.
    bool m_leftButtonDown = false;
};
