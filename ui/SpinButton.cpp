/*
 * Mouse and keyboard end in the same two signals. The widget takes the focus itself and its
 * buttons refuse it, so key presses arrive in keyPressEvent(); resizeEvent() places the buttons,
 * as there is no layout.
 */
#include "ui/SpinButton.h"

#include <QKeyEvent>
#include <QToolButton>

SpinButton::SpinButton(QWidget *parent) : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    setFocusPolicy(Qt::StrongFocus);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    m_up->setAccessibleName(tr("More hint letters"));
    m_down->setAccessibleName(tr("Fewer hint letters"));
    for (QToolButton *b : {m_up, m_down}) {
        b->setFocusPolicy(Qt::NoFocus);
        // An arrow held down keeps sending clicked(), and so the signal, until it is let go.
        b->setAutoRepeat(true);
    }
    connect(m_up, &QToolButton::clicked, this, &SpinButton::SpinUp);
    connect(m_down, &QToolButton::clicked, this, &SpinButton::SpinDown);
}

void SpinButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Plus)
        emit SpinUp();
    else if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Minus)
        emit SpinDown();
    else
        QWidget::keyPressEvent(event);
}

void SpinButton::resizeEvent(QResizeEvent *)
{
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    // The lower button takes the odd pixel: a height of 25 splits into 12 and 13.
    m_down->setGeometry(0, half, width(), height() - half);
}
