/*
 * Backs the export dialog: it turns the user's picks into a format, a path and a selection, and
 * writes no file itself. Apart from the setup, the state lives in the widgets, so the getters read
 * the controls at the moment of the call. Changes of format or path end in update(), which shows
 * or hides the language box and decides whether Export can be pressed.
 */
#include "interop/frmExport.h"

#include "ui_frmExport.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

frmExport::frmExport(const Setup &setup, QWidget *parent)
    : QDialog(parent), m_setup(setup), ui(std::make_unique<Ui::frmExport>())
{
    ui->setupUi(this);
    ui->cmdButtons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Export"));
    ui->lblWhat->setText(QStringLiteral("Exports %1.").arg(setup.description));
    for (const LanguageName &language : setup.languages)
        ui->cboLanguage->addItem(language.name, language.id);
    const QString folder = QDir::homePath();
    ui->txtFile->setText(QDir::toNativeSeparators(QDir(folder).filePath(setup.suggestedName + QStringLiteral(".tsv"))));

    connect(ui->optKvtml, &QRadioButton::toggled, this, [this](bool on) {
        // The file's extension follows the format.
        QString path = ui->txtFile->text();
        const QFileInfo info(path);
        const QString wanted = on ? QStringLiteral("kvtml") : QStringLiteral("tsv");
        if (!info.fileName().isEmpty() && info.suffix().compare(wanted, Qt::CaseInsensitive) != 0) {
            const QString suffix = info.suffix();
            // A known extension is replaced, any other is kept: on the way to KVTML, "words.tsv"
            // becomes "words.kvtml" but "words.txt" becomes "words.txt.kvtml". chop() leaves the
            // dot standing, so only the other branch adds one.
            if (suffix.compare(QLatin1String("tsv"), Qt::CaseInsensitive) == 0 ||
                suffix.compare(QLatin1String("kvtml"), Qt::CaseInsensitive) == 0)
                path.chop(suffix.size());
            else
                path += QLatin1Char('.');
            ui->txtFile->setText(path + wanted);
        }
        // Needed even when the path stayed the same, because the language box depends on the
        // format.
        update();
    });
    connect(ui->txtFile, &QLineEdit::textChanged, this, [this] { update(); });
    connect(ui->cmdBrowse, &QPushButton::clicked, this, [this] {
        const QString filter = kvtml() ? QStringLiteral("KVTML (*.kvtml)") : QStringLiteral("Tab-separated text (*.tsv)");
        const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Export Words"), ui->txtFile->text(), filter);
        if (!chosen.isEmpty())
            ui->txtFile->setText(QDir::toNativeSeparators(chosen));
    });
    connect(ui->cmdButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->cmdButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    update();
}

frmExport::~frmExport() = default;

bool frmExport::kvtml() const
{
    return ui->optKvtml->isChecked();
}

QString frmExport::fileName() const
{
    return QDir::fromNativeSeparators(ui->txtFile->text().trimmed());
}

ExportSelection frmExport::selection() const
{
    // Works on a copy, so going back to tab-separated text exports everything again.
    ExportSelection selection = m_setup.selection;
    if (kvtml() && selection.scope == ExportSelection::Everything) {
        selection.scope = ExportSelection::Language;
        selection.id = ui->cboLanguage->currentData().toLongLong();
    }
    return selection;
}

// Hides QWidget::update(): a call inside this class adjusts the controls and does not schedule a
// repaint.
void frmExport::update()
{
    const bool chooseLanguage = kvtml() && m_setup.selection.scope == ExportSelection::Everything;
    ui->lblLanguage->setVisible(chooseLanguage);
    ui->cboLanguage->setVisible(chooseLanguage);
    ui->cmdButtons->button(QDialogButtonBox::Ok)
        ->setEnabled(!fileName().isEmpty() && (!chooseLanguage || ui->cboLanguage->count() > 0));
}
