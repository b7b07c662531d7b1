#include "categories/frmCategory.h"

#include "app/ErrorHandling.h"
#include "db/Database.h"
#include "db/Statements.h"
#include "db/basProgramsDb.h"
#include "ui/ControlTag.h"
#include "ui/MousePointer.h"
#include "ui_frmCategory.h"

#include <QCompleter>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <limits>
#include <QShowEvent>

namespace {

// A record set that failed to open and was passed over is used like an unset
// object variable.
Recordset &need(const std::unique_ptr<Recordset> &rs)
{
    if (!rs)
        throw Failure(QStringLiteral("Object variable or With block variable not set"));
    return *rs;
}
} // namespace

frmCategory::frmCategory(Platform &platform, Database &db, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_platform(platform), m_db(db), ui(std::make_unique<Ui::frmCategory>())
{
    ui->setupUi(this);
    setCategoryTag(QStringLiteral("0"));
    // A line box cuts its text at 32,767 characters by default: a long name
    // shown for Properties would be stored cut short.
    ui->txtCategory->setMaxLength(std::numeric_limits<int>::max());
    if (ui->cboLanguage->lineEdit())
        ui->cboLanguage->lineEdit()->setMaxLength(std::numeric_limits<int>::max());

    // What is typed is the language, exactly: known names that begin with it
    // are offered in a list below the box, never written into it.  (Inline
    // completion turned "English" into "English (US)" on OK.)  Nor does Enter
    // swap the typed text for a listed name that differs in letter case only.
    ui->cboLanguage->completer()->setCompletionMode(QCompleter::PopupCompletion);
    ui->cboLanguage->setDuplicatesEnabled(true);

    // The captions carry no access keys, so the keys are given here.
    auto *toLanguage = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_L), this);
    connect(toLanguage, &QShortcut::activated, this, [this] {
        ui->cboLanguage->setFocus(Qt::ShortcutFocusReason);
        if (ui->cboLanguage->lineEdit())
            ui->cboLanguage->lineEdit()->selectAll();
    });
    auto *toCategory = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_C), this);
    connect(toCategory, &QShortcut::activated, this, [this] {
        ui->txtCategory->setFocus(Qt::ShortcutFocusReason);
        ui->txtCategory->selectAll();
    });

    connect(ui->txtCategory, &QLineEdit::textChanged, this,
            guarded(m_platform, [this] { txtCategory_Change(); }));
    connect(ui->cmdOK, &QPushButton::clicked, this, guarded(m_platform, [this] { cmdOK_Click(); }));
    connect(ui->cmdCancel, &QPushButton::clicked, this,
            guarded(m_platform, [this] { cmdCancel_Click(); }));

    fitToFont();
    Form_Load();
}

frmCategory::~frmCategory() = default;

QString frmCategory::categoryTag() const
{
    return ui->txtCategory->property(tagProperty).toString();
}

void frmCategory::setCategoryTag(const QString &tag)
{
    ui->txtCategory->setProperty(tagProperty, tag);
}

int frmCategory::exec()
{
    const MousePointer::NormalWhileShown pointer;
    return QDialog::exec();
}

void frmCategory::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // The dialog is kept between showings, and so would be its focus: the
    // second New would start in the Category box and take the language typed
    // into it as the category.  Every showing starts in the Language box,
    // its text selected, so typing replaces the preset.
    ui->cboLanguage->setFocus(Qt::TabFocusReason);
    if (QLineEdit *edit = ui->cboLanguage->lineEdit())
        edit->selectAll();
}

void frmCategory::fitToFont()
{
    // Laid out for the usual dialog font; a row whose controls need more
    // height pushes the rows below it down, and the window grows to hold
    // them.  Nothing shrinks below its designed size.
    const QList<QList<QWidget *>> rows = {{ui->lblLanguage, ui->cboLanguage},
                                          {ui->lblCategory, ui->txtCategory},
                                          {ui->cmdOK, ui->cmdCancel}};
    int shift = 0;
    QRect used;
    for (const auto &row : rows) {
        int grow = 0;
        for (QWidget *control : row) {
            QRect place = control->geometry().translated(0, shift);
            const bool box = control == ui->cboLanguage || control == ui->txtCategory;
            const int width = box ? control->minimumSizeHint().width() : control->sizeHint().width();
            place.setWidth(qMax(place.width(), width));
            const int height = qMax(place.height(), control->sizeHint().height());
            grow = qMax(grow, height - place.height());
            place.setHeight(height);
            control->setGeometry(place);
            used |= place;
        }
        shift += grow;
    }
    const QSize designed(286, 93);
    setFixedSize(designed.expandedTo(QSize(used.right() + 6, used.bottom() + 5)));
}

void frmCategory::Form_Load()
{
    txtCategory_Change();
    ShowLanguages();
}

void frmCategory::txtCategory_Change()
{
    ui->cmdOK->setEnabled(!ui->txtCategory->text().isEmpty());
}

void frmCategory::ShowLanguages()
{
    Handler on(m_platform, QStringLiteral("frmCategory"), QStringLiteral("ShowLanguages"));
    std::unique_ptr<Recordset> rs;
    on([&] { rs = m_db.OpenRecordset(Statements::languageNames(), Db::dbOpenDynaset); });
    on([&] { need(rs).MoveFirst(); });
    while (on.value([&] { return !need(rs).EOF_(); }, false)) {
        on([&] { ui->cboLanguage->addItem(need(rs).Field(QStringLiteral("Language")).toString()); });
        on([&] { need(rs).MoveNext(); });
    }
    on([&] { need(rs).Close(); });
}

void frmCategory::cmdOK_Click()
{
    Handler on(m_platform, QStringLiteral("frmCategory"), QStringLiteral("cmdOK_Click"));
    std::unique_ptr<Recordset> rsLanguage;
    std::unique_ptr<Recordset> rsCategory;
    QVariant languageId;

    on([&] {
        // Looked up by the engine's comparison, which ignores letter case.
        const Statements::Bound find = Statements::findLanguage(ui->cboLanguage->currentText());
        rsLanguage = m_db.OpenRecordset(find.text, Db::dbOpenDynaset, find.parameters);
    });
    if (on.condition([&] { return need(rsLanguage).RecordCount() > 0; })) {
        on([&] { languageId = need(rsLanguage).Field(QStringLiteral("ID")); });
    } else {
        on([&] { need(rsLanguage).AddNew(); });
        on([&] { need(rsLanguage).SetField(QStringLiteral("Language"), ui->cboLanguage->currentText()); });
        on([&] { need(rsLanguage).Update(); });
        on([&] { need(rsLanguage).MoveLast(); });
        on([&] { languageId = need(rsLanguage).Field(QStringLiteral("ID")); });
    }
    on([&] { need(rsLanguage).Close(); });

    on([&] { rsCategory = m_db.OpenRecordset(Statements::categoryForSave(categoryTag()), Db::dbOpenDynaset); });
    if (on.condition([&] { return categoryTag().trimmed().toLongLong() == 0; }))
        on([&] { need(rsCategory).AddNew(); });
    else
        on([&] { need(rsCategory).Edit(); });
    on([&] { need(rsCategory).SetField(QStringLiteral("Language"), languageId); });
    on([&] { need(rsCategory).SetField(QStringLiteral("category"), ui->txtCategory->text()); });
    on([&] { need(rsCategory).Update(); });
    on([&] { basPrograms::DeleteOldLanguages(m_platform, m_db); });
    on([&] { accept(); });
    on([&] { need(rsCategory).Close(); });
}

void frmCategory::cmdCancel_Click()
{
    reject();
}

void frmCategory::setLanguageText(const QString &language)
{
    ui->cboLanguage->setEditText(language);
}

void frmCategory::setCategoryText(const QString &category)
{
    ui->txtCategory->setText(category);
}
