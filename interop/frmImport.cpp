/*
 * Runs the import dialog, which reads the file while it is being built and again whenever the
 * separator, encoding or header box changes. Each reading gives m_table and, from it, m_defaults;
 * choices() lays the state of the widgets over those defaults. The preview is prepared from the
 * same choices() and splitter() that callers get, so it follows the user's settings. A failed
 * first reading leaves the constructor as an exception, while a later one becomes a message that
 * disables Import. m_filling is set while the column boxes are refilled, when their signals must
 * not act.
 */
#include "interop/frmImport.h"

#include "app/Failure.h"
#include "interop/AnkiImport.h"
#include "ui_frmImport.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Limits the words prepared for the preview; the row count shown below it is still that of the
// whole table.
constexpr int previewRows = 20;

// Column 1 named "Foreign" whose first non-empty cell is "Hund" gives: 2: Foreign ("Hund"). With
// neither name nor locale it is called "column 2".
QString columnLabel(const ImportTable &table, int c)
{
    const ImportColumn &column = table.columns.at(c);
    const QString name = column.name.isEmpty() ? column.locale : column.name;
    QString sample;
    // Takes the first non-empty cell, however far down. Records may have fewer cells than the
    // table has columns, hence the size check.
    for (const ImportRecord &record : table.records) {
        if (c < record.cells.size() && !record.cells.at(c).isEmpty()) {
            sample = record.cells.at(c).left(24);
            break;
        }
    }
    QString label = QStringLiteral("%1: %2").arg(c + 1).arg(name.isEmpty() ? QStringLiteral("column %1").arg(c + 1) : name);
    if (!sample.isEmpty())
        label += QStringLiteral(" (\"%1\")").arg(sample.replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return label;
}

} // namespace

frmImport::frmImport(const Setup &setup, QWidget *parent)
    : QDialog(parent), m_setup(setup), ui(std::make_unique<Ui::frmImport>())
{
    ui->setupUi(this);
    ui->cmdButtons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Import"));
    connect(ui->cmdButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->cmdButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ui->lblFile->setText(QStringLiteral("File: %1").arg(QDir::toNativeSeparators(setup.path)));
    // The texts are only labels: reread() works from the data of the chosen item.
    ui->cboSeparator->addItem(QStringLiteral("Found in the file"), QString());
    ui->cboSeparator->addItem(QStringLiteral("Tab"), QStringLiteral("\t"));
    ui->cboSeparator->addItem(QStringLiteral("Semicolon"), QStringLiteral(";"));
    ui->cboSeparator->addItem(QStringLiteral("Comma"), QStringLiteral(","));
    ui->cboEncoding->addItem(QStringLiteral("Found in the file"), int(TextEncoding::Auto));
    for (const TextEncoding encoding :
         {TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE, TextEncoding::Windows1252})
        ui->cboEncoding->addItem(encodingName(encoding), int(encoding));
    // A file's own separator between a word's alternatives, read as "; ".
    ui->cboAlternatives->addItem(QStringLiteral("none"), QString());
    ui->cboAlternatives->addItem(QStringLiteral(", "), QStringLiteral(", "));
    ui->cboAlternatives->addItem(QStringLiteral("/"), QStringLiteral("/"));
    const QStringList alternativesSaid{QStringLiteral("none"), QStringLiteral("comma and blank"),
                                       QStringLiteral("slash")};
    // The visible entries are bare punctuation, which a screen reader may pass over, so each also
    // gets a name in words. The names go by index and must stay in the order in which the items
    // were added.
    for (int i = 0; i < alternativesSaid.size(); ++i) {
        ui->cboAlternatives->setItemData(i, alternativesSaid.at(i), Qt::AccessibleTextRole);
        ui->cboAlternatives->setItemData(i, alternativesSaid.at(i), Qt::ToolTipRole);
    }
    ui->cboLanguage->addItems(setup.languages);
    ui->tblPreview->setColumnCount(4);
    ui->tblPreview->setHorizontalHeaderLabels(
        {QStringLiteral("Category"), QStringLiteral("English"), QStringLiteral("Article"), QStringLiteral("Foreign")});
    ui->tblPreview->horizontalHeader()->setStretchLastSection(true);
    ui->tblPreview->verticalHeader()->setVisible(false);

    // Comes before the signals are connected and the presets are made, as both build on the table.
    // A Failure here ends the construction, so no dialog appears.
    m_table = readImportFile(setup.path, QChar(), HeaderRow::Auto, TextEncoding::Auto, setup.openDatabase);
    const bool kvtml = m_table.format == ImportFormat::Kvtml;
    const bool text = m_table.format == ImportFormat::Delimited;
    ui->cboSeparator->setEnabled(text);
    ui->cboEncoding->setEnabled(text);
    ui->chkHeader->setEnabled(text);
    ui->cboAlternatives->setEnabled(text || kvtml);
    // Only a vocabulary database has answers to bring.
    ui->chkAnswers->setVisible(m_table.format == ImportFormat::Vocabulary);
    // A vocabulary database without recorded answers still shows the box, but greyed out.
    ui->chkAnswers->setEnabled(!m_table.answers.isEmpty());
    // Set before the connections below are made, so that showing what the reader found does not
    // read the file a second time.
    ui->chkHeader->setChecked(m_table.headerRow);
    fillColumns();

    // Clearing and filling a column box changes its current index several times. Without the test,
    // each change would prepare a preview from half-filled boxes.
    const auto refresh = [this] {
        if (!m_filling)
            updatePreview();
    };
    connect(ui->cboSeparator, &QComboBox::currentIndexChanged, this, [this] { reread(); });
    connect(ui->cboEncoding, &QComboBox::currentIndexChanged, this, [this] { reread(); });
    connect(ui->chkHeader, &QCheckBox::toggled, this, [this] { reread(); });
    connect(ui->cboEnglish, &QComboBox::currentIndexChanged, this, refresh);
    connect(ui->cboForeign, &QComboBox::currentIndexChanged, this, [this, refresh] {
        // A column named after its language presets the language box.
        if (m_filling)
            return;
        const int c = ui->cboForeign->currentData().toInt();
        // A language selected in the tree is kept, whichever column is picked.
        if (c >= 0 && c < m_table.columns.size() && m_setup.selectedLanguage.isEmpty()) {
            const QString language = languageOfColumn(m_table.columns.at(c));
            if (!language.isEmpty())
                ui->cboLanguage->setCurrentText(language);
        }
        refresh();
    });
    connect(ui->cboLanguage, &QComboBox::currentTextChanged, this, refresh);
    connect(ui->txtCategory, &QLineEdit::textChanged, this, refresh);
    connect(ui->optCategoryOne, &QRadioButton::toggled, this, refresh);
    connect(ui->chkSplitArticles, &QCheckBox::toggled, this, refresh);
    connect(ui->cboAlternatives, &QComboBox::currentIndexChanged, this, refresh);
    connect(ui->optCategoryOne, &QRadioButton::toggled, ui->txtCategory, &QWidget::setEnabled);

    // Presets: the tree's selection first, then what the file says.
    // A file with a Language column (an export of everything) keeps its
    // languages and categories unless the user names others.
    const bool ownLanguages = m_defaults.languageColumn >= 0;
    // With "German" selected in the tree, a file without a Language column starts with German,
    // while one that has the column starts with an empty box, which choices() takes as leave to
    // keep the column.
    QString language = ownLanguages ? QString() : setup.selectedLanguage;
    if (language.isEmpty() && !ownLanguages)
        language = m_defaults.language;
    ui->cboLanguage->setCurrentText(language);
    if (ui->cboLanguage->lineEdit())
        ui->cboLanguage->lineEdit()->setPlaceholderText(ownLanguages ? QStringLiteral("as the file names them")
                                                                     : QStringLiteral("needed"));
    ui->txtCategory->setText(setup.selectedCategory.isEmpty() ? m_table.title : setup.selectedCategory);
    const bool lessons = m_defaults.categoriesFromFile;
    ui->optCategoryLessons->setEnabled(lessons);
    // With "Animals" selected in the tree, a file that has lessons but no category column starts
    // with the one category Animals; a file with a category column starts with its own categories.
    ui->optCategoryLessons->setChecked(lessons && (setup.selectedCategory.isEmpty() || m_defaults.categoryColumn >= 0));
    ui->optCategoryOne->setChecked(!ui->optCategoryLessons->isChecked());
    // toggled is sent only on a change, so the starting state has to be set by hand.
    ui->txtCategory->setEnabled(ui->optCategoryOne->isChecked());
    ui->chkSplitArticles->setChecked(kvtml && !fileArticles(m_table, m_defaults).isEmpty());
    ui->chkSkipDuplicates->setChecked(m_defaults.skipDuplicates);
    // Comes after the presets so that the kept choices win over them. An unset one leaves its
    // preset, and one whose box is disabled for this file is passed over. The index is checked
    // against the box: with three entries 0 to 2 are taken and 3 is ignored.
    if (setup.kept) {
        const Setup::Kept kept = setup.kept(m_table.format);
        if (kept.splitArticles)
            ui->chkSplitArticles->setChecked(*kept.splitArticles);
        if (kept.skipDuplicates)
            ui->chkSkipDuplicates->setChecked(*kept.skipDuplicates);
        if (kept.withAnswers && ui->chkAnswers->isEnabled())
            ui->chkAnswers->setChecked(*kept.withAnswers);
        if (kept.alternatives && *kept.alternatives >= 0 && *kept.alternatives < ui->cboAlternatives->count()
            && ui->cboAlternatives->isEnabled())
            ui->cboAlternatives->setCurrentIndex(*kept.alternatives);
    }
    // The presets send signals only where they change something, so the first preview is not left
    // to them.
    updatePreview();
    resize(sizeHint().expandedTo(QSize(640, 480)));
}

frmImport::~frmImport() = default;

void frmImport::reread()
{
    if (m_filling || m_table.format == ImportFormat::Vocabulary)
        return;
    const QString separator = ui->cboSeparator->currentData().toString();
    m_readProblem.clear();
    try {
        // The check box knows only yes and no, so HeaderRow::Auto is used for the first reading
        // alone; from then on the box decides.
        m_table = readImportFile(m_setup.path, separator.isEmpty() ? QChar() : separator.at(0),
                                 ui->chkHeader->isChecked() ? HeaderRow::Yes : HeaderRow::No,
                                 TextEncoding(ui->cboEncoding->currentData().toInt()), m_setup.openDatabase);
    } catch (const Failure &failure) {
        // Nothing of the earlier reading may be imported under the new choice.
        m_readProblem = failure.message();
        // The exception came before the assignment, so m_table still holds the earlier reading and
        // is emptied here. The format stays, as updatePreview() and reread() go on using it.
        m_table.columns.clear();
        m_table.records.clear();
        m_table.openQuoteLine = 0;
        m_table.encodingWarning.clear();
    }
    fillColumns();
    updatePreview();
}

// Has to run after every change of m_table: the items carry column indexes into it, and m_defaults
// is worked out from it. It sends no preview itself, so the caller updates that afterwards.
void frmImport::fillColumns()
{
    m_filling = true;
    m_defaults = defaultChoices(m_table);
    for (QComboBox *box : {ui->cboEnglish, ui->cboForeign}) {
        box->clear();
        for (int c = 0; c < m_table.columns.size(); ++c)
            box->addItem(columnLabel(m_table, c), c);
    }
    // A negative index would leave the box without a choice, so the first column is taken instead:
    // -1 becomes 0, 2 stays 2.
    ui->cboEnglish->setCurrentIndex(std::max(0, m_defaults.englishColumn));
    ui->cboForeign->setCurrentIndex(std::max(0, m_defaults.foreignColumn));
    m_filling = false;
}

ImportChoices frmImport::choices() const
{
    // Starting from the defaults carries over what has no widget here, such as the category
    // column.
    ImportChoices choices = m_defaults;
    choices.englishColumn = ui->cboEnglish->currentData().toInt();
    choices.foreignColumn = ui->cboForeign->currentData().toInt();
    // A language typed or picked wins over the file's Language column.
    choices.language = ui->cboLanguage->currentText().trimmed();
    // If column 3 holds the languages and "Dutch" is typed, 3 becomes -1; with the box empty it
    // stays 3.
    if (choices.languageColumn >= 0 && !choices.language.isEmpty())
        choices.languageColumn = -1;
    choices.categoriesFromFile = ui->optCategoryLessons->isChecked();
    // With the file's own categories chosen, the text field is disregarded and the table's title
    // is passed on.
    choices.category = ui->optCategoryOne->isChecked() ? ui->txtCategory->text().trimmed() : m_table.title;
    choices.splitArticles = ui->chkSplitArticles->isChecked();
    choices.skipDuplicates = ui->chkSkipDuplicates->isChecked();
    choices.alternativesSeparator = ui->cboAlternatives->currentData().toString();
    choices.withAnswers = ui->chkAnswers->isChecked();
    return choices;
}

frmImport::Setup::Kept frmImport::keptChoices() const
{
    Setup::Kept kept;
    kept.splitArticles = ui->chkSplitArticles->isChecked();
    kept.skipDuplicates = ui->chkSkipDuplicates->isChecked();
    // A disabled box says nothing about what the user wants, so its value stays unset and is not
    // reported as a choice. The same goes for the alternatives below.
    if (ui->chkAnswers->isEnabled())
        kept.withAnswers = ui->chkAnswers->isChecked();
    if (ui->cboAlternatives->isEnabled())
        kept.alternatives = ui->cboAlternatives->currentIndex();
    return kept;
}

// Draws on two sources, the articles the database uses for the chosen language and those of the
// file. It is built anew on each call because both depend on the current choices. Without a
// language, or without the articlesOf callback, only the file's articles count.
ArticleSplitter frmImport::splitter() const
{
    ArticleSplitter splitter;
    const ImportChoices chosen = choices();
    if (m_setup.articlesOf && !chosen.language.isEmpty())
        splitter.addArticles(m_setup.articlesOf(chosen.language));
    splitter.addArticles(fileArticles(m_table, chosen));
    return splitter;
}

void frmImport::updatePreview()
{
    QTableWidget *preview = ui->tblPreview;
    // Drops the old rows first, so that none of them remains beside a problem reported below.
    preview->setRowCount(0);
    QString problem;
    PreparedImport prepared;
    // A failed reading is thrown again here to take the same way as a Failure from prepareWords:
    // the message lands in problem, and prepared stays empty, which leaves the preview without
    // rows.
    try {
        if (!m_readProblem.isEmpty())
            throw Failure(m_readProblem);
        prepared = prepareWords(m_table, choices(), splitter(), previewRows);
    } catch (const Failure &failure) {
        problem = failure.message();
    }
    preview->setRowCount(int(prepared.words.size()));
    for (int r = 0; r < prepared.words.size(); ++r) {
        const ImportWord &word = prepared.words.at(r);
        // The order must match the header labels set in the constructor.
        const QStringList cells{word.category, word.english, word.article, word.foreign};
        // The table widget takes ownership of the item, and deletes it when the rows are next
        // cleared.
        for (int c = 0; c < cells.size(); ++c)
            preview->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    preview->resizeColumnsToContents();

    QStringList info;
    info << (m_table.records.size() == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(m_table.records.size()));
    if (m_table.format == ImportFormat::Kvtml) {
        info << QStringLiteral("KVTML");
    } else if (m_table.format == ImportFormat::Vocabulary) {
        // The answers are grouped by word, so the lists are added up: two words with 3 and 2
        // answers give 5.
        int answers = 0;
        for (const QVector<ImportedAnswer> &some : std::as_const(m_table.answers))
            answers += int(some.size());
        info << QStringLiteral("a vocabulary database") << QStringLiteral("%1 recorded answers").arg(answers);
    } else if (m_table.format == ImportFormat::Anki) {
        // anki is dereferenced only under this format, and relies on the reader having set it
        // there.
        info << ankiDescription(*m_table.anki);
    } else {
        const QString separator = m_table.separator == QLatin1Char('\t')  ? QStringLiteral("tab")
                                  : m_table.separator == QLatin1Char(';') ? QStringLiteral("semicolon")
                                  : m_table.separator == QLatin1Char(',') ? QStringLiteral("comma")
                                                                          : QString(m_table.separator);
        info << m_table.encoding << QStringLiteral("separated by %1").arg(separator);
    }
    QString text = info.join(QLatin1String(", ")) + QLatin1Char('.');
    if (!m_table.encodingWarning.isEmpty())
        text += QLatin1Char(' ') + m_table.encodingWarning;
    // Lines count from 1, so 0 means that no quote was left open.
    if (m_table.openQuoteLine > 0) {
        text += QStringLiteral(" The quote that begins on line %1 is never closed: it is read as a letter, and "
                               "Import asks before it stores anything.")
                    .arg(m_table.openQuoteLine);
    }
    if (!problem.isEmpty())
        text += QLatin1Char(' ') + problem;
    ui->lblInfo->setText(text);
    // Only a problem blocks Import. An encoding warning or an open quote is shown but leaves the
    // button enabled.
    ui->cmdButtons->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
}
