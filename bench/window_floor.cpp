// An empty Qt window that stays on screen until it is ended: the floor
// every Qt program pays before it shows its first pixel, for the
// side-by-side timing, which ends the program itself once the window has
// drawn and gone quiet.  (bench_startup_floor ends on its own as soon as it
// is idle, which that timing would take for a crash.)
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("empty Qt window"));
    window.resize(800, 600);
    window.show();
    return QApplication::exec();
}
