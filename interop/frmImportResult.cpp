/*
 * Shows the outcome of an import in a window that deletes itself on closing: a selectable summary
 * above a read-only details box, with a button that copies the details but not the summary.
 */
#include "interop/frmImportResult.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmImportResult::frmImportResult(const QString &summary, const QString &details, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImportResult"));
    setWindowTitle(QStringLiteral("Import Words"));
    auto *layout = new QVBoxLayout(this);
    m_summary = new QLabel(summary, this);
    m_summary->setObjectName(QStringLiteral("lblSummary"));
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(m_summary);
    m_details = new QPlainTextEdit(details, this);
    m_details->setObjectName(QStringLiteral("txtDetails"));
    m_details->setReadOnly(true);
    m_details->setAccessibleName(QStringLiteral("Import details"));
    // Has to follow setReadOnly(), which resets the interaction flags and would take keyboard
    // selection away again.
    m_details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_details->setMinimumSize(480, 220);
    layout->addWidget(m_details);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The action role lets Copy run without accepting or rejecting the dialog, so the window stays
    // open.
    QPushButton *copy = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("cmdCopy"));
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(m_details->toPlainText()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
    // Closing destroys the object, so it must be created with new and not used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
}

QString frmImportResult::details() const
{
    return m_details->toPlainText();
}
