#pragma once

#include <QWidget>

class QToolButton;

// Two arrow buttons, up above down.  It holds no value: it only says which
// arrow was pressed.  With the keyboard focus, the Up and Down keys press the
// arrows.
class SpinButton : public QWidget
{
    Q_OBJECT
public:
    explicit SpinButton(QWidget *parent = nullptr);
    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

signals:
    void SpinUp();
    void SpinDown();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *m_up;
    QToolButton *m_down;
};
