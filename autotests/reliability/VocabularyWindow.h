#pragma once

// The main window on a database file the test names, driven as a user
// drives it: a click on a category node, words typed into the grid's blank
// row and saved by leaving it.  Used by the window tests here and by the
// helper processes the crash and two-instance tests start.

#include "common/TestEnvironment.h"

#include "app/frmIntro.h"
#include "db/Database.h"
#include "settings/DatabaseLocation.h"
#include "settings/Registry.h"
#include "window/frmGlobal.h"
#include "words/WordGrid.h"
#include "words/WordRowsModel.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>

struct VocabularyWindow
{
    // Opens `databasePath` as the stored database; the template copy and
    // the file dialog never come into it.
    explicit VocabularyWindow(const QString &databasePath)
    {
        basPrograms::SaveDatabasePath(env.platform, registry, databasePath);
        window = std::make_unique<frmGlobal>(env.platform, registry, intro);
        window->Form_Load();
        window->show();
    }

    frmGlobal &w() { return *window; }
    WordGrid *grid() { return window->findChild<WordGrid *>(QStringLiteral("grdWords")); }
    WordRowsModel *rows() { return grid()->rows(); }
    QTreeWidget *tree() { return window->findChild<QTreeWidget *>(QStringLiteral("tvwCategories")); }
    int field(const char *name) { return rows()->fieldIndex(QLatin1String(name)); }

    QTreeWidgetItem *node(const QString &key)
    {
        for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
            if (frmGlobal::nodeKey(*it) == key)
                return *it;
        }
        return nullptr;
    }

    // Selects the category's node, which loads its words as a click does.
    bool open(qint32 category)
    {
        QTreeWidgetItem *item = node(QStringLiteral("T %1").arg(category));
        if (!item)
            return false;
        tree()->setCurrentItem(item);
        if (frmGlobal::nodeKey(window->selectedNode()) != frmGlobal::nodeKey(item))
            return false;
        window->RefreshWords(item);
        return true;
    }

    // Types a word into the blank row and leaves the row: true once the
    // word is stored.
    bool typeWord(const QString &english, const QString &foreign)
    {
        if (rows()->newRow() < 0)
            grid()->fetchAll(); // the blank row waits below the last row
        const int row = rows()->newRow();
        return row >= 0 && rows()->setData(rows()->index(row, field("WordEnglish")), english) &&
               rows()->setData(rows()->index(row, field("WordForeign")), foreign) && window->saveWordEdits();
    }

    // Changes the foreign word of a row the grid shows and saves it.
    bool editWord(int row, const QString &foreign)
    {
        return rows()->setData(rows()->index(row, field("WordForeign")), foreign) && window->saveWordEdits();
    }

    TestEnvironment env;
    Registry registry;
    frmIntro intro{env.platform};
    std::unique_ptr<frmGlobal> window;
};

// "english|article|foreign" of a category's words in ID order, read through
// a connection of its own.
inline QStringList storedWords(const QString &databasePath, qint32 category)
{
    auto db = Database::open(databasePath);
    auto rs = db->OpenRecordset(
        QStringLiteral("SELECT WordEnglish, Article, WordForeign FROM Words WHERE Category = %1 ORDER BY ID")
            .arg(category),
        Db::dbOpenSnapshot);
    QStringList out;
    auto shown = [](const QVariant &v) { return v.isNull() ? QStringLiteral("<null>") : v.toString(); };
    for (; !rs->EOF_(); rs->MoveNext()) {
        out << shown(rs->Field(QStringLiteral("WordEnglish"))) + QLatin1Char('|') +
                   shown(rs->Field(QStringLiteral("Article"))) + QLatin1Char('|') +
                   shown(rs->Field(QStringLiteral("WordForeign")));
    }
    return out;
}

// SQLite's own verdict on the file: "ok" when nothing is damaged.
inline QString integrityCheck(const QString &databasePath)
{
    auto db = Database::open(databasePath);
    auto rs = db->OpenRecordset(QStringLiteral("PRAGMA integrity_check"), Db::dbOpenSnapshot);
    QStringList problems;
    for (; !rs->EOF_(); rs->MoveNext())
        problems << rs->Field(QStringLiteral("integrity_check")).toString();
    return problems.join(QLatin1Char('\n'));
}
