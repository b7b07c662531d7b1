#include "quiz/AskedName.h"

#include "quiz/TestRun.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>

AskedName::AskedName(const TestRun &run, QLineEdit *asked, QLineEdit *answer, QObject *parent)
    : QObject(parent), m_run(run), m_asked(asked), m_answer(answer), m_idleName(answer->accessibleName())
{
    auto *key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), answer, nullptr, nullptr, Qt::WidgetShortcut);
    connect(key, &QShortcut::activated, this, [this] { reread(); });
}

void AskedName::announce(const QString &word)
{
    const QString name = word.isEmpty() ? m_idleName : tr("Answer for: %1").arg(word);
    if (m_answer->accessibleName() != name)
        m_answer->setAccessibleName(name);
}

void AskedName::reread()
{
    if (!m_run.running())
        return;
    // A screen reader speaks a name when it changes, and only then: the name
    // the box already has would be news to nobody.  So the key switches
    // between two wordings of the same word, and every press is heard.
    const QString word = m_asked->text();
    const QString plain = tr("Answer for: %1").arg(word);
    m_answer->setAccessibleName(m_answer->accessibleName() == plain ? tr("Answer for: %1, again").arg(word) : plain);
}
