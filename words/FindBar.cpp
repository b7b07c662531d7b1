/*
 * Searches the words while the learner types, lists the hits and leads to the chosen one. A change
 * to the text or to an option runs search(), which hands a query to WordFinder::Search; its found
 * signal brings the answer to showResult(), which fills the list and the count. The bar does not
 * touch the grid itself but asks for changes through signals. m_filterShown records that the grid
 * has been narrowed, so that showAllWords goes out only when there is something to undo. Whoever
 * refills the grid must call setShownCategory(), since that resets this record.
 */
#include "words/FindBar.h"

#include <QAccessible>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The hits listed; more are counted, and the learner types on to narrow.
constexpr int listedHits = 1000;

// Numbered from Qt::UserRole so that the ids do not collide with the roles Qt uses itself for text
// and tool tips.
enum HitRole { WordRole = Qt::UserRole, CategoryRole };

// The article "das" with "Haus" and "house" gives "house = das Haus"; without an article no stray
// space is left in front.
QString wordText(const WordFinder::Hit &hit)
{
    const QString foreign = hit.article.isEmpty() ? hit.foreign : hit.article + QLatin1Char(' ') + hit.foreign;
    // Both values go into one arg() call, so a "%2" inside a word is not taken for a placeholder.
    return FindBar::tr("%1 = %2").arg(hit.english, foreign);
}

} // namespace

FindBar::FindBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fraFind"));
    setAutoFillBackground(true);
    setAccessibleName(tr("Find a word"));

    m_query = new QLineEdit(this);
    m_query->setObjectName(QStringLiteral("txtFind"));
    m_query->setPlaceholderText(tr("Find a word"));
    m_query->setAccessibleName(tr("Find a word"));
    m_query->setToolTip(tr("A part of an English word, an article or a foreign word; Enter goes to it, "
                           "F3 to the next, Esc closes"));
    m_query->setClearButtonEnabled(true);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("cmdFindClose"));
    m_close->setText(QStringLiteral("\u00D7"));
    m_close->setAccessibleName(tr("Close find"));
    m_close->setToolTip(tr("Close find (Esc)"));
    // A click on the button leaves the focus where it was; from the keyboard, Esc does the same
    // job.
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setAutoRaise(true);

    m_exact = new QCheckBox(tr("E&xact"), this);
    m_exact->setObjectName(QStringLiteral("chkFindExact"));
    m_exact->setToolTip(tr("Letter case and accents as typed"));
    m_filter = new QCheckBox(tr("&Only this lesson"), this);
    m_filter->setObjectName(QStringLiteral("chkFindFilter"));
    m_filter->setToolTip(tr("Show only the lesson's matching words in the grid"));
    // Stays off until setShownCategory() names a lesson.
    m_filter->setEnabled(false);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblFindHits"));
    m_count->setWordWrap(true);
    m_hits = new QListWidget(this);
    m_hits->setObjectName(QStringLiteral("lstFindHits"));
    m_hits->setAccessibleName(tr("Words found"));
    // Holds because showResult() gives each item the same two-line form; the list can then skip
    // measuring up to a thousand rows or more.
    m_hits->setUniformItemSizes(true);
    m_hits->setTextElideMode(Qt::ElideRight);
    m_hits->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    top->addWidget(m_query, 1);
    top->addWidget(m_close);
    auto *options = new QHBoxLayout;
    options->setContentsMargins(0, 0, 0, 0);
    options->addWidget(m_exact);
    options->addWidget(m_filter);
    options->addStretch(1);
    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(2, 2, 2, 2);
    all->setSpacing(2);
    all->addLayout(top);
    all->addLayout(options);
    all->addWidget(m_count);
    all->addWidget(m_hits, 1);

    setFocusProxy(m_query);
    // Every control here that can take the focus is watched, so Esc closes the bar from each of
    // them.
    m_query->installEventFilter(this);
    m_hits->installEventFilter(this);
    m_exact->installEventFilter(this);
    m_filter->installEventFilter(this);

    // textChanged also fires for changes made by code, so the letter that eventFilter() inserts
    // from the list starts a search too.
    connect(m_query, &QLineEdit::textChanged, this, &FindBar::search);
    connect(m_exact, &QCheckBox::toggled, this, &FindBar::search);
    // Unticking restores the grid at once instead of waiting for the next result. The flag is
    // cleared first, so showResult() does not send showAllWords a second time.
    connect(m_filter, &QCheckBox::toggled, this, [this](bool on) {
        if (!on && m_filterShown) {
            m_filterShown = false;
            emit showAllWords();
        }
        search();
    });
    connect(m_close, &QToolButton::clicked, this, &FindBar::closeBar);
    // Activation hands over no item; goToCurrent() reads the list's current one.
    connect(m_hits, &QListWidget::itemActivated, this, [this] { goToCurrent(); });
    connect(&m_search, &WordFinder::Search::found, this, &FindBar::showResult);
    hide();
}

// No search starts here; the hits on show stay until the next search().
void FindBar::setDatabase(const QString &path)
{
    m_search.setDatabase(path);
}

// A category of 0 means that no lesson is on show.
void FindBar::setShownCategory(qint64 category)
{
    m_shownCategory = category;
    m_filter->setEnabled(category != 0);
    // The grid was filled afresh, every row on show: a filter is made again.
    // The choice stays while no lesson is on show, and holds for the next one.
    m_filterShown = false;
    // isHidden() tells whether the bar itself was closed, so a bar that is open inside a hidden
    // parent still gets its new search.
    if (filtering() && !isHidden())
        search();
}

// The tick alone is not enough: with the box ticked and category 0, a search covers all lessons.
bool FindBar::filtering() const
{
    return m_filter->isChecked() && m_shownCategory != 0;
}

void FindBar::open(QWidget *returnFocus)
{
    // Opening a bar already on show keeps the first return target and the record of a visited
    // word. A control inside the bar is not accepted as a target, as it disappears with the bar.
    if (!isVisible()) {
        m_returnFocus = returnFocus && !isAncestorOf(returnFocus) ? returnFocus : nullptr;
        m_wentToWord = false;
    }
    show();
    raise();
    m_query->setFocus(Qt::ShortcutFocusReason);
    m_query->selectAll();
    // The words may have changed since the bar was last open.
    search();
}

void FindBar::closeBar()
{
    if (!isVisible())
        return;
    // The grid must be restored here, because showResult() ignores results once the bar is hidden.
    if (m_filterShown) {
        m_filterShown = false;
        emit showAllWords();
    }
    hide();
    // Taken and cleared before closed() goes out, so a receiver that opens the bar again can set a
    // new target without losing it.
    QWidget *back = m_returnFocus;
    m_returnFocus = nullptr;
    emit closed(m_wentToWord);
    // After a visit to a word the focus is left to the receiver of closed(); otherwise it goes
    // back, provided the old control can still be seen.
    if (!m_wentToWord && back && back->isVisible())
        back->setFocus(Qt::OtherFocusReason);
}

void FindBar::search()
{
    WordFinder::Query query;
    query.text = m_query->text();
    query.exact = m_exact->isChecked();
    query.category = filtering() ? m_shownCategory : 0;
    if (query.text.isEmpty()) {
        // Nothing typed: nothing found, and a filtered grid shows all again.
        m_search.find(query, 0);
        m_pending = true;
        return;
    }
    m_pending = true;
    // The filter is built from the hits themselves, so a list cut at 1000 would keep matching
    // words out of the grid. A filtered search therefore passes -1 in place of that limit.
    m_search.find(query, filtering() ? -1 : listedHits);
}

// Texts and filter follow result.query, the query that was answered, since the box may hold
// something newer by now.
void FindBar::showResult(const WordFinder::Result &result)
{
    m_pending = false;
    // A search that comes back after the bar closed narrows nothing.
    if (isHidden())
        return;
    m_hits->clear();
    const QLocale locale;
    if (!result.error.isEmpty()) {
        m_countText = tr("The words cannot be searched: %1").arg(result.error);
    } else if (result.query.text.isEmpty()) {
        m_countText = tr("Type a part of a word.");
    } else if (result.total == 0) {
        m_countText = tr("No word found.");
    } else if (result.total > result.hits.size()) {
        // With 2500 matches and 1000 hits, the count names both numbers, written in the user's
        // locale.
        m_countText = tr("%1 words found; the first %2 are listed.")
                          .arg(locale.toString(result.total), locale.toString(result.hits.size()));
    } else {
        m_countText = result.total == 1 ? tr("1 word found.") : tr("%1 words found.").arg(locale.toString(result.total));
    }
    m_count->setText(m_countText);
    m_count->setAccessibleName(m_countText);

    QSet<qint64> words;
    for (const WordFinder::Hit &hit : result.hits) {
        const QString word = wordText(hit);
        // Within one lesson the language and lesson would repeat on each row, so the lesson name
        // alone is shown.
        const QString where = result.query.category ? hit.categoryName
                                                    : tr("%1, %2").arg(hit.language, hit.categoryName);
        // Two lines, the word and where it is: a narrow bar cuts neither.
        auto *item = new QListWidgetItem(tr("%1\n    %2").arg(word, where), m_hits);
        item->setData(WordRole, hit.word);
        item->setData(CategoryRole, hit.category);
        item->setToolTip(tr("%1\n%2: %3").arg(word, hit.language, hit.categoryName));
        item->setData(Qt::AccessibleTextRole, tr("%1; %2, lesson %3").arg(word, hit.language, hit.categoryName));
        words.insert(hit.word);
    }
    // The first hit becomes current, so Enter in the text box goes straight to it.
    if (m_hits->count() > 0)
        m_hits->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);

    // Only an answer for the lesson now on show may narrow the grid: a result for lesson 5 that
    // arrives when lesson 7 is shown is listed but not applied. No hits sends an empty set. An
    // emptied query takes the other branch and lifts the filter.
    if (result.query.category && result.query.category == m_shownCategory && filtering() &&
        !result.query.text.isEmpty()) {
        m_filterShown = true;
        emit filterWords(words);
    } else if (m_filterShown) {
        m_filterShown = false;
        emit showAllWords();
    }
    announce(m_countText);
}

// What a screen reader says without the focus moving: the count, on the
// text box the learner types in.
void FindBar::announce(const QString &text)
{
    // Set even when no screen reader is active, so one started later finds the current text. The
    // events below report changes already made; showResult() has set the label's name before this
    // call.
    m_query->setAccessibleDescription(text);
    if (QAccessible::isActive()) {
        QAccessibleEvent description(m_query, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&description);
        QAccessibleEvent name(m_count, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&name);
    }
}

void FindBar::goToCurrent()
{
    QListWidgetItem *item = m_hits->currentItem();
    if (!item && m_hits->count() > 0)
        item = m_hits->item(0);
    if (!item)
        return;
    // Set before the signal, so that a receiver which closes the bar at once gets closed(true) and
    // the focus is not pulled back.
    m_wentToWord = true;
    // Both ids are copied before the signal: a receiver that sets off a new search may clear the
    // list and delete the item.
    const qint64 category = item->data(CategoryRole).toLongLong();
    const qint64 word = item->data(WordRole).toLongLong();
    // Going to a word shows its lesson: a filter of another lesson is gone.
    emit goToWord(category, word);
}

// Moves by 1 or -1 and wraps round. With 5 hits, row 4 forward gives (4 + 1 + 5) % 5 = 0 and row 0
// back gives (0 - 1 + 5) % 5 = 4. Adding count keeps the sum from going negative, where % would
// give -1. With no current row, forward starts at the first hit and back at the last.
void FindBar::step(int by)
{
    const int count = m_hits->count();
    if (count == 0)
        return;
    const int row = m_hits->currentRow();
    const int to = row < 0 ? (by > 0 ? 0 : count - 1) : (row + by + count) % count;
    m_hits->setCurrentRow(to, QItemSelectionModel::ClearAndSelect);
    goToCurrent();
}

// Needs only a filled list, not a visible bar: after closing, the old hits can still be stepped
// through.
void FindBar::next()
{
    step(1);
}

void FindBar::previous()
{
    step(-1);
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // The keypad flag is masked out, so Enter on the number pad counts as a plain key.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (key->key() == Qt::Key_Escape && plain) {
        closeBar();
        return true;
    }
    if (watched == m_query && plain) {
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            goToCurrent();
            return true;
        case Qt::Key_Down:
        case Qt::Key_PageDown:
            if (m_hits->count() > 0) {
                // With no current row, -1 becomes 0, the first hit. The row is read before it is
                // cleared and set again below.
                const int row = std::max(0, m_hits->currentRow());
                m_hits->setFocus(Qt::TabFocusReason);
                // The hit becomes current with the focus in the list, so
                // that a screen reader hears the hit, not only the list.
                m_hits->setCurrentRow(-1);
                m_hits->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
            }
            // The key is consumed even when the list is empty, so the focus stays in the box.
            return true;
        default:
            break;
        }
    }
    if (watched == m_hits && plain) {
        // On the first row, or with none current, Up leaves the list for the text box; further
        // down it moves within the list as usual.
        if (key->key() == Qt::Key_Up && m_hits->currentRow() <= 0) {
            m_query->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        // Letters typed in the list go on with the query.
        if (!key->text().isEmpty() && key->text().at(0).isPrint() && key->key() != Qt::Key_Space) {
            // The reason matters: a Tab reason would select the whole query, and the inserted
            // letter would then replace it instead of going on with it.
            m_query->setFocus(Qt::OtherFocusReason);
            m_query->insert(key->text());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
