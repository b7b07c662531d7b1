#pragma once

#include <QObject>

class QComboBox;
class QLabel;
class frmGlobal;

// "Window size" on the options tab: 100 %, 125 %, 150 % or 200 %, stored as
// the setting "Zoom".  Qt takes the size only when the program starts, so a
// change asks to restart, as a new database does.
class ZoomOption : public QObject
{
    Q_OBJECT
public:
    explicit ZoomOption(frmGlobal &window);

    // The size the program runs at: the stored one when it started.
    int runningPercent() const { return m_running; }
    QComboBox *box() const { return m_box; }

    // The user chose the entry at `index`.
    void cboZoom_Click(int index);

private:
    frmGlobal &m_window;
    QLabel *m_label;
    QComboBox *m_box;
    int m_running;
};
