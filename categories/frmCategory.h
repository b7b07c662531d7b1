#pragma once

#include <QDialog>
#include <memory>

class Database;
struct Platform;

namespace Ui {
class frmCategory;
}

// The small dialog that creates a category or changes one: its language
// (picked or typed) and its name.  Created on first use, then only hidden;
// its list of languages is filled once, when it is created.
//
// The caller sets the caption, the language text, the category text and the
// tag of txtCategory ("0" for a new category, else the ID being changed),
// then shows it modally; OK writes the category and hides the dialog.
class frmCategory : public QDialog
{
    Q_OBJECT
public:
    frmCategory(Platform &platform, Database &db, QWidget *parent = nullptr);
    ~frmCategory() override;

    // Modal, with the normal pointer whatever work opened it.
    int exec() override;

    void ShowLanguages();
    void cmdOK_Click();
    void cmdCancel_Click();

    // The tag of txtCategory.
    QString categoryTag() const;
    void setCategoryTag(const QString &tag);

    // What the dialog comes up with: the language typed or picked, the
    // category's name.
    void setLanguageText(const QString &language);
    void setCategoryText(const QString &category);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Form_Load();
    void txtCategory_Change();
    void fitToFont();

    Platform &m_platform;
    Database &m_db;
    std::unique_ptr<Ui::frmCategory> ui;
};
