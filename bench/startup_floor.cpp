// The least a Qt Widgets program does to show a window: an empty QWidget,
// ended as soon as it is on screen and idle.  The floor for the start-up
// figure; started by bench_startup the same way as the program.  With
// --text the window shows one label instead, which adds what any window
// with text pays once: the font configuration and the font database.  With
// --splash it first shows a splash as the program does (a frameless window
// with the program's icon and a line of text, settled on screen), then the
// label: the least a program with a required splash can do, and so the fair
// floor for the program's start-up.
#include "bench/Idle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    EventCounter events(&app);
    QApplication::setApplicationName(QStringLiteral("velko-VOCABULARY"));
    QApplication::setOrganizationName(QStringLiteral("velko-SOFTWARE"));
    const bool splash = argc > 1 && qstrcmp(argv[1], "--splash") == 0;
    const bool text = splash || (argc > 1 && qstrcmp(argv[1], "--text") == 0);
    if (splash) {
        QWidget intro(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
        auto *layout = new QHBoxLayout(&intro);
        auto *icon = new QLabel;
        icon->setPixmap(QPixmap(QStringLiteral(VELKO_SPLASH_ICON)).scaled(32, 32));
        layout->addWidget(icon);
        layout->addWidget(new QLabel(QStringLiteral("velko-VOCABULARY is starting")));
        intro.show();
        if (!settle(events, &intro))
            std::_Exit(1);
    }
    QWidget empty;
    QLabel label(QStringLiteral("velko-VOCABULARY"));
    QWidget &window = text ? static_cast<QWidget &>(label) : empty;
    window.show();
    const bool settled = settle(events, &window);
    std::fflush(nullptr);
    std::_Exit(settled ? 0 : 1);
}
