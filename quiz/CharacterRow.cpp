#include "quiz/CharacterRow.h"

#include "quiz/SpecialCharacters.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

CharacterRow::CharacterRow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rowCharacters"));
    setAccessibleName(tr("Special characters"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addStretch(1);
    hide();
}

void CharacterRow::setTarget(QLineEdit *box)
{
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = box;
    m_targetObject = box;
    if (m_target)
        m_target->installEventFilter(this);
}

QToolButton *CharacterRow::button(int i) const
{
    return i >= 0 && i < m_buttons.size() ? m_buttons.at(i) : nullptr;
}

void CharacterRow::setCharacters(const QStringList &letters)
{
    if (letters == m_letters && m_buttons.size() == letters.size()) {
        setVisible(!letters.isEmpty());
        return;
    }
    m_letters = letters;
    qDeleteAll(m_buttons);
    m_buttons.clear();
    auto *row = static_cast<QHBoxLayout *>(layout());
    // Square buttons a line high, wider only for a letter that needs it.
    const int side = fontMetrics().height() + 6;
    for (int i = 0; i < letters.size(); ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("cmdType_%1").arg(i));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
        b->setMinimumSize(side, side);
        // Down to square when sixteen of them share a narrow box.
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        b->installEventFilter(this);
        connect(b, &QToolButton::clicked, this, [this, i] {
            const Qt::KeyboardModifiers held = m_clickModifiers | QApplication::keyboardModifiers();
            m_clickModifiers = Qt::NoModifier;
            type(i, held.testFlag(Qt::ShiftModifier));
        });
        row->insertWidget(i, b);
        b->show(); // a row already on screen shows new buttons only when told
        m_buttons.append(b);
    }
    m_upper = false;
    showCase(false);
    setVisible(!letters.isEmpty());
    adjustSize();
}

void CharacterRow::showCase(bool upper)
{
    m_upper = upper;
    for (int i = 0; i < m_buttons.size(); ++i) {
        const QString letter = upper ? SpecialCharacters::shifted(m_letters.at(i)) : m_letters.at(i);
        // A lone combining mark is drawn on a dotted circle, as character
        // tables show it.
        const bool mark = letter.size() == 1 && letter.at(0).category() == QChar::Mark_NonSpacing;
        QToolButton *b = m_buttons.at(i);
        b->setText(mark ? QStringLiteral("\u25CC") + letter : letter);
        b->setAccessibleName(tr("Type %1").arg(letter));
        const QString key = i < 9 ? tr(" (Alt+%1)").arg(i + 1) : QString();
        b->setToolTip(tr("Type %1%2; with Shift: %3")
                          .arg(letter, key, SpecialCharacters::shifted(m_letters.at(i))));
    }
}

void CharacterRow::typeInto(QLineEdit *box, const QString &text)
{
    if (!box || box->isReadOnly() || !box->isEnabled())
        return;
    box->insert(text);
}

void CharacterRow::type(int i, bool upper)
{
    if (i < 0 || i >= m_letters.size() || !m_target)
        return;
    const QString text = upper ? SpecialCharacters::shifted(m_letters.at(i)) : m_letters.at(i);
    typeInto(m_target, text);
    emit typed(text);
}

int CharacterRow::digitOf(const QKeyEvent *event)
{
    if (!(event->modifiers() & Qt::AltModifier) || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return 0;
    const int key = event->key();
    if (key >= Qt::Key_1 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    // With Shift the digit row gives its symbols; which ones depends on the
    // keyboard layout, but the keys are the same: X11 numbers them 10 to 18.
    static const QString usSymbols = QStringLiteral("!@#$%^&*(");
    const int symbol = key < 0x80 ? int(usSymbols.indexOf(QChar(key))) : -1;
    if (symbol >= 0)
        return symbol + 1;
    const quint32 scan = event->nativeScanCode();
    if (scan >= 10 && scan <= 18)
        return int(scan) - 9;
    return 0;
}

bool CharacterRow::eventFilter(QObject *watched, QEvent *event)
{
    // Shift is read from the click itself: the application's idea of the
    // held keys lags behind when the row's window is not the active one.
    if (event->type() == QEvent::MouseButtonRelease && watched->parent() == this)
        m_clickModifiers = static_cast<QMouseEvent *>(event)->modifiers();
    if (watched != m_targetObject)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        const int digit = m_letters.isEmpty() ? 0 : digitOf(key);
        if (digit > 0 && digit <= m_letters.size()) {
            // Taken before any shortcut or menu sees it; typed on the press.
            if (event->type() == QEvent::KeyPress)
                type(digit - 1, key->modifiers().testFlag(Qt::ShiftModifier));
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Shift)
            showCase(true);
        break;
    }
    case QEvent::KeyRelease:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Shift)
            showCase(false);
        break;
    case QEvent::FocusOut:
        if (m_upper)
            showCase(false);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
