/*
 * Lays out two buttons on each side of a sunken caption and passes their clicks on as signals. The
 * bar knows no position and no data: whoever connects to the signals does the moving and sets the
 * caption.
 */
#include "ui/DataSourceBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

DataSourceBar::DataSourceBar(QWidget *parent) : QWidget(parent), m_caption(new QLabel(QStringLiteral("datWords"), this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Each call also appends to the layout, so the order of the calls, with the caption between
    // them, is the order from left to right.
    auto button = [this, layout](const QString &text, const QString &name, void (DataSourceBar::*signal)()) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setAccessibleName(name);
        b->setToolTip(name);
        // A click leaves the keyboard focus in the field being edited.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
        b->setFixedWidth(16);
        connect(b, &QToolButton::clicked, this, signal);
        layout->addWidget(b);
    };
    button(QStringLiteral("|<"), tr("First word"), &DataSourceBar::moveFirst);
    button(QStringLiteral("<"), tr("Previous word"), &DataSourceBar::movePrevious);
    m_caption->setFrameShape(QFrame::Panel);
    m_caption->setFrameShadow(QFrame::Sunken);
    m_caption->setIndent(2);
    // Measured once, from the first caption; setCaption() does not measure again.
    m_caption->setMinimumWidth(m_caption->fontMetrics().horizontalAdvance(m_caption->text()) + 8);
    layout->addWidget(m_caption, 1);
    button(QStringLiteral(">"), tr("Next word"), &DataSourceBar::moveNext);
    button(QStringLiteral(">|"), tr("Last word"), &DataSourceBar::moveLast);
}

void DataSourceBar::setCaption(const QString &caption)
{
    m_caption->setText(caption);
}
