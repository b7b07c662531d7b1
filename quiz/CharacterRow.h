#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QToolButton;

// A row of buttons that type letters an English keyboard lacks into a text
// box: a click, or Alt+1 ... Alt+9 in the box for the first nine, types the
// letter at the box's cursor (over its selection, as typing does); with Shift
// held, the upper-case letter.  The buttons never take the focus, so typing
// goes on in the box.  With no letters to offer the row hides itself.
class CharacterRow : public QWidget
{
    Q_OBJECT
public:
    explicit CharacterRow(QWidget *parent = nullptr);

    // The box the letters go into; its Alt+digit keys and Shift are watched.
    void setTarget(QLineEdit *box);
    QLineEdit *target() const { return m_target; }

    void setCharacters(const QStringList &letters);
    QStringList characters() const { return m_letters; }
    QToolButton *button(int i) const;

    // Types `text` at the box's cursor, replacing its selection; the box's own
    // undo and change signals see it as typed.
    static void typeInto(QLineEdit *box, const QString &text);

    // The 1-based number of an Alt+digit key (1 to 9), or 0 for any other
    // key.  Takes the keys of the digit row and the keypad, also with Shift.
    static int digitOf(const QKeyEvent *event);

signals:
    // A letter went into the box.
    void typed(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void type(int i, bool upper);
    void showCase(bool upper);

    QPointer<QLineEdit> m_target;
    // Compared with the watched object as a plain QObject: the box may be
    // half destroyed when its last events arrive, no longer a QLineEdit.
    const QObject *m_targetObject = nullptr;
    QStringList m_letters;
    QList<QToolButton *> m_buttons;
    bool m_upper = false;
    Qt::KeyboardModifiers m_clickModifiers;
};
