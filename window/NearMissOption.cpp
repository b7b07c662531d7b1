/*
 * Keeps a check box, its stored number and the test run's rules in step. restoreOption() goes from
 * the settings to the box and the rules; a click goes from the box to the rules and the settings.
 */
#include "window/NearMissOption.h"

#include "app/ErrorHandling.h"
#include "quiz/TestRun.h"
#include "settings/Registry.h"
#include "settings/basRegistry.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace {
const QString valueName = QStringLiteral("CountNearMisses");
}

NearMissOption::NearMissOption(Platform &platform, Registry &registry, TestRun &run, QWidget *tab, QWidget *beside,
                               QWidget *column)
    : QObject(tab), m_platform(platform), m_registry(registry), m_run(run),
      m_box(new QCheckBox(tr("Count near &misses"), tab))
{
    m_box->setObjectName(QStringLiteral("chkCountNearMisses"));
    m_box->setToolTip(tr("An answer a letter or two away from a long word, or wrong only in its accents, "
                         "counts as \"Almost\" and leaves the word's weight as it was"));
    m_box->adjustSize();
    const QRect next = beside->geometry();
    // Whichever is further right: with the column at 200 and the neighbour at 10 with a preferred
    // width of 120, 146 loses to 200.
    const int left = qMax(column->x(), beside->x() + beside->sizeHint().width() + 16);
    m_box->move(left, next.top() + (next.height() - m_box->height()) / 2);
    connect(m_box, &QCheckBox::toggled, this, guarded(m_platform, [this] { chkCountNearMisses_Click(); }));
}

void NearMissOption::restoreOption(Handler &on)
{
    on([&] {
        bool onNow = false;
        const std::optional<qint32> stored = basRegistry::StoredLong(m_registry, settingsKey(), valueName);
        // An empty optional equals neither number, so the value is read only when there is one.
        // Any other number counts as no choice: unless the key was newly made, the option is then
        // off and nothing is written.
        if (stored == 0 || stored == 1) {
            onNow = *stored == 1;
        } else if (m_registry.madeKey(settingsKey())) {
            // A learner's first start: stored, so that the next start, which
            // finds these settings made before, keeps it.
            onNow = true;
            basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), valueName, 1);
        }
        m_restoring = true;
        // With its signals blocked the box cannot reach the click handler, which would write the
        // setting back; that is why apply() is called directly below.
        const QSignalBlocker quiet(m_box);
        m_box->setChecked(onNow);
        m_restoring = false;
        apply(onNow);
    });
}

void NearMissOption::chkCountNearMisses_Click()
{
    const bool on = m_box->isChecked();
    apply(on);
    if (!m_restoring)
        basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), valueName, on ? 1 : 0);
}

void NearMissOption::apply(bool on)
{
    // Changes one field in a copy of the current rules, so the others keep their values.
    AnswerCheck::Rules rules = m_run.rules();
    rules.nearMisses = on;
    m_run.setRules(rules);
}
