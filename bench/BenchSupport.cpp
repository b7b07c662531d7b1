/*
 * Runs the program's main window on a private copy of a database, with dialogs that answer
 * themselves, so that a benchmark can drive it without a user. The constructor prepares the
 * folders first, then builds the settings, the intro form and the main window, and returns once
 * the event loop is quiet. The remaining methods find controls by object name and act on them or
 * read their selection; the destructor takes the windows down before the temporary folders go.
 */
#include "bench/BenchSupport.h"

#include "app/Failure.h"
#include "app/frmIntro.h"
#include "settings/Registry.h"
#include "categories/CategoryTree.h"
#include "window/frmGlobal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

int OkDialogs::msgBox(const QString &prompt, int style, const QString &title)
{
    Q_UNUSED(title);
    ++boxes;
    lastPrompt = prompt;
    // A plain OK box is only counted and remembered in lastPrompt; the other kinds also leave a
    // line on stderr, so an unexpected question shows up in the run's output.
    switch (MsgBox::buttonsOf(style)) {
    case MsgBox::OKOnly:
        return MsgBox::OK;
    case MsgBox::AbortRetryIgnore:
        std::fprintf(stderr, "error report: %s\n", qPrintable(prompt));
        return MsgBox::Abort;
    case MsgBox::YesNo:
    case MsgBox::YesNoCancel:
        std::fprintf(stderr, "question: %s\n", qPrintable(prompt));
        return MsgBox::Yes;
    default:
        std::fprintf(stderr, "box: %s\n", qPrintable(prompt));
        return MsgBox::OK;
    }
}

void OkDialogs::showOpen(OpenFileRequest &request)
{
    // Only a database that fails to open brings the file dialog up.
    std::fprintf(stderr, "file dialog: %s (%s)\n", qPrintable(request.dialogTitle), qPrintable(request.fileName));
    // abort() need not write out buffered stdio data, so every output stream is flushed first and
    // the rows printed so far survive.
    std::fflush(nullptr);
    std::abort();
}

void ThrowingExit::endNow()
{
    throw ProgramEnded{};
}

BenchWindow::BenchWindow(const QString &databaseFile) : m_events(QCoreApplication::instance())
{
    if (!m_folder.isValid() || !m_config.isValid())
        qFatal("no temporary folder");
    // Set before the Registry and the forms are built, so that a lookup of the settings folder
    // from here on finds the temporary one.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    const QString target = m_folder.filePath(QStringLiteral("vkVocabulary.mdb"));
    if (!QFile::copy(databaseFile, target))
        qFatal("cannot copy %s", qPrintable(databaseFile));
    // The copy takes over the permissions of its source; a read-only database would otherwise give
    // a copy that cannot be written.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    QDir::setCurrent(m_folder.path());

    m_registry = std::make_unique<Registry>();
    m_intro = std::make_unique<frmIntro>(platform);
    m_window = std::make_unique<frmGlobal>(platform, *m_registry, *m_intro);
    m_window->Form_Load();
    m_window->show();
    settle();
}

BenchWindow::~BenchWindow()
{
    // The window closes its database as it goes; nothing is asked.
    m_window.reset();
    // The main window was built with references to the intro form and the registry, so it goes
    // first; the registry, a member, outlives both.
    m_intro.reset();
    // Leave the temporary folder before the QTemporaryDir members, destroyed after this body,
    // remove it.
    QDir::setCurrent(QDir::tempPath());
}

void BenchWindow::settle()
{
    if (!::settle(m_events, m_window.get()))
        std::fprintf(stderr, "the window did not settle within a minute\n");
}

QString BenchWindow::databasePath() const
{
    return m_folder.filePath(QStringLiteral("vkVocabulary.mdb"));
}

void BenchWindow::chooseCategories(int count)
{
    auto *tabs = control<QTabWidget>("tabsGlobal");
    // Switching tabs can leave events behind, so the window settles before the list is read. When
    // the tab is already in front, nothing is done.
    if (tabs->currentIndex() != 1) {
        tabs->setCurrentIndex(1);
        settle();
    }
    auto *list = control<QListWidget>("lstCategories");
    // Entries from `count` on are deselected, so an earlier choice does not linger; 0 clears the
    // selection, and a count beyond the list selects all of it.
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSelected(i < count);
}

QObject *BenchWindow::findControl(const char *name) const
{
    return m_window->findChild<QObject *>(QLatin1String(name));
}

QVector<qint32> BenchWindow::chosenCategories() const
{
    QVector<qint32> ids;
    const auto *list = control<QListWidget>("lstCategories");
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected())
            ids << list->item(i)->data(Qt::UserRole).toInt();
    }
    return ids;
}

QTreeWidgetItem *BenchWindow::firstCategoryNode() const
{
    // Walks the tree from the top and stops at the first node whose key starts with T; a tree
    // without one gives a null pointer.
    for (QTreeWidgetItemIterator it(control<QTreeWidget>("tvwCategories")); *it; ++it) {
        if (CategoryTree::nodeKey(*it).startsWith(QLatin1Char('T')))
            return *it;
    }
    return nullptr;
}
