#include "quiz/Corrections.h"

#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "quiz/TestRun.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

Corrections::Corrections(Platform &platform, TestRun &run, const Widgets &widgets, QObject *parent)
    : QObject(parent), m_platform(platform), m_run(run), m_ui(widgets),
      m_wasRight(new QPushButton(tr("I was right"), widgets.tab))
{
    m_wasRight->setObjectName(QStringLiteral("cmdWasRight"));
    // Their keys work anywhere on the tab, and not beyond: elsewhere
    // Ctrl+Shift+Z belongs to the control that has the focus.
    m_ui.tab->addAction(m_ui.takeBack);
    m_ui.tab->addAction(m_ui.wasRight);
    update();
    connect(m_wasRight, &QPushButton::clicked, this, guarded(m_platform, [this] { cmdWasRight_Click(); }));
    connect(m_ui.wasRight, &QAction::triggered, this, guarded(m_platform, [this] { cmdWasRight_Click(); }));
    connect(m_ui.takeBack, &QAction::triggered, this, guarded(m_platform, [this] { mnuTestTakeBack_Click(); }));
    // Ctrl+Shift+Z in the answer box takes the last answer back while there
    // is one; otherwise it redoes typing, as always.
    m_ui.answer->installEventFilter(this);
}

void Corrections::update()
{
    const bool offered = m_run.canCountAsCorrect();
    const QString key = m_ui.wasRight->shortcut().toString(QKeySequence::NativeText);
    // Named by the word it counts: after a take-back the word on show is
    // not always the word of the verdict.
    const QString word = offered ? m_run.verdictWord() : QString();
    const QString tip = word.isEmpty() ? tr("Count the last answer as correct after all (%1)").arg(key)
                                       : tr("Count your answer to %1 as correct after all (%2)").arg(word, key);
    m_wasRight->setEnabled(offered);
    m_wasRight->setAccessibleName(word.isEmpty() ? tr("I was right") : tr("I was right: %1").arg(word));
    m_wasRight->setToolTip(tip);
    m_wasRight->setAccessibleDescription(tip);
    m_ui.wasRight->setEnabled(offered);
    m_ui.wasRight->setText(word.isEmpty() ? tr("&I was right")
                                          : tr("&I was right: %1").arg(QString(word).replace(QLatin1Char('&'),
                                                                                              QLatin1String("&&"))));
    m_ui.takeBack->setEnabled(m_run.canTakeBack());
}

void Corrections::mnuTestTakeBack_Click()
{
    if (!m_run.canTakeBack())
        return;
    m_ui.tabs->setCurrentWidget(m_ui.tab);
    try {
        m_run.takeBack();
    } catch (const Failure &failure) {
        m_platform.dialogs->msgBox(failure.message(), MsgBox::Critical | MsgBox::OKOnly);
    }
    update();
    // The modes that answer with buttons put the focus on them as the word
    // shows; their answer box is put away.
    if (m_ui.answer->isHidden())
        return;
    m_ui.answer->setFocus();
    m_ui.answer->deselect();
    m_ui.answer->end(false);
}

void Corrections::cmdWasRight_Click()
{
    if (!m_run.canCountAsCorrect())
        return;
    try {
        m_run.countAsCorrect();
    } catch (const Failure &failure) {
        m_platform.dialogs->msgBox(failure.message(), MsgBox::Critical | MsgBox::OKOnly);
    }
    update();
    m_ui.answer->setFocus();
}

bool Corrections::eventFilter(QObject *watched, QEvent *event)
{
    // The event type first: the answer box still sends events while the
    // window that owns it is being destroyed.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && watched == m_ui.answer) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Before the box's own redo of typing, while there is an answer to
        // take back.
        const bool takeBackKey = key->key() == Qt::Key_Z &&
                                 (key->modifiers() & ~Qt::KeypadModifier) == (Qt::ControlModifier | Qt::ShiftModifier);
        if (takeBackKey && m_run.canTakeBack()) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                guardEvent(m_platform, [this] { mnuTestTakeBack_Click(); });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
