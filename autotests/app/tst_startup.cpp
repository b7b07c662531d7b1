/*
 * Tests the splash window and the whole start-up around it, against a TestEnvironment that is new
 * for each test. Some tests work on a frmIntro directly. The others call startUp, which puts the
 * template in place, makes the splash, hooks into its status signal and into the steps of
 * basPrograms::Main, and then runs Main to its end. What happened is gathered in a Run, and its
 * onStatus callback lets a test look or act while start-up is still under way. Since a failed
 * check inside startUp returns only from startUp, its callers ask currentTestFailed before they go
 * on.
 */
#include "common/TestEnvironment.h"
#include "app/Messages.h"
#include "app/frmIntro.h"
#include "window/gui_Main.h"
#include "settings/Registry.h"
#include "ui/MousePointer.h"
#include "window/frmGlobal.h"
#include "common/TestMain.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <memory>

namespace {

// What the splash showed after one SetStatus.
struct Status
{
    QString text;
    int value;
    int maximum;
    bool mainWindowVisible;
    // Used by QCOMPARE on whole lists and by startUp to recognise a repeated status. The main
    // window's visibility counts too, so the same text and numbers before and after it appears are
    // two different statuses.
    bool operator==(const Status &o) const
    {
        return text == o.text && value == o.value && maximum == o.maximum && mainWindowVisible == o.mainWindowVisible;
    }
};

// QTest finds this overload by the argument's type and prints it when a comparison fails; it frees
// the returned array itself. A status at step 5 of 5 reads as its quoted text, then 5/5, then the
// note on the main window if that is visible.
char *toString(const Status &s)
{
    return QTest::toString(QStringLiteral("\"%1\" %2/%3%4")
                               .arg(s.text)
                               .arg(s.value)
                               .arg(s.maximum)
                               .arg(s.mainWindowVisible ? QStringLiteral(" (main window visible)") : QString()));
}

// Expected texts are taken from the program's own messages by number, so the tests check which
// message is shown and not its wording.
QString text(int number)
{
    return basPrograms::messageText(number);
}

// Saves a picture of `widget` when VELKO_SCREENSHOTS names a folder, so the
// look of the windows can be checked by eye.
void keepScreenshot(QWidget &widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("VELKO_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    // A picture that cannot be saved gives a warning and no failure, as pictures are no part of
    // the test's verdict.
    if (!widget.grab().save(file))
        qWarning("could not save %s", qPrintable(file));
}

// The paints of the splash's status line, progress bar and notice, in order.
class SplashPaints : public QObject
{
public:
    // All three children must exist in the splash under these names, because the filter is
    // installed without a check. Paints before this point are not in the log.
    explicit SplashPaints(frmIntro &intro)
    {
        for (const char *name : {"lblStatus", "pbrStatus", "lblCopyright"})
            intro.findChild<QWidget *>(QLatin1String(name))->installEventFilter(this);
    }
    // Entries read "line " with the text, "bar " with the value, or "notice"; eachStatusIsPainted
    // counts them by these exact forms.
    QStringList log;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sees the event before the widget does, so the log holds the text or value
        // about to be painted. Returning false lets the widget paint as usual.
        if (event->type() != QEvent::Paint)
            return false;
        // The status line and the notice are both labels, so the object name has to tell them
        // apart.
        if (auto *line = qobject_cast<QLabel *>(watched); line && line->objectName() == QLatin1String("lblStatus"))
            log << QStringLiteral("line ") + line->text();
        else if (auto *bar = qobject_cast<QProgressBar *>(watched))
            log << QStringLiteral("bar %1").arg(bar->value());
        else
            log << QStringLiteral("notice");
        return false;
    }
};

} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void setStatusLeavesOldValues_data();
    void setStatusLeavesOldValues();
    void splashAsDesigned();
    void statusShowsAmpersandLiterally();
    void aboutBoxShowsOkOverStatus();

    void fullStartUp();
    void eachStatusIsPainted();
    void onlyTheAboutBoxGoesByEsc();
    void failureInMain_data();
    void failureInMain();

private:
    // The record of one start-up. A repeated step appears in `steps` each time it is tried, while
    // equal neighbours in `statuses` are merged. The hooks set by startUp keep a reference to this
    // object, so it must stay in place as long as its windows can call them.
    struct Run
    {
        basPrograms::Windows windows;
        QList<int> steps;
        QList<Status> statuses;
        // Called after each SetStatus, while start-up goes on.
        std::function<void(const Status &)> onStatus;
    };
    // Starts the program as a user does on the first run: only the template
    // in the current folder.  `failAt` makes that step of Main fail
    // `failures` times.
    void startUp(Run &run, int failAt = 0, int failures = 0);

    // The windows and the registry are built on parts of the environment, so it is made first and
    // released last.
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<Registry> registry;
};

void tst_Startup::initTestCase()
{
}

void tst_Startup::init()
{
    env = std::make_unique<TestEnvironment>();
    registry = std::make_unique<Registry>(env->settingsFile());
}

void tst_Startup::cleanup()
{
    MousePointer::setDefault(); // an ended start-up leaves the hourglass
    // The registry works on the environment's settings file and therefore goes before it.
    registry.reset();
    env.reset();
}

void tst_Startup::setStatusLeavesOldValues_data()
{
    // The first three columns are the arguments of the second SetStatus. Zero is treated
    // differently in the two numbers: as a step it is a real value, as a count it means "keep the
    // maximum".
    QTest::addColumn<QString>("newText");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<int>("expectedValue");
    QTest::addColumn<int>("expectedMaximum");

    // Before each row the splash shows "Loading Database..." at 2 of 5.
    QTest::addRow("all new") << "Loading Categories..." << 3 << 8 << "Loading Categories..." << 3 << 8;
    QTest::addRow("empty text keeps the status line") << "" << 3 << -1 << "Loading Database..." << 3 << 5;
    QTest::addRow("null text keeps the status line") << QString() << 3 << -1 << "Loading Database..." << 3 << 5;
    QTest::addRow("a blank is a text") << " " << 3 << -1 << " " << 3 << 5;
    QTest::addRow("step -1 keeps the value") << "next" << -1 << -1 << "next" << 2 << 5;
    // Only a negative step keeps the old value: the bar goes from 2 back to 0 here, whereas -1 in
    // the row above leaves it at 2.
    QTest::addRow("step 0 is a value") << "next" << 0 << -1 << "next" << 0 << 5;
    QTest::addRow("count 0 keeps the maximum") << "next" << 4 << 0 << "next" << 4 << 5;
    QTest::addRow("count -1 keeps the maximum") << "next" << 4 << -1 << "next" << 4 << 5;
    QTest::addRow("nothing new") << "" << -1 << 0 << "Loading Database..." << 2 << 5;
}

void tst_Startup::setStatusLeavesOldValues()
{
    QFETCH(QString, newText);
    QFETCH(int, step);
    QFETCH(int, count);
    QFETCH(QString, expectedText);
    QFETCH(int, expectedValue);
    QFETCH(int, expectedMaximum);

    frmIntro intro(env->platform);
    intro.SetStatus(QStringLiteral("Loading Database..."), 2, 5);
    // Whatever this call leaves alone must still show the values of the call before it.
    intro.SetStatus(newText, step, count);

    const auto *status = intro.findChild<QLabel *>(QStringLiteral("lblStatus"));
    const auto *progress = intro.findChild<QProgressBar *>(QStringLiteral("pbrStatus"));
    QVERIFY(status && progress);
    QCOMPARE(status->text(), expectedText);
    QCOMPARE(progress->value(), expectedValue);
    QCOMPARE(progress->maximum(), expectedMaximum);
    QCOMPARE(progress->minimum(), 0);
}

void tst_Startup::splashAsDesigned()
{
    frmIntro intro(env->platform);

    // The splash has a title of its own; the main window's title, checked in fullStartUp, is a
    // different one.
    QCOMPARE(intro.windowTitle(), QStringLiteral("velko-VOKABEL"));
    QVERIFY(intro.windowFlags() & Qt::FramelessWindowHint);
    // Not in the task bar: a splash (or tool) window.
    QVERIFY((intro.windowFlags() & Qt::WindowType_Mask) == Qt::SplashScreen ||
            (intro.windowFlags() & Qt::WindowType_Mask) == Qt::Tool);
    QCOMPARE(intro.cursor().shape(), Qt::WaitCursor);

    const auto *copyright = intro.findChild<QLabel *>(QStringLiteral("lblCopyright"));
    QVERIFY(copyright);
    QCOMPARE(copyright->text(), text(1));
    // Without this, an empty message would match an empty label in the line above.
    QVERIFY(!copyright->text().isEmpty());

    // Nothing is cut off with the desktop's fonts, whatever stands in for
    // the designed ones.
    for (const char *name : {"Label1", "Label3"}) {
        const auto *label = intro.findChild<QLabel *>(QLatin1String(name));
        QVERIFY(label);
        // These labels are measured as one line of text, so the text's advance must fit the width
        // inside the label's margins. The label's name is the failure message.
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(), name);
    }
    QVERIFY(copyright->wordWrap());
    // The notice wraps, so its width says nothing; the height it needs at its present width is
    // compared instead.
    QVERIFY(copyright->heightForWidth(copyright->width()) <= copyright->height());
    auto *status = intro.findChild<QLabel *>(QStringLiteral("lblStatus"));
    QVERIFY(status);
    // These are the six messages start-up puts in the status line, as listed in fullStartUp.
    for (int number : {2, 3, 4, 5, 6, 7}) {
        QVERIFY2(status->fontMetrics().horizontalAdvance(text(number)) <= status->contentsRect().width(),
                 qPrintable(text(number)));
        QVERIFY(status->fontMetrics().height() <= status->contentsRect().height());
    }

    const auto *ok = intro.findChild<QPushButton *>(QStringLiteral("cmdOk"));
    QVERIFY(ok);
    // The splash must be on screen for the next check to mean something: a child of a hidden
    // window counts as not visible in any case.
    intro.show();
    QVERIFY(QTest::qWaitForWindowExposed(&intro));
    QVERIFY(!ok->isVisible());
    QVERIFY(env->dialogs.boxes.isEmpty());
}

void tst_Startup::statusShowsAmpersandLiterally()
{
    frmIntro intro(env->platform);
    auto *status = intro.findChild<QLabel *>(QStringLiteral("lblStatus"));
    QVERIFY(status);

    intro.SetStatus(QStringLiteral("Tom & Jerry"), -1, -1);
    QCOMPARE(status->text(), QStringLiteral("Tom & Jerry"));
    QCOMPARE(status->textFormat(), Qt::PlainText);
    // A label with a buddy reads an ampersand as an access-key mark, even in plain text.
    QVERIFY(!status->buddy());

    // Were the ampersand an access-key mark it would take no room: the
    // shown text would be as wide as the same text without it.
    status->setText(QStringLiteral("A&B"));
    const int withAmpersand = status->sizeHint().width();
    status->setText(QStringLiteral("AB"));
    QVERIFY2(withAmpersand > status->sizeHint().width(), "the ampersand is not shown");
}

void tst_Startup::aboutBoxShowsOkOverStatus()
{
    frmIntro intro(env->platform);
    // The last status of a normal start-up, so the window is in the state in which it becomes the
    // About box.
    intro.SetStatus(text(3), 5, 5);
    auto *ok = intro.findChild<QPushButton *>(QStringLiteral("cmdOk"));
    auto *status = intro.findChild<QLabel *>(QStringLiteral("lblStatus"));
    auto *progress = intro.findChild<QProgressBar *>(QStringLiteral("pbrStatus"));
    QVERIFY(ok && status && progress);

    intro.becomeAboutBox();
    // Either the window has no cursor of its own any more, or it has the plain arrow; both satisfy
    // the check.
    QVERIFY(!intro.testAttribute(Qt::WA_SetCursor) || intro.cursor().shape() == Qt::ArrowCursor);

    // Two rounds, because the box has to open again after OK has hidden it.
    for (int shown = 1; shown <= 2; ++shown) {
        intro.show();
        QVERIFY(QTest::qWaitForWindowExposed(&intro));
        QVERIFY(ok->isVisible());
        QVERIFY(ok->isDefault());
        QVERIFY(ok->geometry().contains(status->geometry()));
        QVERIFY(ok->geometry().contains(progress->geometry()));
        // The button lies on top: a click on the status area reaches it.
        QCOMPARE(intro.childAt(status->geometry().center()), ok);
        QCOMPARE(intro.childAt(progress->geometry().center()), ok);
        if (shown == 1)
            keepScreenshot(intro, QStringLiteral("about"));

        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(intro.isHidden());
    }

    // The window stays loaded with what start-up left in it.
    QCOMPARE(status->text(), text(3));
    QCOMPARE(progress->value(), 5);
    QCOMPARE(progress->maximum(), 5);

    // OK is the default button: Enter hides the box as well.
    intro.show();
    QVERIFY(QTest::qWaitForWindowExposed(&intro));
    // The key goes to the window and not to the button, so it is the default-button handling that
    // closes the box.
    QTest::keyClick(&intro, Qt::Key_Return);
    QVERIFY(intro.isHidden());
    QVERIFY(env->dialogs.boxes.isEmpty());
}

// The order matters: the template must be in the folder and both hooks must be set before Main
// runs, or the first statuses and steps would be missed. Main may leave by throwing ProgramEnded,
// which passes through here to the caller.
void tst_Startup::startUp(Run &run, int failAt, int failures)
{
    QVERIFY(QFile::copy(TestEnvironment::templatePath(), env->path(QStringLiteral("vkVocabulary.tem"))));

    // The splash is made here, as Main would make it, so that what it shows
    // can be followed from the first status on.
    run.windows.intro = std::make_unique<frmIntro>(env->platform);
    connect(run.windows.intro.get(), &frmIntro::statusShown, this, [&run](const QString &t, int value, int maximum) {
        // The main window does not exist during the early statuses, so the pointer is tested
        // before its visibility is asked.
        const Status now{t, value, maximum, run.windows.global && run.windows.global->isVisible()};
        // Only neighbours are merged, so a status that returned later would be listed again.
        // onStatus below is still called for each signal, repeated or not.
        if (run.statuses.isEmpty() || !(run.statuses.constLast() == now))
            run.statuses << now;
        if (run.onStatus)
            run.onStatus(now);
    });
    // The lambda is mutable because it counts down its own copy of `failures` from call to call.
    // With failAt 2 and failures 2, step 2 throws twice, finds the count at 0 on the third try and
    // goes on. The default failAt of 0 matches none of the steps, which start at 1.
    run.windows.beforeStep = [&run, failAt, failures](int step) mutable {
        // Noted before the throw, so a failed attempt is in the list as well.
        run.steps << step;
        if (step == failAt && failures-- > 0)
            throw Failure(QStringLiteral("Out of memory"));
    };
    basPrograms::Main(env->platform, *registry, run.windows);
}

void tst_Startup::fullStartUp()
{
    Run run;
    bool splashShownDuringLoad = false;
    bool hourglassDuringLoad = false;
    // These things can be seen only while Main is at work, so they are sampled at the status for
    // message 6 and checked after the run.
    run.onStatus = [&](const Status &now) {
        if (now.text == text(6)) {
            splashShownDuringLoad = run.windows.intro->isVisible();
            hourglassDuringLoad = QGuiApplication::overrideCursor() &&
                                  QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        }
        if (now.text == text(7))
            keepScreenshot(*run.windows.intro, QStringLiteral("splash"));
    };
    startUp(run);
    if (QTest::currentTestFailed())
        return;
    frmIntro *intro = run.windows.intro.get();

    // The first attempt finds no database, the second opens the template's
    // copy: "Initialize Database..." twice in a row, which counts once here.
    const QList<Status> expected{
        {text(2), 0, 5, false}, {text(4), 1, 5, false}, {text(5), 2, 5, false},
        {text(6), 3, 5, false}, {text(7), 4, 5, false}, {text(3), 5, 5, true},
    };
    // The bar rises from 0 to 5 of 5, and the main window is visible only with the last status.
    // The message numbers do not follow the order of the steps.
    QCOMPARE(run.statuses, expected);
    QVERIFY(splashShownDuringLoad);
    QVERIFY(hourglassDuringLoad);

    QVERIFY(run.windows.global);
    frmGlobal &global = *run.windows.global;
    QVERIFY(global.isVisible());
    QCOMPARE(global.windowTitle(), QStringLiteral("velko-VOCABULARY"));
    QVERIFY(global.dbVocabulary());
    QVERIFY(QFile::exists(env->path(QStringLiteral("vkVocabulary.mdb"))));

    // Ready to serve as the About box.
    QVERIFY(intro->isHidden());
    // The window itself is hidden, so isVisible would be false for its button. isVisibleTo asks
    // whether the button would show once the window does.
    QVERIFY(intro->findChild<QPushButton *>(QStringLiteral("cmdOk"))->isVisibleTo(intro));
    QVERIFY(!intro->testAttribute(Qt::WA_SetCursor) || intro->cursor().shape() == Qt::ArrowCursor);
    QVERIFY(!QGuiApplication::overrideCursor());

    QVERIFY2(env->dialogs.boxes.isEmpty(), qPrintable(env->dialogs.prompts().join(QLatin1Char('|'))));
    QCOMPARE(env->exit.ended, 0);

    QVERIFY(QTest::qWaitForWindowExposed(&global));
    keepScreenshot(global, QStringLiteral("main"));
    if (!qEnvironmentVariableIsEmpty("VELKO_SCREENSHOTS")) {
        auto *tabs = global.findChild<QTabWidget *>(QStringLiteral("tabsGlobal"));
        QVERIFY(tabs);
        // Starts at 1 because the window as it opened is already in the picture taken above.
        for (int tab = 1; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            keepScreenshot(global, QStringLiteral("main-tab%1").arg(tab));
        }
    }
}

// Each status reaches the screen before start-up goes on, and only what
// changed is painted again: not the notice, not an unchanged bar.
void tst_Startup::eachStatusIsPainted()
{
    Run run;
    std::unique_ptr<SplashPaints> paints;
    QList<Status> statuses;
    QList<qsizetype> paintedSince; // where in the paint log each status began
    run.onStatus = [&](const Status &now) {
        // The splash is made inside startUp, so the first status is the earliest moment to attach
        // the paint log.
        if (!paints)
            paints = std::make_unique<SplashPaints>(*run.windows.intro);
        // Repeats are kept here, unlike in Run. The second of two equal statuses has neither new
        // text nor a new value, so it must cause no paint of line or bar.
        statuses << now;
        paintedSince << paints->log.size();
    };
    startUp(run);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(paints);

    QCOMPARE(paints->log.count(QStringLiteral("notice")), 1);
    // Closes the last range: the paints of status i lie between entries i and i + 1, so there must
    // be one entry more than there are statuses.
    paintedSince << paints->log.size();
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        const QStringList painted = paints->log.mid(paintedSince.at(i), paintedSince.at(i + 1) - paintedSince.at(i));
        const Status &now = statuses.at(i);
        const bool newText = i == 0 || statuses.at(i - 1).text != now.text;
        const bool newValue = i == 0 || statuses.at(i - 1).value != now.value;
        const QString why = QStringLiteral("status %1 (\"%2\"), painted: %3").arg(i).arg(now.text, painted.join(u'|'));
        // A new text must be painted exactly once and an unchanged one not at all; the bar's value
        // follows the same rule in the next check.
        QVERIFY2(painted.count(QStringLiteral("line ") + now.text) == (newText ? 1 : 0), qPrintable(why));
        QVERIFY2(painted.count(QStringLiteral("bar %1").arg(now.value)) == (newValue ? 1 : 0), qPrintable(why));
        const qsizetype changes = painted.filter(QRegularExpression(QStringLiteral("^(line|bar) "))).size();
        // The two counts above look for the current text and value only. This total also catches a
        // paint of an old text or value. When both change, as from message 2 at 0 to message 4 at
        // 1, it must be 2.
        QVERIFY2(changes == int(newText) + int(newValue), qPrintable(why));
    }
}

// The splash stays up until start-up hides it, whatever keys reach it; the
// About box goes by OK, and by Esc as a dialog does.
void tst_Startup::onlyTheAboutBoxGoesByEsc()
{
    Run run;
    QList<bool> splashUp;
    run.onStatus = [&](const Status &now) {
        if (now.text != text(6))
            return;
        frmIntro &splash = *run.windows.intro;
        // Sent from within the status callback, while Main is still running, so start-up has to
        // carry on after both attempts to close the splash.
        QTest::keyClick(&splash, Qt::Key_Escape);
        splashUp << splash.isVisible();
        splash.close();
        splashUp << splash.isVisible();
    };
    startUp(run);
    if (QTest::currentTestFailed())
        return;
    // Two entries also prove that the callback acted exactly once; had message 6 never come, the
    // list would be empty.
    QCOMPARE(splashUp, (QList<bool>{true, true}));
    QCOMPARE(run.statuses.constLast().text, text(3));
    frmIntro &about = *run.windows.intro;
    QVERIFY(about.isHidden());

    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(about.isHidden());
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    about.close();
    QVERIFY(about.isHidden());
    QVERIFY(env->dialogs.boxes.isEmpty());
}

void tst_Startup::failureInMain_data()
{
    QTest::addColumn<int>("failAt");
    QTest::addColumn<int>("failures");
    // One answer for each box that is expected to open, in order.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QList<int>>("expectedSteps");
    QTest::addColumn<bool>("expectedEnded");

    const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::addRow("Abort at the first step") << 1 << 1 << QList<int>{MsgBox::Abort} << QList<int>{1} << true;
    // The failure is raised before step 5 does its work, so the main window must not be visible
    // after the Abort.
    QTest::addRow("Abort when the main window is to show")
        << 5 << 1 << QList<int>{MsgBox::Abort} << QList<int>{1, 2, 3, 4, 5} << true;
    // Two failures need two answers, and step 2 appears three times: two failed tries and the one
    // that succeeds.
    QTest::addRow("Retry repeats the failed step")
        << 2 << 2 << QList<int>{MsgBox::Retry, MsgBox::Retry} << QList<int>{1, 2, 2, 2, 3, 4, 5, 6, 7, 8, 9} << false;
    // Step 7 was noted before it failed, so the list of steps looks like that of an undisturbed
    // run; the effect shows in the splash, which stays up.
    QTest::addRow("Ignore goes on with the next step")
        << 7 << 1 << QList<int>{MsgBox::Ignore} << all << false;
}

void tst_Startup::failureInMain()
{
    QFETCH(int, failAt);
    QFETCH(int, failures);
    QFETCH(QList<int>, answers);
    QFETCH(QList<int>, expectedSteps);
    QFETCH(bool, expectedEnded);

    // Plays the user, handing out the row's answers one by one. A box beyond the script throws
    // instead of getting an invented answer, and nothing below catches that, so the test fails.
    env->dialogs.onBox = [&answers](const ShownBox &box) {
        if (answers.isEmpty())
            throw UnscriptedDialog{box.prompt};
        return answers.takeFirst();
    };
    Run run;
    bool ended = false;
    try {
        startUp(run, failAt, failures);
    } catch (const ProgramEnded &) {
        // Reached only when the program ended itself; the row says whether that was expected.
        ended = true;
    }
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(ended, expectedEnded);
    QCOMPARE(env->exit.ended, expectedEnded ? 1 : 0);
    QCOMPARE(run.steps, expectedSteps);
    // With the script used up and one box per failure, no failure was passed over silently or
    // reported twice.
    QVERIFY(answers.isEmpty());
    QCOMPARE(env->dialogs.boxes.size(), qsizetype(failures));
    for (const ShownBox &box : std::as_const(env->dialogs.boxes)) {
        QCOMPARE(box.title, QStringLiteral("basPrograms: Main"));
        QCOMPARE(box.prompt, QStringLiteral("Out of memory"));
        QCOMPARE(box.buttons, MsgBox::AbortRetryIgnore);
        QCOMPARE(box.icon, MsgBox::Critical);
    }

    // After an early Abort there may be no main window object yet, so the pointer is tested first.
    const bool mainWindowShown = run.windows.global && run.windows.global->isVisible();
    QCOMPARE(mainWindowShown, !expectedEnded);
    if (!expectedEnded) {
        // The failed step was repeated or passed over; start-up went on to its end.
        QCOMPARE(run.statuses.constLast().text, text(3));
        QVERIFY(!QGuiApplication::overrideCursor());
        // An ignored "hide the splash" leaves it up; every other run hides it.
        QCOMPARE(run.windows.intro->isVisible(), failAt == 7);
    }
}

VELKO_TEST_MAIN(tst_Startup)
#include "tst_startup.moc"
