#pragma once

#include "app/Dialogs.h"
#include "app/Platform.h"
#include "app/SystemPlatform.h"
#include "bench/BenchReport.h"
#include "bench/Idle.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class frmGlobal;
class frmIntro;
class Registry;
class QTreeWidgetItem;

// Message boxes answered at once, as a user who always presses the first
// button would: an error report is answered Abort, so the program ends.
// Every box is counted; the ones that offer a choice are written to stderr,
// as nothing in a benchmark run should ask anything.
class OkDialogs : public Dialogs
{
public:
    int msgBox(const QString &prompt, int style, const QString &title = QString()) override;
    void showOpen(OpenFileRequest &request) override;
    int boxes = 0;
    QString lastPrompt;
};

// The end of the program in the middle of a benchmark is a fault of the
// run: it throws ProgramEnded, which no handler of the program catches.
class ThrowingExit : public ProgramExit
{
public:
    [[noreturn]] void endNow() override;
};

// The main window on a copy of `databaseFile`, in a fresh current folder
// with a fresh settings folder, loaded and shown (offscreen) as the program
// shows it, with the real clock and generator.
class BenchWindow
{
public:
    explicit BenchWindow(const QString &databaseFile);
    ~BenchWindow();

    frmGlobal &w() { return *m_window; }
    // A control of the main window by its object name.
    template <typename T>
    T *control(const char *name) const
    {
        T *found = qobject_cast<T *>(findControl(name));
        if (!found)
            qFatal("the main window has no %s", name);
        return found;
    }
    QObject *findControl(const char *name) const;
    // Lets the window finish whatever the last action left to do.
    void settle();
    QString databasePath() const;

    // Shows the test tab (which lists the categories) and selects the first
    // `count` entries of lstCategories.
    void chooseCategories(int count);
    // The category IDs selected in lstCategories, in list order.
    QVector<qint32> chosenCategories() const;
    // The tree node of the first category.
    QTreeWidgetItem *firstCategoryNode() const;

    OkDialogs dialogs;
    SystemClock clock;
    MixingRandom random;
    ThrowingExit exit;
    Platform platform{&dialogs, &clock, &random, &exit};

private:
    QTemporaryDir m_folder;
    QTemporaryDir m_config;
    EventCounter m_events;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<frmIntro> m_intro;
    std::unique_ptr<frmGlobal> m_window;
};
