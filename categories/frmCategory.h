#pragma once

#include <QDialog>
#include <memory>

class Database;
struct Platform;

namespace Ui {
class frmCategory;
}

// The small dialog that creates a category or changes one: its language
// (picked or typed) and its name.  Created on first use, then only hidden.
class frmCategory : public QDialog
{
    Q_OBJECT
public:
    frmCategory(Platform &platform, Database &db, QWidget *parent = nullptr);
    ~frmCategory() override;

    void ShowLanguages();
    void cmdOK_Click();
    void cmdCancel_Click();

    Ui::frmCategory &form() const { return *ui; }

private:
    void Form_Load();
    void txtCategory_Change();

    Platform &m_platform;
    Database &m_db;
    std::unique_ptr<Ui::frmCategory> ui;
};
