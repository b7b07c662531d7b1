#pragma once

#include "edit/EditRecording.h"

#include <QObject>
#include <functional>
#include <memory>

class CategoryTree;
class DataSource;
class WordList;
class frmExport;
class frmImport;
class Registry;
struct Platform;

// Category > Import... and Export...: the dialogs gather the choices, the
// core does the work in one transaction, and the tree and grid show the
// result.
class ImportExport : public QObject
{
    Q_OBJECT
public:
    ImportExport(Platform &platform, DataSource &source, CategoryTree &categories, WordList &words, QWidget *parent);
    ~ImportExport() override;

    void mnuCategoryImport_Click();
    void mnuCategoryExport_Click();
    // Called with each dialog before it runs modally; tests drive it here.
    void setDialogWatchers(std::function<void(frmImport &)> import, std::function<void(frmExport &)> exportDialog)
    {
        m_importShown = std::move(import);
        m_exportShown = std::move(exportDialog);
    }

    // Where an import goes as one step that can be undone.
    void setEditSink(EditSink sink) { m_editSink = std::move(sink); }

private:
    EditSink m_editSink;
    std::function<void(frmImport &)> m_importShown;
    std::function<void(frmExport &)> m_exportShown;
    Platform &m_platform;
    DataSource &m_source;
    CategoryTree &m_categories;
    WordList &m_words;
    QWidget *m_parent;
    // The import dialog's choices per format.  The settings file the
    // window uses: each write reads it afresh, so the window's own
    // settings are kept.
    std::unique_ptr<Registry> m_registry;
};
