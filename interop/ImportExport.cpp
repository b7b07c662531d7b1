/*
 * Carries out the import and export commands for the category tree. Both begin by saving pending
 * word edits, take their defaults from the selected tree node, show a dialog and hand the work to
 * the importer or exporter functions. An import streams each word from the dialog's table straight
 * into a writer, whose result is kept only when its last step is reached. Cancelling travels as an
 * exception, so one place handles it however deep in the loop it began. The choices made in the
 * import dialog are kept in the registry by file format and offered again next time.
 */
#include "interop/ImportExport.h"

#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/Failure.h"
#include "categories/CategoryTree.h"
#include "db/NodeKeys.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "interop/AnkiImport.h"
#include "interop/Exporter.h"
#include "interop/Importer.h"
#include "interop/frmExport.h"
#include "interop/frmImport.h"
#include "interop/frmImportResult.h"
#include "settings/Registry.h"
#include "settings/basRegistry.h"
#include "words/WordList.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <optional>

namespace {

const QString title = QStringLiteral("velko-VOCABULARY");

// The selected node's language and category names ("" where none).
void namesOf(const QTreeWidgetItem *node, QString *language, QString *category)
{
    const QString key = CategoryTree::CategoryTree::nodeKey(node);
    const QChar kind = NodeKeys::kind(key);
    if (kind == QLatin1Char('S')) {
        *language = node->text(0);
    } else if (kind == QLatin1Char('T')) {
        *category = node->text(0);
        // A category node without a parent leaves the language as the caller set it.
        if (node->parent())
            *language = node->parent()->text(0);
    }
}

constexpr int leftoverCleanupDelayMs = 5000;

} // namespace

// The timer has this object as its context, so the cleanup does not run if the object is destroyed
// within the five seconds. The parent widget serves twice: it owns this object and is the parent
// of the dialogs opened here.
ImportExport::ImportExport(Platform &platform, DataSource &source, CategoryTree &categories, WordList &words,
                           QWidget *parent)
    : QObject(parent), m_platform(platform), m_source(source), m_categories(categories), m_words(words),
      m_parent(parent), m_registry(std::make_unique<Registry>())
{
    // The temporary files of an import that was killed go a while after
    // the window is up, not on its way there: finding them reads the whole
    // temporary folder.  An import clears them first anyway.
    QTimer::singleShot(leftoverCleanupDelayMs, this, [] { removeAnkiLeftovers(); });
}

// Defined here, where Registry is a complete type, as deleting it through the unique_ptr needs.
ImportExport::~ImportExport() = default;

namespace {

// Each format has a registry key of its own, so choices made for an Anki package do not change
// those for a text file. A format not named here shares the Text key.
QString keptKey(ImportFormat format)
{
    const QString name = format == ImportFormat::Kvtml        ? QStringLiteral("KVTML")
                         : format == ImportFormat::Vocabulary ? QStringLiteral("Vocabulary")
                         : format == ImportFormat::Anki       ? QStringLiteral("Anki")
                                                              : QStringLiteral("Text");
    return settingsKey() + QStringLiteral("\\Import\\") + name;
}

// Value names under a format's key. The first three hold 0 or 1, the last an index; renaming one
// loses what users have stored under it.
const QString keptSplit = QStringLiteral("SplitArticles");
const QString keptSkip = QStringLiteral("SkipDuplicates");
const QString keptAnswers = QStringLiteral("WithAnswers");
const QString keptAlternatives = QStringLiteral("Alternatives");

} // namespace

void ImportExport::mnuCategoryImport_Click()
{
    Dialogs &dialogs = *m_platform.dialogs;
    // The order matters: the edits are saved only if a database is open, and a save that returns
    // false ends the command.
    if (!m_source.database() || !m_words.saveWordEdits())
        return;
    OpenFileRequest request;
    request.dialogTitle = QStringLiteral("Import Words");
    request.filter = QStringLiteral("Word lists, vocabularies and Anki packages (*.tsv, *.txt, *.csv, *.kvtml, *.mdb, *.apkg, "
                                    "*.colpkg)|*.tsv;*.txt;*.csv;*.kvtml;*.mdb;*.apkg;*.colpkg|All files|*");
    dialogs.showOpen(request);
    if (request.fileName.isEmpty())
        return;
    Database &db = *m_source.database();

    frmImport::Setup setup;
    setup.path = request.fileName;
    setup.openDatabase = db.fileName();
    for (const LanguageName &language : languageNames(db))
        setup.languages << language.name;
    namesOf(m_categories.selectedNode(), &setup.selectedLanguage, &setup.selectedCategory);
    // Holds the database by reference, so it may be called only while that database is open.
    setup.articlesOf = [&db](const QString &language) { return articlesOfLanguage(db, language); };
    setup.kept = [this](ImportFormat format) {
        const QString key = keptKey(format);
        const auto flag = [&](const QString &name) -> std::optional<bool> {
            const std::optional<qint32> value = basRegistry::StoredLong(*m_registry, key, name);
            // A stored 1 gives true and 0 gives false; a missing value or a number such as 2
            // counts as no choice kept.
            return value && (*value == 0 || *value == 1) ? std::optional<bool>(*value == 1) : std::nullopt;
        };
        frmImport::Setup::Kept kept;
        kept.splitArticles = flag(keptSplit);
        kept.skipDuplicates = flag(keptSkip);
        kept.withAnswers = flag(keptAnswers);
        if (const std::optional<qint32> index = basRegistry::StoredLong(*m_registry, key, keptAlternatives))
            kept.alternatives = *index;
        return kept;
    };

    // A pointer, so that the dialog can be built inside the try block and still be used after it.
    std::unique_ptr<frmImport> dialog;
    try {
        dialog = std::make_unique<frmImport>(setup, m_parent);
    } catch (const Failure &failure) {
        dialogs.msgBox(QStringLiteral("The file cannot be imported.\n\n%1").arg(failure.message()),
                       MsgBox::OKOnly | MsgBox::Critical, title);
        return;
    }
    // Called before exec(), which does not return until the dialog is closed.
    if (m_importShown)
        m_importShown(*dialog);
    if (dialog->exec() != QDialog::Accepted)
        return;
    {
        // Stored as soon as the dialog is accepted, so the choices are kept even if the import is
        // then cancelled or fails.
        const frmImport::Setup::Kept kept = dialog->keptChoices();
        const QString key = keptKey(dialog->table().format);
        // A choice without a value leaves what the registry already holds under that name.
        const auto store = [&](const QString &name, const auto &value) {
            if (value)
                basRegistry::SetRegistryLong(m_platform, *m_registry, key, name, qint32(*value));
        };
        store(keptSplit, kept.splitArticles);
        store(keptSkip, kept.skipDuplicates);
        store(keptAnswers, kept.withAnswers);
        store(keptAlternatives, kept.alternatives);
    }
    if (const int line = dialog->table().openQuoteLine; line > 0) {
        const int answer = dialogs.msgBox(
            QStringLiteral("The quote that begins on line %1 is never closed.\n\n"
                           "Import anyway, with that quote read as a letter? No stores nothing.")
                .arg(line),
            MsgBox::YesNo | MsgBox::Exclamation | MsgBox::DefaultButton2, title);
        if (answer != MsgBox::Yes)
            return;
    }

    ImportResult result;
    // The whole import is one step: what the transaction committed.
    EditRecording recording(&db, m_editSink, QStringLiteral("Import '%1'").arg(QFileInfo(request.fileName).fileName()));
    try {
        const ImportChoices choices = dialog->choices();
        const ImportTable &table = dialog->table();
        checkChoices(table, choices);
        // The bar shows only when the import takes longer than half a second.
        QProgressDialog progress(QStringLiteral("Importing words..."), QStringLiteral("Cancel"), 0,
                                 int(table.records.size()), m_parent);
        progress.setObjectName(QStringLiteral("pbrImport"));
        progress.setWindowTitle(QStringLiteral("Import Words"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(500);
        // Without these two, reaching the maximum would reset and hide the bar while
        // writer.finish() is still to come.
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        // Processing events lets a click on Cancel arrive; the exception then leaves forEachWord
        // and destroys the writer before finish() is called.
        const auto goOn = [&](qsizetype done) {
            progress.setValue(int(done));
            QCoreApplication::processEvents();
            if (progress.wasCanceled())
                throw ImportCancelled();
        };
        // Each word goes into the transaction as it is made: a list of every
        // word of a big file cost more than the file itself.
        WordWriter writer(db, choices.skipDuplicates);
        // An Anki package's notes keep their GUIDs and bring their reviews.
        std::optional<AnkiNoteWriter> anki;
        // Declared after the writer it works on, so it is destroyed first on every way out.
        if (table.format == ImportFormat::Anki)
            anki.emplace(writer, table, choices);
        QVector<SkippedRow> skipped;
        qsizetype rows = 0;
        forEachWord(
            table, choices, dialog->splitter(),
            [&](ImportWord &word) {
                // Reports at the first word and then every 1024 words. At word 1025, with 10 rows
                // skipped so far, the bar is set to 1024 + 10 = 1034.
                if (rows++ % 1024 == 0)
                    goOn(rows - 1 + skipped.size());
                if (anki)
                    anki->add(word);
                else
                    writer.add(word);
            },
            [&](SkippedRow &row) { skipped << row; });
        // The last point at which Cancel is heeded, before finish() makes the import final.
        goOn(table.records.size());
        QStringList notices;
        if (anki) {
            notices = anki->notices();
            anki->close();
        }
        result = writer.finish(skipped);
        // Set after finish(), whose returned result replaces the whole variable.
        result.notices = notices;
    } catch (const ImportCancelled &) {
        dialogs.msgBox(QStringLiteral("The import was cancelled; nothing was stored."), MsgBox::OKOnly | MsgBox::Information,
                       title);
        return;
    } catch (const Failure &failure) {
        dialogs.msgBox(QStringLiteral("The import failed; nothing was stored.\n\n%1").arg(failure.message()),
                       MsgBox::OKOnly | MsgBox::Critical, title);
        return;
    }
    // Reached only when the import succeeded; the cancelled and failed paths return without it.
    recording.finish();

    // The tree is refreshed before the search so that a category the import created can be found.
    // Only the first category is shown.
    m_categories.ShowCategories();
    if (!result.categoryIds.isEmpty()) {
        if (QTreeWidgetItem *node = m_categories.findNode(NodeKeys::make(QLatin1Char('T'), qint32(result.categoryIds.first()))))
            m_categories.showNode(node);
    }
    // show() returns at once, so the box must outlive this function; it is created on the heap and
    // given a parent.
    auto *box = new frmImportResult(result.summary(), result.details(), m_parent);
    box->show();
}

void ImportExport::mnuCategoryExport_Click()
{
    Dialogs &dialogs = *m_platform.dialogs;
    if (!m_source.database() || !m_words.saveWordEdits())
        return;
    Database &db = *m_source.database();
    frmExport::Setup setup;
    QTreeWidgetItem *node = m_categories.selectedNode();
    const QString key = CategoryTree::nodeKey(node);
    const QChar kind = NodeKeys::kind(key);
    if (kind == QLatin1Char('T')) {
        // The scope follows the selected node: a category, a language, or everything when neither
        // is selected. This is only the dialog's starting point.
        setup.selection = {ExportSelection::Category, NodeKeys::id(key)};
        const QString language = node->parent() ? node->parent()->text(0) : QString();
        setup.description = QStringLiteral("the category \"%1\" of %2").arg(node->text(0), language);
        setup.suggestedName = language + QLatin1Char(' ') + node->text(0);
    } else if (kind == QLatin1Char('S')) {
        setup.selection = {ExportSelection::Language, NodeKeys::id(key)};
        setup.description = QStringLiteral("every category of %1").arg(node->text(0));
        setup.suggestedName = node->text(0);
    } else {
        setup.selection = {ExportSelection::Everything, 0};
        setup.description = QStringLiteral("every language and category");
        setup.suggestedName = QStringLiteral("vocabulary");
    }
    // Replaces characters that file names cannot hold on Windows: "and/or" becomes "and_or". The
    // description keeps the name as it is.
    setup.suggestedName.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
    setup.languages = languageNames(db);

    frmExport dialog(setup, m_parent);
    if (m_exportShown)
        m_exportShown(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        const QString path = dialog.fileName();
        // Uses the selection the dialog returns, which may differ from the one it was given. KVTML
        // refuses a selection of everything, and that ends in the handler below.
        const int words = dialog.kvtml() ? exportKvtml(db, path, dialog.selection()) : exportTsv(db, path, dialog.selection());
        // The noun and the path are filled in by one call, so a path that itself contains "%2" is
        // shown unchanged.
        dialogs.msgBox(QStringLiteral("%1 %2 exported to %3.")
                           .arg(words)
                           .arg(words == 1 ? QStringLiteral("word") : QStringLiteral("words"), QDir::toNativeSeparators(path)),
                       MsgBox::OKOnly | MsgBox::Information, title);
    } catch (const Failure &failure) {
        dialogs.msgBox(QStringLiteral("The export failed.\n\n%1").arg(failure.message()), MsgBox::OKOnly | MsgBox::Critical,
                       title);
    }
}
