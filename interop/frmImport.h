#pragma once

#include "interop/ImportTable.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <memory>

namespace Ui {
class frmImport;
}

// Gathers the choices of an import: the text's encoding and separator,
// which column is English and which the foreign language, the language and
// category the words go to, splitting articles, the file's separator
// between a word's alternatives and skipping duplicates (for another
// learner's vocabulary database: whether its answers come too),
// with a preview of the first rows as they will be stored, the encoding
// used, the lines with stray bytes and a quote that never closes.  It
// stores nothing itself.
class frmImport : public QDialog
{
    Q_OBJECT
public:
    struct Setup
    {
        QString path;
        QString openDatabase;       // refused as a file to import
        QStringList languages;      // the database's, for the language box
        QString selectedLanguage;   // the tree's selected language, if any
        QString selectedCategory;   // the tree's selected category, if any
        // The articles the database's words of a language use.
        std::function<QStringList(const QString &language)> articlesOf;
        // The choices the last import of a file of the same format ended
        // with; one not kept leaves the dialog's own preset.
        struct Kept
        {
            std::optional<bool> splitArticles, skipDuplicates, withAnswers;
            std::optional<int> alternatives; // the index in the box
        };
        std::function<Kept(ImportFormat)> kept;
    };
    // What to keep for the next import of this format.
    Setup::Kept keptChoices() const;

    // Reads the file; throws Failure when it cannot.
    explicit frmImport(const Setup &setup, QWidget *parent = nullptr);
    ~frmImport() override;

    const ImportTable &table() const { return m_table; }
    ImportChoices choices() const;
    // The splitter for the chosen language and the file's article table.
    ArticleSplitter splitter() const;


private:
    void reread();
    void fillColumns();
    void updatePreview();

    Setup m_setup;
    ImportTable m_table;
    QString m_readProblem; // why the file cannot be read with the chosen encoding or separator
    ImportChoices m_defaults;
    std::unique_ptr<Ui::frmImport> ui;
    bool m_filling = false;
};
