// The least a Qt Widgets program does to show a window: an empty QWidget,
// ended as soon as it is on screen and idle.  The floor for the start-up
// figure; started by bench_startup the same way as the program.  With
// --text the window shows one label instead, which adds what any window
// with text pays once: the font configuration and the font database.
#include "bench/Idle.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    EventCounter events(&app);
    QApplication::setApplicationName(QStringLiteral("velko-VOCABULARY"));
    QApplication::setOrganizationName(QStringLiteral("velko-SOFTWARE"));
    const bool text = argc > 1 && qstrcmp(argv[1], "--text") == 0;
    QWidget empty;
    QLabel label(QStringLiteral("velko-VOCABULARY"));
    QWidget &window = text ? static_cast<QWidget &>(label) : empty;
    window.show();
    const bool settled = settle(events, &window);
    std::fflush(nullptr);
    std::_Exit(settled ? 0 : 1);
}
