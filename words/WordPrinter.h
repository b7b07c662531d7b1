#pragma once

#include "words/WordSheet.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QPageLayout;
class QPagedPaintDevice;

// A sheet of words on paper, three ways: a word list (English, article and
// foreign word in columns, under each lesson's heading), a test sheet (the
// asked side with room to write the answer; the answers on pages of their
// own at the end) and flash cards to cut out (a page of fronts, then a page
// of their backs, mirrored so that printing on both sides puts each back
// behind its front).  Every page carries the sheet's title and its number.
// Long words wrap, never cut; right-to-left words are set right-to-left.
namespace WordPrinter {

enum class Layout { List, Test, Cards };
// Which side a test sheet asks; Mixed picks for each word.
enum class Direction { EnglishToForeign, ForeignToEnglish, Mixed };

struct Options
{
    Layout layout = Layout::List;
    Direction direction = Direction::EnglishToForeign;
    quint32 seed = 1; // Mixed: the same seed, the same sheet
};

// Draws on `device` from its first page; returns the number of pages.
int render(QPagedPaintDevice &device, const WordSheet &sheet, const Options &options);

// The sheet as a PDF file's bytes, made in memory: A4 with margins of 15 mm,
// or the page a print dialog chose.
QByteArray pdf(const WordSheet &sheet, const Options &options);
QByteArray pdf(const WordSheet &sheet, const Options &options, const QPageLayout &page);

// What the command line's --print-pdf runs: the words read, laid out, as PDF.
std::function<QByteArray(Database &, QChar, qint64, const QString &, const QString &)> pdfMaker();

// Names as the command line and the preview give them.
bool layoutNamed(const QString &name, Layout *layout);
bool directionNamed(const QString &name, Direction *direction);

} // namespace WordPrinter
