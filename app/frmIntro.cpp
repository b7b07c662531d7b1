#include "app/frmIntro.h"

#include "app/Messages.h"
#include "app/Platform.h"
#include "ui/WidgetResources.h"
#include "ui_frmIntro.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>

frmIntro::frmIntro(Platform &platform, QWidget *parent)
    // A borderless tool window stays out of the task bar.  (A splash-screen
    // window would do too, but Qt cannot show one modally: the About box
    // would never return.)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint), ui(std::make_unique<Ui::frmIntro>())
{
    initWidgetResources();
    ui->setupUi(this);
    // Without Times New Roman the desktop's stand-in may be wider; the name
    // must not be cut off by the notice beside it.
    QFont nameFont = ui->Label1->font();
    while (nameFont.pointSizeF() > 8
           && QFontMetrics(nameFont).horizontalAdvance(ui->Label1->text()) > ui->Label1->contentsRect().width())
        nameFont.setPointSizeF(nameFont.pointSizeF() - 0.5);
    ui->Label1->setFont(nameFont);
    ui->lblCopyright->setText(basPrograms::ResStrings(*platform.dialogs, 1));
    ui->cmdOk->setVisible(false);
    setCursor(Qt::WaitCursor);
    // accept() hides the box and also ends a modal showing (hide() alone
    // would leave the About command waiting).
    connect(ui->cmdOk, &QPushButton::clicked, this, &QDialog::accept);
}

frmIntro::~frmIntro() = default;

void frmIntro::SetStatus(const QString &vstrText, qint32 vlngSchritt, qint32 vlngInsgesamt)
{
    if (!vstrText.isEmpty())
        ui->lblStatus->setText(vstrText);
    if (vlngSchritt >= 0)
        ui->pbrStatus->setValue(vlngSchritt);
    if (vlngInsgesamt > 0)
        ui->pbrStatus->setMaximum(vlngInsgesamt);
    emit statusShown(ui->lblStatus->text(), ui->pbrStatus->value(), ui->pbrStatus->maximum());
    QCoreApplication::processEvents();
}

void frmIntro::becomeAboutBox()
{
    m_aboutBox = true;
    unsetCursor();
    ui->cmdOk->setVisible(true);
    ui->cmdOk->setDefault(true);
}

void frmIntro::reject()
{
    if (m_aboutBox)
        QDialog::reject();
}

void frmIntro::closeEvent(QCloseEvent *event)
{
    if (m_aboutBox)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
