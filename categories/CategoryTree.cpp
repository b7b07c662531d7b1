// The category tree and the test list, the category dialog and deletion.
#include "categories/CategoryTree.h"

#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/Messages.h"
#include "categories/LabelEditDelegate.h"
#include "categories/TreeInput.h"
#include "categories/frmCategory.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "db/NodeKeys.h"
#include "db/Statements.h"
#include "db/Transaction.h"
#include "db/basProgramsDb.h"
#include "ui/MousePointer.h"
#include "words/WordList.h"

#include <QCursor>
#include <QMouseEvent>
#include <QHash>
#include <QListWidgetItem>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

template <typename T>
T &need(T *object)
{
    if (!object)
        throw Failure::objectNotSet();
    return *object;
}

template <typename T>
T &need(const std::unique_ptr<T> &object)
{
    return need(object.get());
}

// The test tab's list sorts as a list box always has: without regard to
// letter case, ties in code order so the order never depends on insertion.
class CategoryListItem : public QListWidgetItem
{
public:
    using QListWidgetItem::QListWidgetItem;
    static bool before(const QString &mine, const QString &theirs)
    {
        const int blind = mine.compare(theirs, Qt::CaseInsensitive);
        return blind != 0 ? blind < 0 : mine < theirs;
    }
    bool operator<(const QListWidgetItem &other) const override { return before(text(), other.text()); }
};

QTreeWidgetItem *makeNode(const QString &key, const QString &text, const QIcon &icon)
{
    auto *node = new QTreeWidgetItem(QStringList{text});
    node->setData(0, Qt::UserRole, key);
    node->setIcon(0, icon);
    return node;
}

} // namespace

CategoryTree::CategoryTree(Platform &platform, DataSource &source, WordList &words, const Widgets &widgets,
                           QWidget *dialogParent)
    : QObject(dialogParent), m_platform(platform), m_source(source), m_words(words), m_ui(widgets),
      m_dialogParent(dialogParent)
{
    wire();
}

CategoryTree::~CategoryTree() = default;

QString CategoryTree::nodeKey(const QTreeWidgetItem *node)
{
    return node ? node->data(0, Qt::UserRole).toString() : QString();
}

QTreeWidgetItem *CategoryTree::selectedNode() const
{
    return m_ui.tree->currentItem();
}

QTreeWidgetItem *CategoryTree::findNode(const QString &key) const
{
    for (QTreeWidgetItemIterator it(m_ui.tree); *it; ++it) {
        if (nodeKey(*it) == key)
            return *it;
    }
    return nullptr;
}

void CategoryTree::showNode(QTreeWidgetItem *node)
{
    m_ui.tree->setCurrentItem(node);
    m_words.RefreshWords(nodeKey(node));
}

void CategoryTree::enableNodeCommands(bool enable)
{
    m_ui.properties->setEnabled(enable);
    m_ui.deleteAction->setEnabled(enable);
}

// The dialog is made on its first use and kept for the rest of the run.
frmCategory &CategoryTree::ensureDialog()
{
    if (!m_dialog)
        m_dialog = std::make_unique<frmCategory>(m_platform, need(m_source.database()), m_dialogParent);
    return *m_dialog;
}

// After a save the user declined, the tree goes back to the category whose
// words the grid still holds, so what is selected is what is on show.
void CategoryTree::returnToShownWords()
{
    if (QTreeWidgetItem *node = findNode(NodeKeys::make(QLatin1Char('T'), m_words.shownCategory()))) {
        const QSignalBlocker quiet(m_ui.tree);
        m_ui.tree->setCurrentItem(node);
        m_ui.tree->scrollToItem(node);
        m_ui.wordPanel->show();
    }
}

bool CategoryTree::eventFilter(QObject *watched, QEvent *event)
{
    // The tree's mouse press comes before Qt's own handling of the click, as
    // the press handler must see the button before the node click runs.  The
    // event type first: while the window is torn down the viewport still
    // sends events, when the tree around it is no longer one.
    if (event->type() == QEvent::MouseButtonPress && watched == m_viewport) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int button = mouse->button() == Qt::LeftButton ? 1 : mouse->button() == Qt::RightButton ? 2 : 4;
        guardEvent(m_platform, [&] { tvwCategories_MouseDown(button); });
    }
    return QObject::eventFilter(watched, event);
}

void CategoryTree::wire()
{
    QTreeWidget *tree = m_ui.tree;
    // The input watcher first: filters run newest first, so the window's
    // press handler sees a right click before the watcher swallows it.
    auto *input = new TreeInput(tree);
    m_viewport = tree->viewport();
    m_viewport->installEventFilter(this);

    tree->setItemDelegate(new LabelEditDelegate(
        [this](qint16 &cancel, const QString &newString) {
            guardEvent(m_platform, [&] { tvwCategories_AfterLabelEdit(cancel, newString); });
        },
        tree));
    // A language is editable only for the rename that Properties starts.
    connect(tree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [tree] {
        for (QTreeWidgetItemIterator it(tree, QTreeWidgetItemIterator::Editable); *it; ++it)
            (*it)->setFlags((*it)->flags() & ~Qt::ItemIsEditable);
    });

    auto loadWords = [this](QTreeWidgetItem *node) {
        if (!m_words.saveWordEdits()) {
            returnToShownWords();
            return;
        }
        MousePointer::setHourglass();
        const auto restore = qScopeGuard([] { MousePointer::setDefault(); });
        m_words.RefreshWords(nodeKey(node));
    };

    connect(tree, &QTreeWidget::itemClicked, this,
            guarded(m_platform, [this](QTreeWidgetItem *node) { tvwCategories_NodeClick(node); }));
    // Keyboard users move through the tree or press Enter or Space: the
    // node's words load as they do on a left click.
    connect(tree, &QTreeWidget::currentItemChanged, this,
            guarded(m_platform, [input, loadWords](QTreeWidgetItem *node) {
                if (node && !input->mouseButtonDown())
                    loadWords(node);
            }));
    connect(input, &TreeInput::activateKeyPressed, this, guarded(m_platform, [tree, loadWords] {
                if (QTreeWidgetItem *node = tree->currentItem())
                    loadWords(node);
            }));
    // The menu key or Shift+F10: the same popup as a right click, at the
    // current node.
    connect(input, &TreeInput::menuKeyPressed, this, guarded(m_platform, [this, tree] {
                QPoint at;
                if (QTreeWidgetItem *node = tree->currentItem())
                    at = tree->visualItemRect(node).center();
                QMenu *menu = m_ui.menu;
                menu->setDefaultAction(m_ui.properties);
                const auto plain = qScopeGuard([menu] { menu->setDefaultAction(nullptr); });
                menu->exec(tree->viewport()->mapToGlobal(at));
            }));
}

void CategoryTree::ShowCategories()
{
    using namespace basPrograms;
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("ShowCategories"));
    QTreeWidget *tree = m_ui.tree;
    QListWidget *list = m_ui.testList;

    on([&] { m_words.saveWordEdits(); });

    // Built apart from the view and handed over in one piece: a thousand
    // categories must not cost a thousand relayouts.  Rebuilding is not the
    // user moving through the tree, so the tree stays quiet meanwhile.
    const QSignalBlocker quiet(tree);
    tree->setUpdatesEnabled(false);
    list->setUpdatesEnabled(false);
    list->setSortingEnabled(false);
    // The test list is sorted here and filled in that order: sorting a
    // filled list moves every item through the view's model once more.
    // Each text is kept beside its item: read back from the item, it would
    // be converted again at every comparison.
    struct ListEntry
    {
        QString text;
        CategoryListItem *item;
    };
    std::vector<ListEntry> listItems;
    const auto show = qScopeGuard([tree, list, &listItems] {
        std::stable_sort(listItems.begin(), listItems.end(), [](const ListEntry &a, const ListEntry &b) {
            return CategoryListItem::before(a.text, b.text);
        });
        for (const ListEntry &entry : listItems)
            list->addItem(entry.item);
        list->setSortingEnabled(true);
        list->setUpdatesEnabled(true);
        tree->setUpdatesEnabled(true);
    });

    on([&] { tree->clear(); });
    on([&] { list->clear(); });

    const QIcon rootIcon(QStringLiteral(":/velko/icons/root.png"));
    const QIcon languageIcon(QStringLiteral(":/velko/icons/language.png"));
    const QIcon categoryIcon(QStringLiteral(":/velko/icons/category.png"));

    QTreeWidgetItem *root = nullptr;
    on([&] { root = makeNode(NodeKeys::root(), ResStrings(*m_platform.dialogs, 8), rootIcon); });
    const auto adopt = qScopeGuard([&] {
        if (root && !root->treeWidget())
            tree->addTopLevelItem(root);
    });

    QHash<qint64, QTreeWidgetItem *> languages;
    QList<QTreeWidgetItem *> languageNodes;
    std::unique_ptr<Recordset> rs;
    on([&] { rs = need(m_source.database()).OpenRecordset(Statements::languagesTable(), Db::dbOpenSnapshot); });
    on([&] { need(rs).MoveFirst(); });
    while (on.value([&] { return !need(rs).EOF_(); }, false)) {
        on([&] {
            const qint64 id = need(rs).Field(QStringLiteral("ID")).toLongLong();
            QTreeWidgetItem *node = makeNode(NodeKeys::make(QLatin1Char('S'), id),
                                             need(rs).Field(QStringLiteral("Language")).toString(), languageIcon);
            languages.insert(id, node);
            languageNodes.append(node);
        });
        on([&] { need(rs).MoveNext(); });
    }
    on([&] { need(rs).Close(); });
    on([&] { need(root).addChildren(languageNodes); });

    QHash<QTreeWidgetItem *, QList<QTreeWidgetItem *>> categories;
    on([&] { rs = need(m_source.database()).OpenRecordset(Statements::categoriesWithLanguages(), Db::dbOpenSnapshot); });
    on([&] { need(rs).MoveFirst(); });
    while (on.value([&] { return !need(rs).EOF_(); }, false)) {
        on([&] {
            const Recordset &row = need(rs);
            const QVariant id = row.Field(QStringLiteral("ID"));
            const QString category = row.Field(QStringLiteral("category")).toString();
            // A language whose row failed to load above has no node: its
            // categories still reach the list, as the join found them.
            if (QTreeWidgetItem *parent = languages.value(row.Field(QStringLiteral("Language")).toLongLong()))
                categories[parent].append(makeNode(NodeKeys::make(QLatin1Char('T'), id.toLongLong()), category, categoryIcon));
            const QString text =
                row.Field(QStringLiteral("LanguageDescription")).toString() + QStringLiteral(" - ") + category;
            auto *item = new CategoryListItem(text);
            item->setData(Qt::UserRole, qint64(id.toLongLong()));
            listItems.push_back({text, item});
        });
        on([&] { need(rs).MoveNext(); });
    }
    on([&] { need(rs).Close(); });
    for (QTreeWidgetItem *language : std::as_const(languageNodes)) {
        if (categories.contains(language))
            language->addChildren(categories.value(language));
    }

    on([&] {
        tree->addTopLevelItem(&need(root));
        tree->setCurrentItem(root);
        tree->expandItem(root);
    });
    on([&] { m_ui.wordPanel->hide(); });
}

void CategoryTree::tvwCategories_MouseDown(int button)
{
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("tvwCategories_MouseDown"));
    on([&] { m_leftButtonDown = false; });
    if (button == 1)
        on([&] { m_leftButtonDown = true; });
    if (button == 2) {
        // The popup leaves the selection alone: its commands act on the node
        // the tree has selected.  Opening it runs the menu's enabling.
        on([&] {
            QMenu *menu = m_ui.menu;
            menu->setDefaultAction(m_ui.properties);
            const auto plain = qScopeGuard([menu] { menu->setDefaultAction(nullptr); });
            menu->exec(QCursor::pos());
        });
    }
}

void CategoryTree::tvwCategories_NodeClick(QTreeWidgetItem *node)
{
    // A click that follows a press of another button never reloads the grid.
    if (!m_leftButtonDown)
        return;
    if (!m_words.saveWordEdits()) {
        returnToShownWords();
        return;
    }
    MousePointer::setHourglass();
    const auto restore = qScopeGuard([] { MousePointer::setDefault(); });
    m_words.RefreshWords(nodeKey(node));
}

void CategoryTree::tvwCategories_AfterLabelEdit(qint16 &cancel, const QString &newString)
{
    if (cancel != 0)
        return;
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("tvwCategories_AfterLabelEdit"));
    qint64 id = 0;
    on([&] { id = NodeKeys::id(nodeKey(&need(selectedNode()))); });
    on([&] {
        const Statements::Bound rename = Statements::renameLanguage(id, newString);
        EditRecording recording(m_source.database(), m_editSink);
        need(m_source.database()).Execute(rename.text, 0, rename.parameters);
    });
}

void CategoryTree::mnuCategory_Click()
{
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("error_mnuCategory_Click"));
    const bool enable = on.value(
        [&] {
            const QChar kind = NodeKeys::kind(nodeKey(&need(selectedNode())));
            return kind == QLatin1Char('T') || kind == QLatin1Char('S');
        },
        false);
    on([&] { m_ui.properties->setEnabled(enable); });
    on([&] { m_ui.deleteAction->setEnabled(enable); });
}

void CategoryTree::mnuCategoryNew_Click()
{
    using namespace basPrograms;
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("mnuCategoryNew_Click"));
    const WordList::Command command(m_words);
    Dialogs &dialogs = *m_platform.dialogs;

    on([&] {
        ensureDialog().setWindowTitle(ResStrings(dialogs, 16));
    });
    on([&] {
        frmCategory &dialog = ensureDialog();
        const QTreeWidgetItem &node = need(selectedNode());
        const QString key = nodeKey(&node);
        QString language;
        if (NodeKeys::kind(key) == QLatin1Char('T'))
            language = GetLanguage(m_platform, need(m_source.database()), NodeKeys::id(key)).toString();
        else if (NodeKeys::kind(key) == QLatin1Char('S'))
            language = node.text(0);
        dialog.setLanguageText(language);
    });
    on([&] { ensureDialog().setCategoryText(QString()); });
    on([&] { ensureDialog().setCategoryTag(QStringLiteral("0")); });
    on([&] {
        EditRecording recording(m_source.database(), m_editSink);
        ensureDialog().exec();
    });
    on([&] { ShowCategories(); });
}

void CategoryTree::mnuCategoryProperties_Click()
{
    using namespace basPrograms;
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("mnuCategoryProperties_Click"));
    const WordList::Command command(m_words);
    Dialogs &dialogs = *m_platform.dialogs;

    QTreeWidgetItem *node = selectedNode();
    if (!node) {
        on([&] { m_ui.wordPanel->hide(); });
        return;
    }
    const QString key = nodeKey(node);
    if (NodeKeys::kind(key) == QLatin1Char('T')) {
        const qint64 id = NodeKeys::id(key);
        on([&] {
            ensureDialog().setWindowTitle(ResStrings(dialogs, 15));
        });
        on([&] {
            const QVariant language = GetLanguage(m_platform, need(m_source.database()), id);
            ensureDialog().setLanguageText(language.toString());
        });
        on([&] { ensureDialog().setCategoryText(node->text(0)); });
        on([&] { ensureDialog().setCategoryTag(QString::number(id)); });
        on([&] {
            EditRecording recording(m_source.database(), m_editSink);
            ensureDialog().exec();
        });
        on([&] { ShowCategories(); });
    } else if (NodeKeys::kind(key) == QLatin1Char('S')) {
        // The rename ends in tvwCategories_AfterLabelEdit; the tree never
        // starts an edit by itself.
        on([&] {
            node->setFlags(node->flags() | Qt::ItemIsEditable);
            m_ui.tree->editItem(node);
        });
    }
}

void CategoryTree::mnuCategoryDelete_Click()
{
    using namespace basPrograms;
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("mnuCategoryDelete_Click"));
    const WordList::Command command(m_words);
    Dialogs &dialogs = *m_platform.dialogs;

    QTreeWidgetItem *node = selectedNode();
    if (!node)
        return;
    const QString key = nodeKey(node);
    if (NodeKeys::kind(key) == QLatin1Char('T')) {
        QString question;
        on([&] {
            const QVariant language = GetLanguage(m_platform, need(m_source.database()), NodeKeys::id(key));
            question = ResStrings(dialogs, 17, {language.toString() + QStringLiteral(" - ") + node->text(0)});
        });
        int answer = 0;
        on([&] { answer = dialogs.msgBox(question, MsgBox::YesNo | MsgBox::Question, QString()); });
        if (answer == MsgBox::Yes) {
            // The rest of the key, blank included, goes into the statements.
            const QString idText = NodeKeys::idText(key);
            on([&] { m_words.settleWordEdits(NodeKeys::id(key)); });
            // The lesson, its words with their answers and a language left
            // empty go together, and come back together.
            // The recording outlives the transaction: it reads what was committed.
            std::optional<EditRecording> recording;
            std::optional<Transaction> together;
            on([&] { recording.emplace(m_source.database(), m_editSink); });
            on([&] { together.emplace(need(m_source.database()), Transaction::Write); });
            on([&] { need(m_source.database()).Execute(Statements::deleteWordsOfCategory(idText), Db::dbFailOnError); });
            on([&] { need(m_source.database()).Execute(Statements::deleteCategory(idText), Db::dbFailOnError); });
            on([&] { DeleteOldLanguages(m_platform, need(m_source.database())); });
            on([&] {
                if (together)
                    together->commit();
            });
            together.reset();
            recording.reset();
            on([&] { ShowCategories(); });
        }
    } else if (NodeKeys::kind(key) == QLatin1Char('S')) {
        on([&] { dialogs.msgBox(ResStrings(dialogs, 25), MsgBox::OKOnly | MsgBox::Information, QString()); });
    }
}
