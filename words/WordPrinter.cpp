/*
 * Lays a WordSheet out as a word list, a test sheet or flash cards on a paged paint device, and
 * can hand the result back as PDF bytes. Both pdf functions and pdfMaker end in render, which runs
 * the same drawing code twice through a Pages cursor: once without a painter to count pages, then
 * with one to draw. Cells measure their text when built and Pages decides the breaks, so a page
 * break or cursor move must not depend on whether there is a painter, or the printed total would
 * be wrong.
 */
#include "words/WordPrinter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTextLayout>
#include <algorithm>
#include <memory>
#include <vector>

namespace WordPrinter {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("WordPrinter", text);
}

// One text laid out to a width: wrapped at word boundaries, or anywhere in a
// word too long for the width, so nothing is ever cut off; a right-to-left
// text is set from the right.
class Cell
{
public:
    // Breaks the whole text into lines at once, so height and line count are known before anything
    // is drawn. The font is measured against the device, so heights are in the device's own units.
    // Lines start at 0 inside the layout; `x` is added only when drawing.
    Cell(const QString &text, const QFont &font, QPaintDevice *device, qreal x, qreal width,
         Qt::Alignment alignment = Qt::AlignLeft)
        : m_layout(text, font, device), m_x(x), m_width(width)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        const bool rightToLeft = text.isRightToLeft();
        option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // Only the default left alignment is mirrored for right-to-left text; a centred or
        // right-aligned cell keeps what it was given.
        if (alignment == Qt::AlignLeft && rightToLeft)
            alignment = Qt::AlignRight;
        option.setAlignment(alignment);
        m_layout.setTextOption(option);
        m_layout.beginLayout();
        // The width has to be set before the height is read, because setLineWidth is what fills
        // the line with text. An invalid line means the text is used up.
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, m_height));
            m_height += line.height();
        }
        m_layout.endLayout();
    }
    int lineCount() const { return m_layout.lineCount(); }
    // Past the last line the height is 0, so a row can take the tallest of its cells at each line
    // even when they have different line counts.
    qreal lineHeight(int line) const { return line < lineCount() ? m_layout.lineAt(line).height() : 0; }
    qreal height() const { return m_height; }
    // Line `line` with its top at `top`.
    void drawLine(QPainter &painter, int line, qreal top) const
    {
        if (line >= lineCount())
            return;
        const QTextLine text = m_layout.lineAt(line);
        // A line draws at its own position plus the point given, so its stored y is taken off
        // first. With y 40 and a wanted top of 100 it passes 60, and the line lands at 100.
        text.draw(&painter, QPointF(m_x, top - text.y()));
    }
    void draw(QPainter &painter, QPointF topLeft) const { m_layout.draw(&painter, topLeft + QPointF(m_x, 0)); }

private:
    QTextLayout m_layout;
    qreal m_x;
    qreal m_width;
    qreal m_height = 0;
};

// A cursor that moves down the content area of one page after another. With a null painter it
// makes the same moves and breaks but draws nothing, which is how pages are counted.
class Pages
{
public:
    // Font sizes are in points and turned into device units through the device's metrics, so the
    // layout holds at any resolution. startPage comes last because it uses the fonts and
    // rectangles set up before it.
    Pages(QPagedPaintDevice &device, QPainter *painter, const QString &title, int pageCount)
        : m_device(device), m_painter(painter), m_title(title), m_pageCount(pageCount)
    {
        m_text.setPointSizeF(11);
        m_bold = m_text;
        m_bold.setBold(true);
        m_heading = m_bold;
        m_heading.setPointSizeF(13);
        m_small = m_text;
        m_small.setPointSizeF(8.5);
        const QFontMetricsF small(m_small, &m_device);
        // Two lines of small print are kept free at the top and bottom. The header and footer take
        // 1.2 of them, which leaves 0.8 of a line between them and the content.
        const qreal band = small.height() * 2;
        m_page = QRectF(0, 0, m_device.width(), m_device.height());
        m_content = m_page.adjusted(0, band, 0, -band);
        m_gap = QFontMetricsF(m_text, &m_device).height() * 0.3;
        startPage();
    }

    QPaintDevice *device() { return &m_device; }
    const QFont &text() const { return m_text; }
    const QFont &bold() const { return m_bold; }
    const QFont &heading() const { return m_heading; }
    const QFont &small() const { return m_small; }
    qreal width() const { return m_content.width(); }
    qreal left() const { return m_content.left(); }
    const QRectF &content() const { return m_content; }
    qreal gap() const { return m_gap; }
    int page() const { return m_pageNumber; }
    QPainter *painter() { return m_painter; }

    void newPage()
    {
        // While counting, only the page number moves on. The device must stay on its first page,
        // where the drawing pass begins.
        if (m_painter)
            m_device.newPage();
        ++m_pageNumber;
        startPage();
    }
    // Can drop below zero after something taller than the page, and the next keep then breaks.
    qreal remaining() const { return m_content.bottom() - m_y; }
    void skip(qreal height) { m_y += height; }
    bool atTop() const { return m_y <= m_content.top(); }

    // Keeps `height` together on a page when it fits on one.
    void keep(qreal height)
    {
        // At the top of a page a break would gain nothing but a blank sheet, so something taller
        // than a page starts there and is split by row.
        if (height > remaining() && !atTop())
            newPage();
    }

    // A row of cells side by side, `extra` room below it (to write in), and
    // a line under the last `underlined` cells' room when asked.  A row
    // taller than a page goes on over the next pages, line by line.
    void row(const std::vector<std::unique_ptr<Cell>> &cells, qreal extra = 0, int underlined = 0,
             qreal underlineFrom = 0)
    {
        int lines = 0;
        qreal total = extra;
        for (const auto &cell : cells) {
            lines = std::max(lines, cell->lineCount());
        }
        // One band for each line, as high as the tallest cell in it: cells of 3 and 1 lines give
        // three bands, and the short cell draws only in the first. There is at least one band, so
        // a row without cells still takes a text line's height.
        std::vector<qreal> bands(size_t(std::max(lines, 1)), 0);
        for (int l = 0; l < lines; ++l) {
            for (const auto &cell : cells)
                bands[size_t(l)] = std::max(bands[size_t(l)], cell->lineHeight(l));
        }
        if (lines == 0)
            bands[0] = QFontMetricsF(m_text, &m_device).height();
        for (const qreal band : bands)
            total += band;
        // The gap below counts too: with 100 left, a row of 90 and a gap of 15 needs 105 and moves
        // to the next page.
        keep(total + m_gap);
        // When the whole row fits after keep, the check in this loop finds room each time; it
        // breaks the page only for a row too tall for a fresh one.
        for (size_t l = 0; l < bands.size(); ++l) {
            if (bands[l] > remaining() && !atTop())
                newPage();
            if (m_painter) {
                for (const auto &cell : cells)
                    cell->drawLine(*m_painter, int(l), m_y);
            }
            m_y += bands[l];
        }
        // The writing room is moved as one piece and is not split between pages.
        if (extra > 0) {
            if (extra > remaining() && !atTop())
                newPage();
            m_y += extra;
        }
        if (underlined && m_painter) {
            // The pen is put back afterwards because text is drawn with the painter's pen too;
            // otherwise the following words would come out grey.
            const QPen old = m_painter->pen();
            // The line's width follows the resolution: 300 dpi gives 300 / 150 = 2 units, and
            // below 150 dpi it stays at 1.
            m_painter->setPen(QPen(Qt::darkGray, std::max<qreal>(1, m_device.logicalDpiY() / 150.0)));
            m_painter->drawLine(QPointF(underlineFrom, m_y), QPointF(m_content.right(), m_y));
            m_painter->setPen(old);
        }
        m_y += m_gap;
    }

private:
    void startPage()
    {
        // The cursor is reset before the painter is looked at, so that the counting pass starts
        // each page at the same height as the drawing pass.
        m_y = m_content.top();
        if (!m_painter)
            return;
        QPainter &p = *m_painter;
        p.setFont(m_small);
        p.setPen(Qt::black);
        const QFontMetricsF small(m_small, &m_device);
        const QRectF top(m_page.left(), m_page.top(), m_page.width(), small.height() * 1.2);
        // The title is shortened in the middle to at most 70% of the width, so its beginning and
        // end both stay readable. The same shortened text is used in the footer.
        const QString title = small.elidedText(m_title, Qt::ElideMiddle, top.width() * 0.7);
        p.drawText(top, int(Qt::AlignLeft | Qt::AlignTop), title);
        const QRectF bottom(m_page.left(), m_page.bottom() - small.height() * 1.2, m_page.width(), small.height() * 1.2);
        // A page count of 0 means that the total is not known, and only the page's own number is
        // printed.
        const QString number = m_pageCount > 0 ? tr("Page %1 of %2").arg(m_pageNumber).arg(m_pageCount)
                                               : tr("Page %1").arg(m_pageNumber);
        p.drawText(bottom, int(Qt::AlignHCenter | Qt::AlignBottom), number);
        p.drawText(bottom, int(Qt::AlignRight | Qt::AlignBottom), title);
    }

    QPagedPaintDevice &m_device;
    // Not owned, and null while counting: code that draws has to test it, code that moves the
    // cursor must run either way.
    QPainter *m_painter;
    QString m_title;
    int m_pageCount;
    int m_pageNumber = 1;
    QFont m_text, m_bold, m_heading, m_small;
    QRectF m_page, m_content;
    qreal m_y = 0;
    qreal m_gap = 0;
};

using Cells = std::vector<std::unique_ptr<Cell>>;

void heading(Pages &pages, const QString &text)
{
    Cells cells;
    cells.push_back(std::make_unique<Cell>(text, pages.heading(), pages.device(), pages.left(), pages.width()));
    // A heading never stands alone at the foot of a page.
    pages.keep(cells.front()->height() + QFontMetricsF(pages.text(), pages.device()).height() * 3);
    // The space above the heading and the gap that row adds below it come to 0.6 + 0.3 = 0.9 of a
    // text line. Of the three lines just kept, about 2.1 remain for what follows. At the top of a
    // page no space is added.
    if (!pages.atTop())
        pages.skip(pages.gap() * 2);
    pages.row(cells);
}

QString lessonTitle(const WordSheet::Lesson &lesson)
{
    return lesson.language + QStringLiteral(" - ") + lesson.name;
}

void noWords(Pages &pages)
{
    Cells cells;
    cells.push_back(std::make_unique<Cell>(tr("No words to print."), pages.text(), pages.device(), pages.left(), pages.width()));
    pages.row(cells);
}

// Each lesson gets a heading, one row of captions and a row for each word. The captions are not
// repeated when a lesson runs on to another page.
void wordList(Pages &pages, const WordSheet &sheet)
{
    const qreal w = pages.width();
    const qreal x = pages.left();
    const qreal gap = pages.gap() * 2;
    // The shares are 42% and 14%, and the foreign word takes the remaining 44%. The gap is taken
    // off the width of the first two cells and not off their positions, so the columns stay
    // aligned while neighbouring texts keep apart.
    const qreal english = w * 0.42, article = w * 0.14;
    const qreal foreign = w - english - article;
    for (const WordSheet::Lesson &lesson : sheet.lessons) {
        heading(pages, lessonTitle(lesson));
        Cells captions;
        captions.push_back(std::make_unique<Cell>(tr("English"), pages.bold(), pages.device(), x, english - gap));
        captions.push_back(std::make_unique<Cell>(tr("Article"), pages.bold(), pages.device(), x + english, article - gap));
        captions.push_back(std::make_unique<Cell>(tr("Foreign language"), pages.bold(), pages.device(),
                                                  x + english + article, foreign));
        pages.row(captions);
        if (lesson.words.isEmpty())
            noWords(pages);
        for (const WordSheet::Word &word : lesson.words) {
            Cells cells;
            cells.push_back(std::make_unique<Cell>(word.english, pages.text(), pages.device(), x, english - gap));
            cells.push_back(std::make_unique<Cell>(word.article, pages.text(), pages.device(), x + english, article - gap));
            cells.push_back(std::make_unique<Cell>(word.foreign, pages.text(), pages.device(), x + english + article, foreign));
            pages.row(cells);
        }
    }
}

// A word with the direction already settled, so that the question pages and the answer pages
// cannot disagree about which side was asked.
struct Asked
{
    QString question;
    QString answer;
};

// Returns one list for each lesson, in the sheet's order. The generator starts from the seed on
// every call, so the counting and drawing passes of render pick the same sides; otherwise lines
// could wrap differently and the page count would not hold.
QVector<QVector<Asked>> askedWords(const WordSheet &sheet, const Options &options)
{
    QRandomGenerator random(options.seed);
    QVector<QVector<Asked>> asked;
    for (const WordSheet::Lesson &lesson : sheet.lessons) {
        QVector<Asked> words;
        for (const WordSheet::Word &word : lesson.words) {
            bool english = options.direction == Direction::EnglishToForeign;
            // bounded(2) gives 0 or 1, and 0 asks the English side. One number is drawn for each
            // word, so the choice depends on the word's place in the sheet as well as on the seed.
            if (options.direction == Direction::Mixed)
                english = random.bounded(2) == 0;
            words.append(english ? Asked{word.english, word.foreignWithArticle()}
                                 : Asked{word.foreignWithArticle(), word.english});
        }
        // An empty lesson adds an empty list, because testSheet looks lessons up here by their
        // index in the sheet.
        asked.append(words);
    }
    return asked;
}

void testSheet(Pages &pages, const WordSheet &sheet, const Options &options)
{
    const QVector<QVector<Asked>> asked = askedWords(sheet, options);
    const qreal w = pages.width();
    const qreal x = pages.left();
    const qreal gap = pages.gap() * 2;
    // Wide enough for four digits and a full stop. The numbers are set from the right in it, so
    // the full stops of 9. and 10. stand under each other.
    const qreal number = QFontMetricsF(pages.text(), pages.device()).horizontalAdvance(QStringLiteral("0000.")) + gap;
    // The question takes 45% of what the number leaves and the answer the other 55%: of 1000
    // units, 450 and 550.
    const qreal question = (w - number) * 0.45;
    const qreal room = QFontMetricsF(pages.text(), pages.device()).height() * 1.2;
    auto lessons = [&](bool answers) {
        // Counting starts again with each call but runs on from lesson to lesson. After a first
        // lesson of 5 words the second begins at 6, on the question pages and again in the
        // answers.
        int n = 0;
        for (qsizetype l = 0; l < sheet.lessons.size(); ++l) {
            heading(pages, lessonTitle(sheet.lessons.at(l)));
            if (asked.at(l).isEmpty())
                noWords(pages);
            for (const Asked &word : asked.at(l)) {
                Cells cells;
                cells.push_back(std::make_unique<Cell>(QString::number(++n) + QLatin1Char('.'), pages.text(),
                                                       pages.device(), x, number - gap, Qt::AlignRight));
                cells.push_back(std::make_unique<Cell>(word.question, pages.text(), pages.device(), x + number,
                                                       question - gap));
                if (answers) {
                    cells.push_back(std::make_unique<Cell>(word.answer, pages.text(), pages.device(),
                                                           x + number + question, w - number - question));
                    pages.row(cells);
                } else {
                    // The writing room is 1.2 text lines below the question, with a line from the
                    // answer column to the right edge. A question of one line thus takes 1 + 1.2 +
                    // 0.3 = 2.5 text lines with the gap.
                    pages.row(cells, room, 1, x + number + question);
                }
            }
        }
    };
    lessons(false);
    pages.newPage();
    heading(pages, tr("Answers"));
    lessons(true);
}

// Cards sit at fixed places in the content area and do not use the cursor. What the counting pass
// sees is therefore only the newPage calls in the last loop, which must stay outside `side`.
void flashCards(Pages &pages, const WordSheet &sheet)
{
    struct Card
    {
        QString front, back, lesson;
    };
    QVector<Card> cards;
    for (const WordSheet::Lesson &lesson : sheet.lessons) {
        for (const WordSheet::Word &word : lesson.words)
            cards.append({word.english, word.foreignWithArticle(), lesson.name});
    }
    if (cards.isEmpty()) {
        noWords(pages);
        return;
    }
    constexpr int columns = 2, rows = 4, perPage = columns * rows;
    const QRectF area = pages.content();
    const qreal cardWidth = area.width() / columns, cardHeight = area.height() / rows;
    const qreal padding = pages.gap() * 3;
    // Draws up to eight cards starting at `first`, the last page holding fewer. It can return
    // early while counting because it neither moves the cursor nor breaks a page.
    auto side = [&](qsizetype first, bool back) {
        QPainter *painter = pages.painter();
        if (!painter)
            return;
        for (int i = 0; i < perPage && first + i < cards.size(); ++i) {
            const Card &card = cards.at(first + i);
            // Card 0 is in column 0 on the front and in 1 - 0 = 1 on the back. Rows do not change,
            // so the sheet has to be turned about its vertical edge for the two sides to meet.
            int column = i % columns;
            // Printed on the back of the sheet, left and right change places.
            if (back)
                column = columns - 1 - column;
            const QRectF box(area.left() + column * cardWidth, area.top() + (i / columns) * cardHeight, cardWidth,
                             cardHeight);
            painter->save();
            painter->setPen(QPen(Qt::gray, std::max<qreal>(1, pages.device()->logicalDpiY() / 150.0), Qt::DashLine));
            painter->drawRect(box);
            painter->restore();
            const QRectF inside = box.adjusted(padding, padding, -padding, -padding);
            painter->setFont(pages.small());
            painter->drawText(inside, int(Qt::AlignLeft | Qt::AlignTop), card.lesson);
            // The word under the lesson's name, never over it.
            const qreal label = QFontMetricsF(pages.small(), pages.device()).height() * 1.5;
            const QRectF wordRoom = inside.adjusted(0, label, 0, 0);
            // The word as large as fits, down to the size of the list's text.
            const QString &text = back ? card.back : card.front;
            QFont font = pages.heading();
            std::unique_ptr<Cell> cell;
            // Tries 20, 18 and so on down to 6 points and stops at the first size that fits. If
            // none does, `cell` and `font` are left at 6 points, and the code below shortens the
            // text.
            for (qreal size = 20; size >= 6; size -= 2) {
                font.setPointSizeF(size);
                cell = std::make_unique<Cell>(text, font, pages.device(), inside.left(), inside.width(), Qt::AlignHCenter);
                if (cell->height() <= wordRoom.height())
                    break;
            }
            painter->save();
            painter->setClipRect(box);
            if (cell->height() <= wordRoom.height()) {
                // Centred in the height left under the label. The x passed on is 0 because the
                // cell adds its own left edge.
                const qreal top = wordRoom.top() + (wordRoom.height() - cell->height()) / 2;
                cell->draw(*painter, QPointF(0, top));
            } else {
                // More than a card holds even in small print (a text of
                // thousands of letters): the lines that fit, and a mark
                // that there is more, never a line cut through.
                const QFontMetricsF marks(font, pages.device());
                // Room for the mark is held back from the start. With a room of 100, a mark of 10
                // and lines of 12, seven lines end at 84; an eighth would reach 96, past 90, so
                // the mark goes at 84.
                qreal top = wordRoom.top();
                for (int line = 0; line < cell->lineCount(); ++line) {
                    if (top + cell->lineHeight(line) > wordRoom.bottom() - marks.height())
                        break;
                    cell->drawLine(*painter, line, top);
                    top += cell->lineHeight(line);
                }
                painter->setFont(font);
                painter->drawText(QRectF(wordRoom.left(), top, wordRoom.width(), marks.height()),
                                  int(Qt::AlignHCenter | Qt::AlignTop), QStringLiteral("…"));
            }
            painter->restore();
        }
    };
    // Each batch of eight takes two pages, fronts and then backs: 9 cards make 4 pages, the last
    // two with a single card.
    for (qsizetype first = 0; first < cards.size(); first += perPage) {
        if (first > 0)
            pages.newPage();
        side(first, false);
        pages.newPage();
        side(first, true);
    }
}

void draw(Pages &pages, const WordSheet &sheet, const Options &options)
{
    // A sheet without lessons is answered here; a lesson without words is left to the layouts,
    // which still print its heading in the list and the test.
    if (sheet.lessons.isEmpty()) {
        noWords(pages);
        return;
    }
    switch (options.layout) {
    case Layout::List:
        wordList(pages, sheet);
        break;
    case Layout::Test:
        testSheet(pages, sheet, options);
        break;
    case Layout::Cards:
        flashCards(pages, sheet);
        break;
    }
}

} // namespace

// Returns 0 when painting cannot begin on the device, and otherwise the number of pages. The
// device's page layout and resolution have to be final by now, because both passes read its size.
int render(QPagedPaintDevice &device, const WordSheet &sheet, const Options &options)
{
    // A first pass counts the pages, for "Page 2 of 5"; the second draws.
    int count = 0;
    {
        Pages pages(device, nullptr, sheet.title, 0);
        draw(pages, sheet, options);
        count = pages.page();
    }
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    // Built only after begin has succeeded, since the constructor already draws the first page's
    // header and footer.
    Pages pages(device, &painter, sheet.title, count);
    draw(pages, sheet, options);
    painter.end();
    return count;
}

QByteArray pdf(const WordSheet &sheet, const Options &options)
{
    return pdf(sheet, options,
               QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                           QPageLayout::Millimeter));
}

QByteArray pdf(const WordSheet &sheet, const Options &options, const QPageLayout &page)
{
    // The inner block ends the writer before the buffer it writes to, and both before the bytes
    // are returned.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(page);
        // Has to come before render, which measures in these units; with sizes in points, a change
        // here alters the precision and not the printed size.
        writer.setResolution(300);
        writer.setTitle(sheet.title);
        writer.setCreator(QStringLiteral("velko-VOCABULARY"));
        render(writer, sheet, options);
    }
    return bytes;
}

// The function returned holds no state. A layout or direction name that is not known leaves the
// default in Options, a list asked from English, and the seed stays 1, so a mixed test comes out
// the same each time.
std::function<QByteArray(Database &, QChar, qint64, const QString &, const QString &)> pdfMaker()
{
    return [](Database &db, QChar kind, qint64 id, const QString &layout, const QString &direction) {
        Options options;
        layoutNamed(layout, &options.layout);
        directionNamed(direction, &options.direction);
        return pdf(WordSheet::read(db, kind, id), options);
    };
}

// Spaces around the name and upper case do not matter: " Cards " is taken as cards. On false,
// `*layout` keeps its value, which lets a caller set a default beforehand.
bool layoutNamed(const QString &name, Layout *layout)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("list"))
        *layout = Layout::List;
    else if (n == QLatin1String("test"))
        *layout = Layout::Test;
    else if (n == QLatin1String("cards"))
        *layout = Layout::Cards;
    else
        return false;
    return true;
}

// The name is that of the side asked: "english" shows the English word and wants the foreign one.
// An unknown name leaves `*direction` as it was.
bool directionNamed(const QString &name, Direction *direction)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("english"))
        *direction = Direction::EnglishToForeign;
    else if (n == QLatin1String("foreign"))
        *direction = Direction::ForeignToEnglish;
    else if (n == QLatin1String("mixed"))
        *direction = Direction::Mixed;
    else
        return false;
    return true;
}

} // namespace WordPrinter
