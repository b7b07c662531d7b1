#pragma once

#include <QCursor>
#include <QList>

// The application-wide mouse pointer.  It is a setting, not a stack: setting
// the hourglass twice and the default once leaves the default.
namespace MousePointer {
void setHourglass();
void setDefault();

// The hourglass belongs to the work, not to a box the work opens: while one
// of these lives (around a modal box or dialog) the pointer is the normal
// one, and whatever pointer the work had comes back when it goes.
class NormalWhileShown
{
public:
    NormalWhileShown();
    ~NormalWhileShown();
    NormalWhileShown(const NormalWhileShown &) = delete;
    NormalWhileShown &operator=(const NormalWhileShown &) = delete;

private:
    QList<QCursor> m_saved; // the outermost first
};
} // namespace MousePointer
