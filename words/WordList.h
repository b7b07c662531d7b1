#pragma once

#include "edit/EditRecording.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class CharacterDelegate;
class DataSource;
class DataSourceBar;
class Handler;
class Pronunciation;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class Registry;
class WordGrid;
struct Platform;

// The categories tab's word grid and its options (sort order, identical
// entries): which category's words it holds, saving and deleting rows, and
// the special letters of the foreign-word editor.  Start with RefreshWords
// and savePendingRow.
class WordList : public QObject
{
    Q_OBJECT
public:
    struct Widgets
    {
        WordGrid *grid;
        QWidget *panel;          // the grid with its options, hidden without a category
        QLineEdit *categoryBox;  // hidden, bound to the Category column
        DataSourceBar *bar;
        QAbstractButton *sort[3];
        QCheckBox *identical;
        QLabel *statusNote;      // the status bar's free panel
    };
    WordList(Platform &platform, Registry &registry, DataSource &source, const Widgets &widgets,
             QObject *parent = nullptr);

    // Start-up: the stored sort order and identical-entries check, each step
    // guarded by the window's loading handler.
    void restoreOptions(Handler &on);

    // Shows the words of the category the tree node `key` names ("T 12");
    // any other key hides the grid.
    void RefreshWords(const QString &key);
    void optSort_Click(int index);
    void grdWords_BeforeColUpdate();
    void datWords_ArticleCheck();
    void chkIdentical_Click();
    void CheckIdenticalEntries();
    // Saves an edit the grid still holds; false when the user kept it unsaved.
    bool saveWordEdits();
    // F6 in the grid: says the current cell, the English word in English,
    // an article or a foreign word in the category's language.
    void speakCell();
    void setPronunciation(Pronunciation *speech) { m_speech = speech; }
    // Before a category is deleted: an edit of its words is dropped, any
    // other edit saved, so no word is ever filed under a missing category.
    void settleWordEdits(qint64 doomedCategory);
    // The category whose words the grid holds (0 for none): new words are
    // filed under it, whatever node the tree has selected meanwhile.
    qint64 shownCategory() const { return m_shownCategory; }
    // The words of the lesson on show, as the file has them (0 without one).
    qint64 wordCount() const { return m_wordCount; }
    // Where saved and deleted rows go as steps that can be undone.
    void setEditSink(EditSink sink) { m_editSink = std::move(sink); }
    // The words the row commands act on (the rows selected whole, or else
    // the current row), without the blank row.
    QVector<qint64> chosenWordIds() const;
    // 0 English, 1 foreign, 2 as entered.
    int sortOrder() const { return m_sortOrder; }
    // 0 off; 1 on; -1 on, checked after each save.
    int identicalCheck() const { return m_checkIdentical; }

    // One user command (a tab change, a category command): an unsaved edit
    // the user chose to keep is asked about once in it, not at every step.
    class Command
    {
    public:
        explicit Command(WordList &words) : m_words(words) { ++m_words.m_commandDepth; }
        ~Command()
        {
            if (--m_words.m_commandDepth == 0)
                m_words.m_editsKept = false;
        }
        Command(const Command &) = delete;
        Command &operator=(const Command &) = delete;

    private:
        WordList &m_words;
    };

signals:
    // The grid shows the words of `category`, or (0) none.
    void wordsShown(qint64 category);

private:
    void wire();
    void countWords();
    bool savePendingRow();
    bool saveGoneWordAnew(Handler &on);
    void tellLessonGone();
    void deleteWordRows(QList<int> doomed);
    void showCategoryOf(int row);
    std::optional<QString> categoryName(const QVariant &category);
    QStringList gridLetters(const QModelIndex &index);

    Platform &m_platform;
    Registry &m_registry;
    DataSource &m_source;
    Widgets m_ui;
    CharacterDelegate *m_letters;
    Pronunciation *m_speech = nullptr;
    EditSink m_editSink;
    qint64 m_shownCategory = 0;
    qint64 m_wordCount = 0;
    QLabel *m_countLabel;
    int m_sortOrder = 0;
    int m_checkIdentical = 0;
    int m_commandDepth = 0;
    bool m_editsKept = false;
    // The grid's letters, found once per category shown.
    std::optional<QStringList> m_gridLetters;
    qint64 m_gridCategory = -1;
};
