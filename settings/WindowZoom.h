#pragma once

#include <QByteArray>
#include <QList>

class Registry;

// The "Window size" option: the whole program drawn larger, for screens that
// make the classic 640 x 480 layout a stamp.  Qt scales every window,
// font and dialog by one factor, which it takes only before the first window
// is made: a change waits for the next start.
namespace WindowZoom {

// The sizes offered, in percent; the first is the default.
QList<int> choices();

// The stored setting "Zoom", or 100 when there is none or it holds a size
// not offered.  Reads the settings store directly, with no message boxes:
// it runs before the application object exists.
int storedPercent(Registry &registry);

// What QT_SCALE_FACTOR becomes: the zoom times any factor the environment
// already asks for (a user's own QT_SCALE_FACTOR keeps its effect).  The
// desktop's own scaling of a high-density screen comes on top of both.
QByteArray scaleFactor(int percent, const QByteArray &environmentFactor);

// Sets QT_SCALE_FACTOR for the stored zoom; call before QApplication.
// Leaves the environment alone at 100 %.
void applyStoredZoom(Registry &registry);

} // namespace WindowZoom
