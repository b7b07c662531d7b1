/*
 * Offers the window sizes in a box and stores the one picked. The size in force is read once, at
 * construction, and kept in m_running, against which a later pick is compared to decide whether to
 * offer a restart. The box itself resizes nothing.
 */
#include "window/ZoomOption.h"

#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/Messages.h"
#include "app/Platform.h"
#include "settings/WindowZoom.h"
#include "settings/basRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

ZoomOption::ZoomOption(Platform &platform, Registry &registry, QWidget *tab, QWidget *above,
                       std::function<void()> exitProgram)
    : QObject(tab), m_platform(platform), m_registry(registry), m_exitProgram(std::move(exitProgram)),
      m_label(new QLabel(tr("&Window size:"), tab)), m_box(new QComboBox(tab)),
      m_running(WindowZoom::storedPercent(registry))
{
    m_label->setObjectName(QStringLiteral("lblZoom"));
    m_box->setObjectName(QStringLiteral("cboZoom"));
    m_label->setBuddy(m_box);
    m_box->setAccessibleName(tr("Window size"));
    m_box->setToolTip(tr("Draw the whole program larger; takes effect at the next start"));
    for (const int percent : WindowZoom::choices())
        m_box->addItem(tr("%1 %").arg(percent), percent);
    // A size that is not among the choices gives -1, which leaves the box without a selection.
    m_box->setCurrentIndex(int(WindowZoom::choices().indexOf(m_running)));

    // Under the tabs option, in its column.
    const QRect over = above->geometry();
    m_label->adjustSize();
    m_box->adjustSize();
    const int top = over.bottom() + 12;
    const int height = qMax(m_box->sizeHint().height(), m_label->sizeHint().height());
    m_label->setGeometry(over.left(), top, m_label->sizeHint().width(), height);
    m_box->setGeometry(m_label->geometry().right() + 7, top, m_box->sizeHint().width(), height);

    connect(m_box, &QComboBox::activated, this,
            guarded(m_platform, [this](int index) { cboZoom_Click(index); }));
}

void ZoomOption::cboZoom_Click(int index)
{
    const int percent = m_box->itemData(index).toInt();
    // Stored before the comparison, so that going back to the running size replaces another pick:
    // running at 100, choosing 150 and then 100 stores 100 and asks nothing the second time.
    basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("Zoom"),
                                 percent);
    if (percent == m_running)
        return;
    Dialogs &dialogs = *m_platform.dialogs;
    // Answering No keeps the stored size for the next start.
    if (dialogs.msgBox(basPrograms::ResStrings(dialogs, 26), MsgBox::YesNo | MsgBox::Question) == MsgBox::Yes)
        m_exitProgram();
}
