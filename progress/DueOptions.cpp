/*
 * Puts two number boxes on a tab, fills them from the settings and writes each change back. The
 * constructor calls restoreOptions() before it connects the boxes; later changes go to store(),
 * which saves first and then tells m_changed. A new retention with an open database puts a
 * DueRecompute in between, and m_changed waits for its end.
 */
#include "progress/DueOptions.h"

#include "app/ErrorHandling.h"
#include "app/Platform.h"
#include "db/Database.h"
#include "progress/DueRecompute.h"
#include "progress/WordMemory.h"
#include "settings/basRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <utility>


DueOptions::DueOptions(Platform &platform, Registry &registry, QWidget *tab, QWidget *above, int left,
                       std::function<void()> changed, std::function<std::shared_ptr<Database>()> database)
    : QObject(tab), m_platform(platform), m_registry(registry), m_changed(std::move(changed)),
      m_database(std::move(database)),
      m_retentionLabel(new QLabel(tr("&Retention:"), tab)), m_retention(new QSpinBox(tab)),
      m_newLabel(new QLabel(tr("New words a &day:"), tab)), m_newPerDay(new QSpinBox(tab))
{
    m_retentionLabel->setObjectName(QStringLiteral("lblRetention"));
    m_retention->setObjectName(QStringLiteral("spnRetention"));
    m_retentionLabel->setBuddy(m_retention);
    // The same limits as the check in restoreOptions(): change both together.
    m_retention->setRange(70, 99);
    m_retention->setSuffix(tr(" %"));
    m_retention->setAccessibleName(tr("Desired retention"));
    m_retention->setToolTip(tr("How many of the due words you want still to know when they are asked: "
                               "higher means shorter gaps and more reviews"));
    m_newLabel->setObjectName(QStringLiteral("lblNewPerDay"));
    m_newPerDay->setObjectName(QStringLiteral("spnNewPerDay"));
    m_newLabel->setBuddy(m_newPerDay);
    m_newPerDay->setRange(0, 999);
    m_newPerDay->setAccessibleName(tr("New words a day"));
    m_newPerDay->setToolTip(tr("At most this many words never asked join the due words each day"));
    // The box's typing field is what a screen reader lands on: it says the same.
    for (QSpinBox *box : {m_retention, m_newPerDay})
        if (auto *edit = box->findChild<QLineEdit *>())
            edit->setAccessibleName(box->accessibleName());
    // Needs the ranges set, as setValue() clamps to them: a stored 200 new words would become 99
    // under a spin box's default maximum.
    restoreOptions();
    // Under the voices, from their label's column: the new words, then the
    // retention.
    const int top = above->geometry().bottom() + 8;
    const int height = qMax(m_newPerDay->sizeHint().height(), m_newLabel->sizeHint().height());
    int x = left;
    for (const auto &[label, box] : {std::pair<QLabel *, QSpinBox *>{m_newLabel, m_newPerDay},
                                     std::pair<QLabel *, QSpinBox *>{m_retentionLabel, m_retention}}) {
        label->setGeometry(x, top, label->sizeHint().width(), height);
        // right() is the last pixel inside: a label at 10, 100 wide, ends at 109, so its box
        // starts at 116.
        box->setGeometry(label->geometry().right() + 7, top, box->sizeHint().width(), height);
        x = box->geometry().right() + 24;
    }

    connect(m_retention, &QSpinBox::valueChanged, this, guarded(m_platform, [this](int value) {
                store(QStringLiteral("DesiredRetention"), value);
            }));
    connect(m_newPerDay, &QSpinBox::valueChanged, this, guarded(m_platform, [this](int value) {
                store(QStringLiteral("NewWordsPerDay"), value);
            }));
}

void DueOptions::restoreOptions()
{
    // Once the boxes are connected, setValue() reaches store() when the value differs; without the
    // flag, reading the settings would write them and start a recompute.
    m_restoring = true;
    const std::optional<qint32> retention =
        basRegistry::StoredLong(m_registry, settingsKey(), QStringLiteral("DesiredRetention"));
    // A missing or out-of-range value gives the default; setValue() alone would raise a stored 65
    // to 70.
    m_retention->setValue(retention && *retention >= 70 && *retention <= 99 ? *retention
                                                                            : WordMemory::defaultRetentionPercent);
    const std::optional<qint32> fresh = basRegistry::StoredLong(m_registry, settingsKey(), QStringLiteral("NewWordsPerDay"));
    m_newPerDay->setValue(fresh && *fresh >= 0 && *fresh <= 999 ? *fresh : WordMemory::defaultNewPerDay);
    m_restoring = false;
}

void DueOptions::store(const QString &name, int value)
{
    if (m_restoring)
        return;
    basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), name, value);
    // A new retention: every due day again, off the window's way; a value
    // changed again meanwhile starts over from there.
    const std::shared_ptr<Database> db =
        name == QLatin1String("DesiredRetention") && m_database ? m_database() : nullptr;
    if (db && db->isOpen()) {
        // Ends a run still going for the previous value: after 90, 91, 92 in quick succession only
        // the run for 92 reports.
        delete m_recompute;
        m_recompute = new DueRecompute(db, WordMemory::parametersFor(value), this);
        connect(m_recompute, &DueRecompute::finished, this, [this] {
            // The signal comes from this object's own timer handler, so a plain delete here would
            // destroy it while it runs. The pointer is cleared before m_changed, which may lead
            // back to store() and its delete.
            m_recompute->deleteLater();
            m_recompute = nullptr;
            if (m_changed)
                m_changed();
        });
        m_recompute->start();
        return;
    }
    // No recompute to wait for, so the change is told at once.
    if (m_changed)
        m_changed();
}
