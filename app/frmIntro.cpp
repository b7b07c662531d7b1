#include "app/frmIntro.h"

#include "app/Messages.h"
#include "app/Platform.h"
#include "ui_frmIntro.h"

#include <QCoreApplication>

frmIntro::frmIntro(Platform &platform, QWidget *parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint), ui(std::make_unique<Ui::frmIntro>())
{
    ui->setupUi(this);
    ui->lblCopyright->setText(basPrograms::ResStrings(*platform.dialogs, 1));
    ui->cmdOk->setVisible(false);
    setCursor(Qt::WaitCursor);
    connect(ui->cmdOk, &QPushButton::clicked, this, &QDialog::hide);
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
    QCoreApplication::processEvents();
}

void frmIntro::becomeAboutBox()
{
    unsetCursor();
    ui->cmdOk->setVisible(true);
    ui->cmdOk->setDefault(true);
}
