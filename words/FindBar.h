#pragma once

#include "words/WordFinder.h"

#include <QSet>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

// The find bar of the categories tab: a part of a word typed, the words of
// the whole file that hold it listed with their language and lesson as the
// learner types.  Enter or a double click goes to the hit; Down moves into
// the list, where a screen reader reads each hit; Escape closes the bar.
// "Only this lesson" narrows the grid to the lesson's matching rows instead.
// The searching happens on a thread of its own (WordFinder::Search): a
// keystroke is shown at once, and a newer one makes a slow search give way.
class FindBar : public QWidget
{
    Q_OBJECT
public:
    explicit FindBar(QWidget *parent = nullptr);

    void setDatabase(const QString &path);
    // The lesson the grid shows (0 for none): what "Only this lesson" narrows.
    void setShownCategory(qint64 category);

    // Shows the bar with the focus in its text, the text selected;
    // `returnFocus` gets the focus back when the bar closes without a hit
    // gone to.
    void open(QWidget *returnFocus);
    void closeBar();
    // F3 and Shift+F3: the next or previous hit, gone to.
    void next();
    void previous();

    QLineEdit *queryBox() const { return m_query; }
    QListWidget *hitList() const { return m_hits; }
    QLabel *countLabel() const { return m_count; }
    // The text a screen reader hears for the hits found.
    QString countText() const { return m_countText; }
    // Waits for nothing: a test's way to know the last search came back.
    bool searching() const { return m_pending; }

signals:
    void goToWord(qint64 category, qint64 word);
    // The grid shows only these words of its lesson, or all again.
    void filterWords(const QSet<qint64> &words);
    void showAllWords();
    // Closed; `wentToWord` when a hit was gone to, so the focus may go there.
    void closed(bool wentToWord);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search();
    void showResult(const WordFinder::Result &result);
    void goToCurrent();
    void step(int by);
    bool filtering() const;
    void announce(const QString &text);

    WordFinder::Search m_search;
    QLineEdit *m_query;
    QCheckBox *m_exact;
    QCheckBox *m_filter;
    QLabel *m_count;
    QListWidget *m_hits;
    QToolButton *m_close;
    QWidget *m_returnFocus = nullptr;
    QString m_countText;
    qint64 m_shownCategory = 0;
    bool m_wentToWord = false;
    bool m_filterShown = false;
    bool m_pending = false;
};
