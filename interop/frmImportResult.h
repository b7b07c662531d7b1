#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

// What an import did: the summary, and every category and skipped row in a
// text the user can select and copy.  Not modal: the tree and the grid
// behind it already show the new words.
class frmImportResult : public QDialog
{
    Q_OBJECT
public:
    frmImportResult(const QString &summary, const QString &details, QWidget *parent = nullptr);
    QString details() const;

private:
    QLabel *m_summary;
    QPlainTextEdit *m_details;
};
