#include "ui/ZoomOption.h"

#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/Messages.h"
#include "app/Platform.h"
#include "settings/WindowZoom.h"
#include "settings/basRegistry.h"
#include "ui/frmGlobal.h"
#include "ui_frmGlobal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

ZoomOption::ZoomOption(frmGlobal &window)
    : QObject(&window), m_window(window), m_label(new QLabel(tr("&Window size:"), window.form().tabOptions)),
      m_box(new QComboBox(window.form().tabOptions)), m_running(WindowZoom::storedPercent(window.registry()))
{
    m_label->setObjectName(QStringLiteral("lblZoom"));
    m_box->setObjectName(QStringLiteral("cboZoom"));
    m_label->setBuddy(m_box);
    m_box->setAccessibleName(tr("Window size"));
    m_box->setToolTip(tr("Draw the whole program larger; takes effect at the next start"));
    for (const int percent : WindowZoom::choices())
        m_box->addItem(tr("%1 %").arg(percent), percent);
    m_box->setCurrentIndex(int(WindowZoom::choices().indexOf(m_running)));

    // Under the tabs option, in its column.
    const QRect above = window.form().chkTabsStyle->geometry();
    m_label->adjustSize();
    m_box->adjustSize();
    const int top = above.bottom() + 12;
    const int height = qMax(m_box->sizeHint().height(), m_label->sizeHint().height());
    m_label->setGeometry(above.left(), top, m_label->sizeHint().width(), height);
    m_box->setGeometry(m_label->geometry().right() + 7, top, m_box->sizeHint().width(), height);

    connect(m_box, &QComboBox::activated, this,
            [this](int index) { guardEvent(m_window.platform(), [&] { cboZoom_Click(index); }); });
}

void ZoomOption::cboZoom_Click(int index)
{
    const int percent = m_box->itemData(index).toInt();
    basRegistry::SetRegistryLong(m_window.platform(), m_window.registry(), settingsKey(), QStringLiteral("Zoom"),
                                 percent);
    if (percent == m_running)
        return;
    Dialogs &dialogs = *m_window.platform().dialogs;
    if (dialogs.msgBox(basPrograms::ResStrings(dialogs, 26), MsgBox::YesNo | MsgBox::Question) == MsgBox::Yes)
        m_window.mnuCategoryExit_Click();
}
