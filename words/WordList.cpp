#include "words/WordList.h"

#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/Messages.h"
#include "db/NodeKeys.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "db/Statements.h"
#include "db/WordOrder.h"
#include "quiz/Pronunciation.h"
#include "quiz/SpecialCharacters.h"
#include "settings/basRegistry.h"
#include "ui/DataSourceBar.h"
#include "ui/MousePointer.h"
#include "words/CharacterDelegate.h"
#include "words/WordGrid.h"
#include "words/WordRowsModel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QRadioButton>
#include <QShortcut>
#include <QTimer>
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

} // namespace

WordList::WordList(Platform &platform, Registry &registry, DataSource &source, const Widgets &widgets, QObject *parent)
    : QObject(parent), m_platform(platform), m_registry(registry), m_source(source), m_ui(widgets),
      m_letters(new CharacterDelegate(widgets.grid)), m_countLabel(new QLabel(widgets.bar->parentWidget()))
{
    // Beside the record bar, where the hidden category box lies.
    m_countLabel->setObjectName(QStringLiteral("lblWordCount"));
    const QRect bar = widgets.bar->geometry();
    const int right = widgets.panel->geometry().right();
    m_countLabel->setGeometry(bar.right() + 8, bar.top(), std::max(0, right - bar.right() - 8), bar.height());
    m_countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_countLabel->setVisible(false);
    wire();
}

// The lesson's size, from the file: the grid reads its rows as they come
// into view, so its own count would fall short in a long lesson.
void WordList::countWords()
{
    m_wordCount = 0;
    Database *db = m_source.database();
    if (db && m_shownCategory != 0 && !m_ui.panel->isHidden()) {
        silently([&] {
            db->ReadRows(QStringLiteral("SELECT COUNT(*) FROM Words WHERE Category = ?"), {QVariant(m_shownCategory)},
                         [&](const RowReader &row) { m_wordCount = row.integer(0); });
        });
    }
    const bool shown = !m_ui.panel->isHidden() && m_shownCategory != 0;
    const QString text = m_wordCount == 1 ? tr("1 word") : tr("%1 words").arg(QLocale().toString(m_wordCount));
    m_countLabel->setText(text);
    m_countLabel->setAccessibleName(tr("Words in the lesson: %1").arg(QLocale().toString(m_wordCount)));
    m_countLabel->setVisible(shown);
}

void WordList::wire()
{
    WordGrid *grid = m_ui.grid;
    WordRowsModel *rows = grid->rows();

    // Another program holds the file: the wait is short, and shown.
    Database::setLockWaitNotifier([note = QPointer<QLabel>(m_ui.statusNote)] {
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

    if (m_source.model())
        grid->setSourceTable(m_source.model());
    connect(&m_source, &DataSource::modelChanged, grid, [grid](WordsModel *model) { grid->setSourceTable(model); });

    connect(rows, &WordRowsModel::editModeChanged, this, [this](int mode) { m_source.setEditMode(mode); });
    connect(rows, &WordRowsModel::beforeColumnUpdate, this, guarded(m_platform, [this, rows] {
                grdWords_BeforeColUpdate();
                // The hidden box is bound to the Category column: what the
                // handler put there goes into the new row.
                if (m_source.editMode() == Db::dbEditAdd)
                    rows->setPendingValue(QStringLiteral("Category"), categoryValue(m_ui.categoryBox->text()));
            }));
    connect(rows, &WordRowsModel::aboutToSaveRow, this, [this] { datWords_ArticleCheck(); });
    rows->setRowSaver([this] {
        bool saved = false;
        guardEvent(m_platform, [&] { saved = savePendingRow(); });
        return saved;
    });

    connect(grid, &WordGrid::currentRowChanged, this, guarded(m_platform, [this, rows](int current) {
                if (rows->hasPendingEdit() && rows->pendingRow() != current)
                    savePendingRow();
                showCategoryOf(current);
            }));
    connect(grid, &WordGrid::saveRowRequested, this, guarded(m_platform, [this] { savePendingRow(); }));
    connect(grid, &WordGrid::deleteRowsRequested, this,
            guarded(m_platform, [this](const QList<int> &doomed) { deleteWordRows(doomed); }));

    DataSourceBar *bar = m_ui.bar;
    connect(bar, &DataSourceBar::moveFirst, grid, &WordGrid::moveToFirst);
    connect(bar, &DataSourceBar::movePrevious, grid, &WordGrid::moveToPrevious);
    connect(bar, &DataSourceBar::moveNext, grid, &WordGrid::moveToNext);
    connect(bar, &DataSourceBar::moveLast, grid, &WordGrid::moveToLast);

    auto *sort = new QButtonGroup(this);
    sort->setObjectName(QStringLiteral("optSort"));
    for (int i = 0; i < 3; ++i)
        sort->addButton(m_ui.sort[i], i);
    sort->setExclusive(true);
    connect(sort, &QButtonGroup::idToggled, this, guarded(m_platform, [this](int index, bool checked) {
                if (checked)
                    optSort_Click(index);
            }));
    connect(m_ui.identical, &QCheckBox::toggled, this, guarded(m_platform, [this] { chkIdentical_Click(); }));

    // The foreign-word editor offers the letters of the category's language.
    grid->setItemDelegate(m_letters);
    m_letters->setLetterSource([this](const QModelIndex &index) { return gridLetters(index); });
    // A refresh may show another category, or words typed since.
    connect(rows, &QAbstractItemModel::modelReset, this, [this] { m_gridLetters.reset(); });

    // The same key as on the test tab; also while a cell is open.
    auto *speakKey = new QShortcut(QKeySequence(Qt::Key_F6), grid, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    speakKey->setObjectName(QStringLiteral("keySpeakCell"));
    connect(speakKey, &QShortcut::activated, this, guarded(m_platform, [this] { speakCell(); }));
}

void WordList::speakCell()
{
    if (!m_speech)
        return;
    const WordRowsModel *rows = m_ui.grid->rows();
    const QModelIndex current = m_ui.grid->currentIndex();
    if (!current.isValid())
        return;
    const int column = current.column();
    Pronunciation::Voice voice;
    if (column == rows->fieldIndex(QStringLiteral("WordEnglish")))
        voice = Pronunciation::english();
    else if (column == rows->fieldIndex(QStringLiteral("WordForeign")) ||
             column == rows->fieldIndex(QStringLiteral("Article")))
        voice = m_speech->ofCategory(m_shownCategory);
    else
        return;
    // An open cell says what is typed in it, not yet saved.
    QString text = current.data(Qt::DisplayRole).toString();
    if (auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget()); editor && m_ui.grid->isAncestorOf(editor))
        text = editor->text();
    m_speech->say(text, voice);
}

void WordList::restoreOptions(Handler &on)
{
    // Setting a control that changes runs its click handling, which stores
    // the value again, as a user's click would.
    on([&] {
        m_sortOrder = basRegistry::GetRegistryInteger(m_platform, m_registry, settingsKey(), QStringLiteral("Sort"), 0);
        if (m_sortOrder < 0)
            m_sortOrder = 0;
    });
    on([&] {
        if (m_sortOrder < 3)
            m_ui.sort[m_sortOrder]->setChecked(true);
    });
    on([&] {
        m_checkIdentical =
            basRegistry::GetRegistryInteger(m_platform, m_registry, settingsKey(), QStringLiteral("Identical"), 0);
        if (m_checkIdentical < 0)
            m_checkIdentical = 0;
    });
    on([&] { m_ui.identical->setChecked(m_checkIdentical != 0); });
}

QStringList WordList::gridLetters(const QModelIndex &index)
{
    const WordRowsModel *rows = m_ui.grid->rows();
    const int column = index.column();
    if (column != rows->fieldIndex(QStringLiteral("WordForeign")) && column != rows->fieldIndex(QStringLiteral("Article")))
        return {};
    Database *db = m_source.database();
    if (!db || m_shownCategory == 0)
        return {};
    if (!m_gridLetters || m_gridCategory != m_shownCategory) {
        // Typing help never stands in the way of typing: without the
        // letters, the editor simply comes without a row.
        QStringList found;
        silently([&] { found = SpecialCharacters::lettersOfLanguage(*db, m_shownCategory); });
        m_gridLetters = found;
        m_gridCategory = m_shownCategory;
    }
    return *m_gridLetters;
}

// A word goes only under a category that still exists: another window on
// the same file may have deleted it since the grid was filled.  Its name,
// or nothing when it is gone.
std::optional<QString> WordList::categoryName(const QVariant &category)
{
    Database *db = m_source.database();
    if (!db)
        throw Failure::objectNotSet();
    std::optional<QString> name;
    if (!category.isNull())
        db->ReadRows(QStringLiteral("SELECT Category FROM Categories WHERE ID = ?"), {category},
                     [&](const RowReader &row) { name = row.text(0); });
    return name;
}

// Writes the row the grid holds unsaved.  The user decides on a failure:
// Retry tries again, Ignore keeps the edits in the grid (false).  Within one
// command an edit the user chose to keep is not asked about again.
bool WordList::savePendingRow()
{
    WordRowsModel *rows = m_ui.grid->rows();
    if (!rows->hasPendingEdit())
        return true;
    if (m_editsKept)
        return false;
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("saveWordEdits"));
    EditRecording recording(m_source.database(), m_editSink);
    // A word or a lesson another program deleted meanwhile is no failure of
    // the engine: Retry cannot bring it back, and Abort would lose the typing.
    bool gone = false, lessonGone = false;
    bool saved = on([&] {
        if (rows->editMode() == Db::dbEditAdd && !categoryName(rows->pendingValue(QStringLiteral("Category")))) {
            lessonGone = true;
            return;
        }
        if (!rows->submitPending() && !(gone = rows->pendingRowGone()))
            throw Failure(rows->lastError());
    });
    if (saved && lessonGone) {
        tellLessonGone();
        saved = false;
    } else if (saved && gone) {
        saved = saveGoneWordAnew(on);
    }
    if (!saved)
        m_editsKept = m_commandDepth > 0;
    if (saved) {
        // The saved word may bring letters the row did not offer yet, and
        // a new word changes the lesson's size.
        m_gridLetters.reset();
        countWords();
    }
    if (saved && m_checkIdentical == -1)
        CheckIdenticalEntries();
    return saved && !rows->hasPendingEdit();
}

// The word being changed is no longer in the file: what was typed stays, and
// the learner may keep it as a new word of the lesson, when the lesson is
// still there.  The answer Enter gives keeps the typing either way.
bool WordList::saveGoneWordAnew(Handler &on)
{
    WordRowsModel *rows = m_ui.grid->rows();
    std::optional<QString> lesson;
    if (!on([&] { lesson = categoryName(rows->pendingValue(QStringLiteral("Category"))); }))
        return false;
    if (!lesson) {
        tellLessonGone();
        return false;
    }
    QString word = rows->pendingValue(QStringLiteral("WordEnglish")).toString();
    if (word.isEmpty())
        word = rows->pendingValue(QStringLiteral("WordForeign")).toString();
    word = word.isEmpty() ? QStringLiteral("this word") : QLatin1Char('"') + word + QLatin1Char('"');
    const int answer = m_platform.dialogs->msgBox(
        QStringLiteral("Another program deleted %1 meanwhile: save what you typed as a new word in \"%2\"?")
            .arg(word, *lesson),
        MsgBox::YesNo | MsgBox::Question | MsgBox::DefaultButton1);
    if (answer != MsgBox::Yes)
        return false;
    return on([&] {
        if (!rows->submitPendingAsNew())
            throw Failure(rows->lastError());
    });
}

void WordList::tellLessonGone()
{
    m_platform.dialogs->msgBox(QStringLiteral("Another program deleted this word's lesson meanwhile; what you typed "
                                              "stays in the list, unsaved."),
                               MsgBox::OKOnly | MsgBox::Exclamation);
}

// Deletes rows of the grid, last first; nothing is asked.
void WordList::deleteWordRows(QList<int> doomed)
{
    WordRowsModel *rows = m_ui.grid->rows();
    // Edits of another row are saved first; edits of a doomed row go with it.
    if (rows->hasPendingEdit() && !doomed.contains(rows->pendingRow()) && !savePendingRow())
        return;
    std::sort(doomed.begin(), doomed.end(), std::greater<int>());
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("deleteWordRows"));
    EditRecording recording(m_source.database(), m_editSink);
    for (const int row : std::as_const(doomed)) {
        on([&] {
            if (row < rows->rowCount() && !rows->removeRows(row, 1))
                throw Failure(rows->lastError());
        });
    }
    m_gridLetters.reset();
    countWords();
}

// The hidden category box shows the Category of the grid's current row, as a
// bound control does.
void WordList::showCategoryOf(int row)
{
    WordRowsModel *rows = m_ui.grid->rows();
    const int column = rows->fieldIndex(QStringLiteral("Category"));
    const QVariant value = column >= 0 && row >= 0 ? rows->index(row, column).data(Qt::EditRole) : QVariant();
    m_ui.categoryBox->setText(value.isNull() ? QString() : value.toString());
}

void WordList::RefreshWords(const QString &key)
{
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("RefreshWords"));
    if (NodeKeys::kind(key) != QLatin1Char('T')) {
        on([&] { m_ui.panel->setVisible(false); });
        // Out of sight, the grid's rows would still be read to the end in
        // the pauses: at start-up the whole first category, however big,
        // though no one sees it.  The next category shown is read afresh.
        on([&] {
            if (WordsModel *table = m_source.model(); table && !m_ui.grid->rows()->hasPendingEdit())
                table->close();
        });
        countWords();
        emit wordsShown(0);
        return;
    }
    on([&] { m_ui.panel->setVisible(true); });
    QString idText;
    on([&] { idText = categoryIdText(key); });
    on([&] {
        Database *db = m_source.database();
        m_source.setRecordSource(db && WordOrder::update(*db) ? Statements::wordsOfCategoryByKey(idText, m_sortOrder)
                                                              : Statements::wordsOfCategory(idText, m_sortOrder));
        m_shownCategory = NodeKeys::id(key);
    });
    on([&] { m_source.Refresh(); });
    countWords();
    emit wordsShown(m_shownCategory);
}

void WordList::optSort_Click(int index)
{
    basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("Sort"), index);
    m_sortOrder = index;
}

void WordList::grdWords_BeforeColUpdate()
{
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("grdWords_BeforeColUpdate"));
    if (on.condition([&] { return m_source.editMode() == Db::dbEditAdd; }))
        on([&] { m_ui.categoryBox->setText(QString::number(m_shownCategory)); });
}

void WordList::datWords_ArticleCheck()
{
    // Runs before the grid's current row is saved; nothing here is ever
    // reported.
    WordRowsModel *rows = m_ui.grid->rows();
    const QString article = QStringLiteral("Article");
    QVariant value;
    silently([&] { value = rows->pendingValue(article); });
    silently([&] {
        if (!value.isNull() && value.toString().isEmpty())
            rows->setPendingValue(article, QVariant());
    });
}

void WordList::chkIdentical_Click()
{
    const qint32 value = m_ui.identical->isChecked() ? 1 : 0;
    basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("Identical"), value);
    m_checkIdentical = -qAbs(value);
}

void WordList::CheckIdenticalEntries()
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
        if (!m_source.database())
            throw Failure::objectNotSet();
        found = m_source.database()->OpenRecordset(Statements::identicalEntries(idText), Db::dbOpenSnapshot);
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

void WordList::settleWordEdits(qint64 doomedCategory)
{
    m_ui.grid->commitOpenEditor();
    WordRowsModel *rows = m_ui.grid->rows();
    if (!rows->hasPendingEdit())
        return;
    if (m_shownCategory == doomedCategory)
        rows->revertPending();
    else
        savePendingRow();
}

QVector<qint64> WordList::chosenWordIds() const
{
    WordRowsModel *rows = m_ui.grid->rows();
    const int id = rows->fieldIndex(QStringLiteral("ID"));
    QVector<qint64> ids;
    if (id < 0)
        return ids;
    for (const int row : m_ui.grid->rowsToDelete()) {
        const QVariant value = rows->index(row, id).data(Qt::EditRole);
        if (!rows->isNewRow(row) && !value.isNull())
            ids << value.toLongLong();
    }
    return ids;
}

bool WordList::saveWordEdits()
{
    // An open cell editor still holds its text: it goes into the row first.
    m_ui.grid->commitOpenEditor();
    return savePendingRow();
}
