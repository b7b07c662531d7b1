// The least a Qt Widgets program does to show a window: an empty QWidget,
// ended as soon as it is on screen and idle.  The floor for the start-up
// figure; started by bench_startup the same way as the program.
#include "bench/Idle.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    EventCounter events(&app);
    QApplication::setApplicationName(QStringLiteral("velko-VOCABULARY"));
    QApplication::setOrganizationName(QStringLiteral("velko-SOFTWARE"));
    QWidget window;
    window.show();
    const bool settled = settle(events, &window);
    std::fflush(nullptr);
    std::_Exit(settled ? 0 : 1);
}
