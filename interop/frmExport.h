#pragma once

#include "interop/Exporter.h"

#include <QDialog>
#include <memory>

namespace Ui {
class frmExport;
}

// Gathers where and how to export what the tree has selected: the format,
// the file, and for KVTML of everything the one language.
class frmExport : public QDialog
{
    Q_OBJECT
public:
    struct Setup
    {
        ExportSelection selection;
        QString description;            // "the category "Animals" of German"
        QString suggestedName;          // file name without extension
        QList<LanguageName> languages;  // for KVTML of everything
    };
    explicit frmExport(const Setup &setup, QWidget *parent = nullptr);
    ~frmExport() override;

    bool kvtml() const;
    QString fileName() const;
    // The selection to export; KVTML of everything becomes the chosen language.
    ExportSelection selection() const;


private:
    void update();

    Setup m_setup;
    std::unique_ptr<Ui::frmExport> ui;
};
