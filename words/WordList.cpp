// The word grid and its options: handlers of the main window.
#include "ui/frmGlobal.h"

#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/Messages.h"
#include "categories/NodeKeys.h"
#include "db/Database.h"
#include "db/Statements.h"
#include "db/WordOrder.h"
#include "settings/basRegistry.h"
#include "ui/DataSourceBar.h"
#include "ui/MousePointer.h"
#include "ui_frmGlobal.h"
#include "words/WordGrid.h"
#include "words/WordRowsModel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidgetItem>
#include <algorithm>
#include <functional>

namespace {


// A category node's ID as the word statements take it: the key's number
// written back as plain digits, without the blank.
QString categoryIdText(const QString &key)
{
    return QString::number(NodeKeys::id(key));
}

// What the hidden category box gives the Category column, as its binding
// converts it.
QVariant categoryValue(const QString &text)
{
    if (text.isEmpty())
        return QVariant();
    bool number = false;
    const qint64 id = text.toLongLong(&number);
    return number ? QVariant(qlonglong(id)) : QVariant(text);
}

// A new word goes only under a category that still exists: another window
// on the same file may have deleted it since the grid was filled.
void requireCategory(frmGlobal &w, const QVariant &category)
{
    Database *db = w.dbVocabulary();
    if (!db)
        throw Failure::objectNotSet();
    bool found = false;
    if (!category.isNull()) {
        auto rs = db->OpenRecordset(QStringLiteral("SELECT ID FROM Categories WHERE ID = ?"), Db::dbOpenSnapshot,
                                    {category});
        found = !rs->EOF_();
    }
    if (!found)
        throw Failure(QStringLiteral("The word cannot be saved: its category no longer exists. "
                                     "It may have been deleted in another window."));
}

// Writes the row the grid holds unsaved.  The user decides on a failure:
// Retry tries again, Ignore keeps the edits in the grid (false).  Within one
// command an edit the user chose to keep is not asked about again.
bool savePendingRow(frmGlobal &w)
{
    WordRowsModel *rows = w.form().grdWords->rows();
    if (!rows->hasPendingEdit())
        return true;
    if (w.editsKeptInCommand())
        return false;
    Handler on(w.platform(), QStringLiteral("frmGlobal"), QStringLiteral("saveWordEdits"));
    const bool saved = on([&] {
        if (rows->editMode() == Db::dbEditAdd)
            requireCategory(w, rows->pendingValue(QStringLiteral("Category")));
        if (!rows->submitPending())
            throw Failure(rows->lastError());
    });
    if (!saved)
        w.noteEditsKept();
    if (saved && w.CheckIdentical == -1)
        w.CheckIdenticalEntries();
    return saved && !rows->hasPendingEdit();
}

// Deletes rows of the grid, last first; nothing is asked.
void deleteWordRows(frmGlobal &w, QList<int> doomed)
{
    WordRowsModel *rows = w.form().grdWords->rows();
    // Edits of another row are saved first; edits of a doomed row go with it.
    if (rows->hasPendingEdit() && !doomed.contains(rows->pendingRow()) && !savePendingRow(w))
        return;
    std::sort(doomed.begin(), doomed.end(), std::greater<int>());
    Handler on(w.platform(), QStringLiteral("frmGlobal"), QStringLiteral("deleteWordRows"));
    for (const int row : std::as_const(doomed)) {
        on([&] {
            if (row < rows->rowCount() && !rows->removeRows(row, 1))
                throw Failure(rows->lastError());
        });
    }
}

// The hidden category box shows the Category of the grid's current row, as a
// bound control does.
void showCategoryOf(frmGlobal &w, int row)
{
    WordRowsModel *rows = w.form().grdWords->rows();
    const int column = rows->fieldIndex(QStringLiteral("Category"));
    const QVariant value = column >= 0 && row >= 0 ? rows->index(row, column).data(Qt::EditRole) : QVariant();
    w.form().txtCategory->setText(value.isNull() ? QString() : value.toString());
}

} // namespace

void frmGlobal::wireWords()
{
    WordGrid *grid = ui->grdWords;
    WordRowsModel *rows = grid->rows();

    // Another program holds the file: the wait is short, and shown.
    Database::setLockWaitNotifier([window = QPointer<frmGlobal>(this)] {
        auto *note = window ? window->findChild<QLabel *>(QStringLiteral("sbrPanel1")) : nullptr;
        if (!note)
            return;
        const QString waiting = QStringLiteral("Waiting for the database: another program is using it...");
        note->setText(waiting);
        note->repaint();
        MousePointer::setHourglass();
        QTimer::singleShot(0, note, [note, waiting] {
            if (note->text() == waiting)
                note->clear();
            MousePointer::setDefault();
        });
    });

    if (m_datWords.model())
        grid->setSourceTable(m_datWords.model());
    connect(&m_datWords, &DataSource::modelChanged, grid, [grid](WordsModel *model) { grid->setSourceTable(model); });

    connect(rows, &WordRowsModel::editModeChanged, this, [this](int mode) { m_datWords.setEditMode(mode); });
    connect(rows, &WordRowsModel::beforeColumnUpdate, this, [this, rows] {
        guardEvent(m_platform, [&] {
            grdWords_BeforeColUpdate();
            // The hidden box is bound to the Category column: what the
            // handler put there goes into the new row.
            if (m_datWords.editMode() == Db::dbEditAdd)
                rows->setPendingValue(QStringLiteral("Category"), categoryValue(ui->txtCategory->text()));
        });
    });
    connect(rows, &WordRowsModel::aboutToSaveRow, this, [this] { datWords_ArticleCheck(); });
    rows->setRowSaver([this] {
        bool saved = false;
        guardEvent(m_platform, [&] { saved = savePendingRow(*this); });
        return saved;
    });

    connect(grid, &WordGrid::currentRowChanged, this, [this, rows](int current) {
        guardEvent(m_platform, [&] {
            if (rows->hasPendingEdit() && rows->pendingRow() != current)
                savePendingRow(*this);
            showCategoryOf(*this, current);
        });
    });
    connect(grid, &WordGrid::saveRowRequested, this,
            [this] { guardEvent(m_platform, [&] { savePendingRow(*this); }); });
    connect(grid, &WordGrid::deleteRowsRequested, this,
            [this](const QList<int> &doomed) { guardEvent(m_platform, [&] { deleteWordRows(*this, doomed); }); });

    DataSourceBar *bar = ui->datWords;
    connect(bar, &DataSourceBar::moveFirst, grid, &WordGrid::moveToFirst);
    connect(bar, &DataSourceBar::movePrevious, grid, &WordGrid::moveToPrevious);
    connect(bar, &DataSourceBar::moveNext, grid, &WordGrid::moveToNext);
    connect(bar, &DataSourceBar::moveLast, grid, &WordGrid::moveToLast);

    auto *sort = new QButtonGroup(this);
    sort->setObjectName(QStringLiteral("optSort"));
    sort->addButton(ui->optSort_0, 0);
    sort->addButton(ui->optSort_1, 1);
    sort->addButton(ui->optSort_2, 2);
    sort->setExclusive(true);
    connect(sort, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        if (checked)
            guardEvent(m_platform, [&] { optSort_Click(index); });
    });
    connect(ui->chkIdentical, &QCheckBox::toggled, this, [this] { guardEvent(m_platform, [&] { chkIdentical_Click(); }); });
}

void frmGlobal::RefreshWords(QTreeWidgetItem *node)
{
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("RefreshWords"));
    const QString key = nodeKey(node);
    if (!node || NodeKeys::kind(key) != QLatin1Char('T')) {
        on([&] { ui->pnlWords->setVisible(false); });
        // Out of sight, the grid's rows would still be read to the end in
        // the pauses: at start-up the whole first category, however big,
        // though no one sees it.  The next category shown is read afresh.
        on([&] {
            if (WordsModel *table = m_datWords.model(); table && !ui->grdWords->rows()->hasPendingEdit())
                table->close();
        });
        return;
    }
    on([&] { ui->pnlWords->setVisible(true); });
    QString idText;
    on([&] { idText = categoryIdText(key); });
    on([&] {
        Database *db = m_datWords.database();
        m_datWords.setRecordSource(db && WordOrder::update(*db) ? Statements::wordsOfCategoryByKey(idText, SortOrder)
                                                                : Statements::wordsOfCategory(idText, SortOrder));
        m_shownCategory = NodeKeys::id(key);
    });
    on([&] { m_datWords.Refresh(); });
}

void frmGlobal::optSort_Click(int index)
{
    basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("Sort"), index);
    SortOrder = qint16(index);
}

void frmGlobal::grdWords_BeforeColUpdate()
{
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("grdWords_BeforeColUpdate"));
    if (on.condition([&] { return m_datWords.editMode() == Db::dbEditAdd; }))
        on([&] { ui->txtCategory->setText(QString::number(m_shownCategory)); });
}

void frmGlobal::datWords_ArticleCheck()
{
    // Runs before the grid's current row is saved; nothing here is ever
    // reported.
    WordRowsModel *rows = ui->grdWords->rows();
    const QString article = QStringLiteral("Article");
    QVariant value;
    silently([&] { value = rows->pendingValue(article); });
    silently([&] {
        if (!value.isNull() && value.toString().isEmpty())
            rows->setPendingValue(article, QVariant());
    });
}

void frmGlobal::chkIdentical_Click()
{
    const qint32 value = ui->chkIdentical->isChecked() ? 1 : 0;
    basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("Identical"), value);
    CheckIdentical = qint16(-qAbs(value));
}

void frmGlobal::CheckIdenticalEntries()
{
    using basPrograms::ResStrings;
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("CheckIdenticalEntries"));
    std::unique_ptr<Recordset> found;
    auto rows = [&]() -> Recordset & {
        if (!found)
            throw Failure::objectNotSet();
        return *found;
    };

    // The category whose words are on show, where the saved word is: the
    // tree's selection may already be the node just clicked (the root, a
    // language, another lesson) when leaving the row saved it.
    const QString idText = QString::number(m_shownCategory);
    on([&] {
        if (!m_dbVocabulary)
            throw Failure::objectNotSet();
        found = m_dbVocabulary->OpenRecordset(Statements::identicalEntries(idText), Db::dbOpenSnapshot);
    });
    if (on.condition([&] { return !rows().EOF_(); })) {
        QString list;
        while (on.value([&] { return !rows().EOF_(); }, false)) {
            on([&] {
                list += QStringLiteral("\n\r") + rows().Field(QStringLiteral("Words1.WordEnglish")).toString() +
                        QStringLiteral(" = ") + rows().Field(QStringLiteral("Words1.WordForeign")).toString();
            });
            // A move that keeps failing would never reach the end.
            if (!on([&] { rows().MoveNext(); }))
                break;
        }
        on([&] {
            Dialogs &dialogs = *m_platform.dialogs;
            dialogs.msgBox(ResStrings(dialogs, 31, {list}), MsgBox::OKOnly | MsgBox::Information);
        });
    }
    on([&] {
        if (found)
            found->Close();
    });
}

void frmGlobal::settleWordEdits(qint64 doomedCategory)
{
    ui->grdWords->commitOpenEditor();
    WordRowsModel *rows = ui->grdWords->rows();
    if (!rows->hasPendingEdit())
        return;
    if (m_shownCategory == doomedCategory)
        rows->revertPending();
    else
        savePendingRow(*this);
}

bool frmGlobal::saveWordEdits()
{
    // An open cell editor still holds its text: it goes into the row first.
    ui->grdWords->commitOpenEditor();
    return savePendingRow(*this);
}
