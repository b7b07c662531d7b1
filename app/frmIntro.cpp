#include "app/frmIntro.h"

#include "app/Messages.h"
#include "app/Platform.h"
#include "ui/WidgetResources.h"
#include "ui_frmIntro.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPalette>
#include <QProgressBar>
#include <QStyle>
#include <QStyleFactory>

#include <cmath>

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
    // Each size tried loads a font of its own: the first guess is the size
    // the measured width scales to, then half points down as needed.
    QFont nameFont = ui->Label1->font();
    const QString name = ui->Label1->text();
    const int room = ui->Label1->contentsRect().width();
    if (const int wide = QFontMetrics(nameFont).horizontalAdvance(name); wide > room) {
        nameFont.setPointSizeF(qMax(8.0, std::floor(2 * nameFont.pointSizeF() * room / wide) / 2));
        while (nameFont.pointSizeF() > 8 && QFontMetrics(nameFont).horizontalAdvance(name) > room)
            nameFont.setPointSizeF(nameFont.pointSizeF() - 0.5);
    }
    ui->Label1->setFont(nameFont);
    // The colours by palette, not style sheet: a sheet on any control makes
    // each control under it match rules and be painted through the sheet's
    // style, paid again at every status line.
    QPalette backdrop = ui->Picture1->palette();
    QLinearGradient blue(0, 0, 1, 1);
    blue.setCoordinateMode(QGradient::ObjectBoundingMode);
    blue.setColorAt(0, QColor(0x0d, 0x47, 0xa1));
    blue.setColorAt(1, QColor(0x64, 0xb5, 0xf6));
    backdrop.setBrush(QPalette::Window, blue);
    ui->Picture1->setPalette(backdrop);
    ui->Picture1->setAutoFillBackground(true);
    for (QLabel *onBlue : {ui->Label1, ui->Label3}) {
        QPalette white = onBlue->palette();
        white.setColor(QPalette::WindowText, Qt::white);
        onBlue->setPalette(white);
    }
    QPalette notice = ui->lblCopyright->palette();
    notice.setColor(QPalette::Window, Qt::white);
    notice.setColor(QPalette::WindowText, Qt::black);
    ui->lblCopyright->setPalette(notice);
    ui->lblCopyright->setAutoFillBackground(true);
    ui->lblCopyright->setText(basPrograms::ResStrings(*platform.dialogs, 1));
    ui->cmdOk->setVisible(false);
    if (QStyle *blocks = QStyleFactory::create(QStringLiteral("Windows"))) {
        blocks->setParent(ui->pbrStatus);
        ui->pbrStatus->setStyle(blocks);
    }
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
    // A progress bar paints itself at once on each new value, and the status
    // line would then be painted again by the events below: the bar waits
    // for them too, so the splash is painted once per status, and only where
    // it changed.
    QProgressBar &bar = *ui->pbrStatus;
    const int value = vlngSchritt >= 0 ? vlngSchritt : bar.value();
    const int maximum = vlngInsgesamt > 0 ? vlngInsgesamt : bar.maximum();
    if (value != bar.value() || maximum != bar.maximum()) {
        bar.setUpdatesEnabled(false);
        if (vlngSchritt >= 0)
            bar.setValue(vlngSchritt);
        if (vlngInsgesamt > 0)
            bar.setMaximum(vlngInsgesamt);
        bar.setUpdatesEnabled(true); // asks for one paint, by the events below
    }
    emit statusShown(ui->lblStatus->text(), bar.value(), bar.maximum());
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
