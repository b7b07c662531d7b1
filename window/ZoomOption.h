#pragma once

#include <QObject>
#include <functional>

class QComboBox;
class QLabel;
class Registry;
struct Platform;

// "Window size" on the options tab: 100 %, 125 %, 150 % or 200 %, stored as
// the setting "Zoom".  Qt takes the size only when the program starts, so a
// change asks to restart, as a new database does.
class ZoomOption : public QObject
{
    Q_OBJECT
public:
    // The box goes on `tab`, under `above`; `exitProgram` ends the program
    // when the learner restarts at once.
    ZoomOption(Platform &platform, Registry &registry, QWidget *tab, QWidget *above, std::function<void()> exitProgram);

    // The size the program runs at: the stored one when it started.
    int runningPercent() const { return m_running; }
    QComboBox *box() const { return m_box; }
    QLabel *label() const { return m_label; }

    // The user chose the entry at `index`.
    void cboZoom_Click(int index);

private:
    Platform &m_platform;
    Registry &m_registry;
    std::function<void()> m_exitProgram;
    QLabel *m_label;
    QComboBox *m_box;
    int m_running;
};
