/*
 * Checks how a failing statement is reported and what still runs after each answer. The tests pass
 * lambdas to Handler, silently or guardEvent, while a Fixture supplies fake dialogs with prepared
 * answers and a fake exit that counts the ends of the program. Afterwards they compare the log
 * `ran`, the boxes shown and that count. Abort leaves a Handler as the exception ProgramEnded,
 * which a test catches itself or leaves to guardEvent.
 */
#include "common/Fakes.h"
#include "app/ErrorHandling.h"
#include "common/TestMain.h"

#include <QStringList>
#include <QTest>
#include <stdexcept>

// The answer lists are a column type of the test tables, and such a type has to be known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// The dialogs, end of the program and a log of what ran, fresh per test.
struct Fixture
{
    FakeDialogs dialogs;
    FakeExit exit;
    // Points at the members of this same object, so a copied Fixture would still report to the
    // fakes of the first. Two services are null, so the code under test must not reach for them.
    Platform platform{&dialogs, nullptr, nullptr, &exit};
    QStringList ran;
};

// A statement that fails `failures` times with `message`, then succeeds.
struct FlakyStatement
{
    int failures;
    QString message;
    int calls = 0;
    void operator()()
    {
        // Counted before the throw, so that failed runs count too: with `failures` at 2, calls 1
        // and 2 throw and call 3 succeeds.
        ++calls;
        if (calls <= failures)
            throw Failure(message);
    }
};

// Answers the coming boxes from `answers`; a box beyond them fails the test.
std::function<int(const ShownBox &)> scripted(QList<int> &answers)
{
    // Holds the caller's list by reference: the list must outlive the box handler, and each box
    // shortens it, so a test can see afterwards whether every answer was used.
    return [&answers](const ShownBox &box) {
        if (answers.isEmpty())
            throw UnscriptedDialog{box.prompt};
        return answers.takeFirst();
    };
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data fills the table for the slot without that ending, which then runs once per row.
class tst_ErrorHandling : public QObject
{
    Q_OBJECT

private slots:
    void reportError_data();
    void reportError();
    void answers_data();
    void answers();
    void ignoreGoesOnWithTheNextStatement();
    void ignoredConditionRunsTheBody_data();
    void ignoredConditionRunsTheBody();
    void ignoredValueGivesTheFallback();
    void abortEndsEverything();
    void calleeWithoutHandlerIsReportedByCaller();
    void calleeWithOwnHandler_data();
    void calleeWithOwnHandler();
    void silentlySkips();
    void silentlyDoesNotSwallowTheEnd();
    void guardEventReportsAndEnds_data();
    void guardEventReportsAndEnds();
    void guardEventQuietWhenNothingFails();
    void guardEventAfterAbortShowsNothingMore();
};

void tst_ErrorHandling::reportError_data()
{
    // The column's name and type must match the QFETCH in the test, or the row fails when it is
    // read.
    QTest::addColumn<int>("answer");
    QTest::addRow("Abort") << MsgBox::Abort;
    QTest::addRow("Retry") << MsgBox::Retry;
    QTest::addRow("Ignore") << MsgBox::Ignore;
}

void tst_ErrorHandling::reportError()
{
    QFETCH(int, answer);
    Fixture f;
    f.dialogs.answer({answer});

    // Called directly, without a Handler: the function only shows the box and hands back the
    // answer, and acting on it is left to the caller.
    QCOMPARE(basPrograms::ReportError(f.dialogs, QStringLiteral("no such table: Words"), QStringLiteral("basPrograms"),
                                      QStringLiteral("Main")),
             answer);

    QCOMPARE(f.dialogs.boxes.size(), 1);
    const ShownBox box = f.dialogs.last();
    QCOMPARE(box.prompt, QStringLiteral("no such table: Words"));
    QCOMPARE(box.title, QStringLiteral("basPrograms: Main"));
    // The style is compared with plain numbers here, so a changed MsgBox constant does not slip
    // through by agreeing with itself.
    QCOMPARE(box.buttons, 2);
    QCOMPARE(box.icon, 16);
    QCOMPARE(box.defaultButton, MsgBox::DefaultButton1);
    QCOMPARE(f.exit.ended, 0); // the handler, not the dialog, ends the program
}

// One statement that fails a number of times, answered in turn.
void tst_ErrorHandling::answers_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("expectedCalls");
    QTest::addColumn<bool>("expectedCompleted");
    QTest::addColumn<bool>("expectedEnded");

    // The expected calls are one plus the number of Retry answers, since Ignore and Abort do not
    // run the statement again. It completes only in the rows where the failures run out before the
    // answers do.
    QTest::addRow("no failure, no dialog") << 0 << QList<int>{} << 1 << true << false;
    QTest::addRow("Retry until the failure goes away")
        << 2 << QList<int>{MsgBox::Retry, MsgBox::Retry} << 3 << true << false;
    // Three Retries give calls 2, 3 and 4, each failing; the fourth box is answered Ignore. The
    // 100 failures merely outlast the answers.
    QTest::addRow("persisting failure keeps asking")
        << 100 << QList<int>{MsgBox::Retry, MsgBox::Retry, MsgBox::Retry, MsgBox::Ignore} << 4 << false << false;
    QTest::addRow("Ignore at once") << 100 << QList<int>{MsgBox::Ignore} << 1 << false << false;
    QTest::addRow("Abort at once") << 100 << QList<int>{MsgBox::Abort} << 1 << false << true;
    QTest::addRow("Abort after a Retry") << 100 << QList<int>{MsgBox::Retry, MsgBox::Abort} << 2 << false << true;
}

void tst_ErrorHandling::answers()
{
    QFETCH(int, failures);
    QFETCH(QList<int>, answers);
    QFETCH(int, expectedCalls);
    QFETCH(bool, expectedCompleted);
    QFETCH(bool, expectedEnded);

    Fixture f;
    // Taken before the run, because scripted() removes the answers from this same list and leaves
    // it empty.
    const qsizetype expectedBoxes = answers.size();
    f.dialogs.onBox = scripted(answers);
    FlakyStatement statement{failures, QStringLiteral("database is locked")};
    // Stays false in two cases: on() returns false after Ignore, or Abort throws past the
    // assignment. `ended` tells them apart.
    bool completed = false;
    bool ended = false;
    try {
        Handler on(f.platform, QStringLiteral("frmGlobal"), QStringLiteral("RefreshWords"));
        // std::ref lets the calls be counted in this very object; a copy made on the way would
        // leave `calls` here at 0.
        completed = on(std::ref(statement));
        f.ran << QStringLiteral("after");
    } catch (const ProgramEnded &) {
        ended = true;
    }

    QCOMPARE(statement.calls, expectedCalls);
    QCOMPARE(completed, expectedCompleted);
    QCOMPARE(ended, expectedEnded);
    QCOMPARE(f.exit.ended, expectedEnded ? 1 : 0);
    // The line after on() is reached whether the statement succeeded or was ignored; only Abort
    // keeps it from running.
    QCOMPARE(f.ran.contains(QStringLiteral("after")), !expectedEnded);
    QVERIFY2(answers.isEmpty(), "fewer dialogs than answers");
    QCOMPARE(f.dialogs.boxes.size(), expectedBoxes);
    // Each retry that fails again must show the same full box, not a shortened or differently
    // titled one.
    for (const ShownBox &box : std::as_const(f.dialogs.boxes)) {
        QCOMPARE(box.title, QStringLiteral("frmGlobal: RefreshWords"));
        QCOMPARE(box.prompt, QStringLiteral("database is locked"));
        QCOMPARE(box.buttons, MsgBox::AbortRetryIgnore);
        QCOMPARE(box.icon, MsgBox::Critical);
        QCOMPARE(box.defaultButton, MsgBox::DefaultButton1);
    }
}

void tst_ErrorHandling::ignoreGoesOnWithTheNextStatement()
{
    Fixture f;
    f.dialogs.answer({MsgBox::Ignore});
    Handler on(f.platform, QStringLiteral("frmGlobal"), QStringLiteral("ShowCategories"));

    on([&] { f.ran << QStringLiteral("first"); });
    on([&] {
        f.ran << QStringLiteral("second, up to the failure");
        throw Failure(QStringLiteral("Invalid use of Null"));
        f.ran << QStringLiteral("rest of second"); // never: the failed statement is left
    });
    on([&] { f.ran << QStringLiteral("third"); });

    // Ignore undoes nothing: what the second statement logged before its failure stays, and only
    // its remainder is skipped.
    QCOMPARE(f.ran, (QStringList{"first", "second, up to the failure", "third"}));
    QCOMPARE(f.dialogs.boxes.size(), 1);
    QCOMPARE(f.exit.ended, 0);
}

void tst_ErrorHandling::ignoredConditionRunsTheBody_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<bool>("condition");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("bodyRuns");

    QTest::addRow("true") << 0 << true << QList<int>{} << true;
    QTest::addRow("false") << 0 << false << QList<int>{} << false;
    // The condition would give false if it were evaluated, so the body can run only because an
    // ignored failure counts as true.
    QTest::addRow("failing, ignored") << 1 << false << QList<int>{MsgBox::Ignore} << true;
    // The first evaluation fails and the second gives false: after a Retry the real result counts,
    // not the rule for ignored failures.
    QTest::addRow("failing, retried, then false") << 1 << false << QList<int>{MsgBox::Retry} << false;
    QTest::addRow("failing, retried, then true") << 1 << true << QList<int>{MsgBox::Retry} << true;
}

void tst_ErrorHandling::ignoredConditionRunsTheBody()
{
    QFETCH(int, failures);
    QFETCH(bool, condition);
    QFETCH(QList<int>, answers);
    QFETCH(bool, bodyRuns);

    Fixture f;
    f.dialogs.onBox = scripted(answers);
    Handler on(f.platform, QStringLiteral("frmCategory"), QStringLiteral("cmdOK_Click"));
    int evaluations = 0;
    if (on.condition([&] {
            // With `failures` at 1, the first evaluation throws and the second returns
            // `condition`.
            if (++evaluations <= failures)
                throw Failure(QStringLiteral("Type mismatch"));
            return condition;
        }))
        f.ran << QStringLiteral("body");
    on([&] { f.ran << QStringLiteral("after the If"); });

    QCOMPARE(f.ran.contains(QStringLiteral("body")), bodyRuns);
    QVERIFY(f.ran.contains(QStringLiteral("after the If")));
    // One box per failed evaluation. This holds because each row has exactly as many answers as
    // failures.
    QCOMPARE(f.dialogs.boxes.size(), failures);
    QVERIFY(answers.isEmpty());
}

void tst_ErrorHandling::ignoredValueGivesTheFallback()
{
    Fixture f;
    // Used up in order: Ignore goes to the first value below, Retry to the second.
    f.dialogs.answer({MsgBox::Ignore, MsgBox::Retry});
    Handler on(f.platform, QStringLiteral("basRegistry"), QStringLiteral("GetRegistryLong"));

    // The return type must be written out: a lambda that only throws would be deduced as void, and
    // there would be no value to fall back from.
    const int ignored = on.value([]() -> int { throw Failure(QStringLiteral("Overflow")); }, -1);
    QCOMPARE(ignored, -1);

    int calls = 0;
    // The fallback is -1 again, so a result of 7 shows that the retried call's own value is
    // returned.
    const int retried = on.value(
        [&]() -> int {
            if (++calls == 1)
                throw Failure(QStringLiteral("Overflow"));
            return 7;
        },
        -1);
    QCOMPARE(retried, 7);
    QCOMPARE(f.dialogs.boxes.size(), 2);
}

// After Abort nothing more of the procedure nor of its callers runs.
void tst_ErrorHandling::abortEndsEverything()
{
    Fixture f;
    f.dialogs.answer({MsgBox::Abort});
    auto procedure = [&] {
        Handler on(f.platform, QStringLiteral("basPrograms"), QStringLiteral("GetLanguage"));
        on([&] { throw Failure(QStringLiteral("disk I/O error")); });
        on([&] { f.ran << QStringLiteral("next statement"); });
        // Stands outside on(), so it would run if Abort only made the handler skip its later
        // statements. An empty log shows that the exception left the procedure at once.
        f.ran << QStringLiteral("end of procedure");
    };
    auto caller = [&] {
        Handler on(f.platform, QStringLiteral("frmCategory"), QStringLiteral("cmdOK_Click"));
        // The caller's handler meets ProgramEnded here and must let it pass: treating it as a
        // failure would show a second box under the caller's title.
        on(procedure);
        on([&] { f.ran << QStringLiteral("caller's next statement"); });
    };

    QVERIFY_THROWS_EXCEPTION(ProgramEnded, caller());
    // Two handlers are unwound, yet the program is ended once.
    QCOMPARE(f.exit.ended, 1);
    QVERIFY2(f.ran.isEmpty(), qPrintable(f.ran.join(QLatin1String(", "))));
    QCOMPARE(f.dialogs.boxes.size(), 1);
    QCOMPARE(f.dialogs.last().title, QStringLiteral("basPrograms: GetLanguage"));
}

void tst_ErrorHandling::calleeWithoutHandlerIsReportedByCaller()
{
    Fixture f;
    f.dialogs.answer({MsgBox::Retry, MsgBox::Ignore});
    int failuresLeft = 2;
    // Like the test's word loading: no handler of its own.
    auto loadWords = [&] {
        f.ran << QStringLiteral("load start");
        // The counter is 2 on the first run and 1 on the retry, so both throw. A third run would
        // reach the end, but the second box is answered Ignore.
        if (failuresLeft-- > 0)
            throw Failure(QStringLiteral("no such column: Weight"));
        f.ran << QStringLiteral("load end");
    };

    Handler on(f.platform, QStringLiteral("frmGlobal"), QStringLiteral("cmdStartStop_Click"));
    const bool completed = on(loadWords);
    on([&] { f.ran << QStringLiteral("next statement"); });

    // The ignored failure makes the whole call count as not completed, although part of the callee
    // ran.
    QVERIFY(!completed);
    // Retry ran the whole callee again from its start; Ignore left it.
    QCOMPARE(f.ran, (QStringList{"load start", "load start", "next statement"}));
    QCOMPARE(f.dialogs.boxes.size(), 2);
    for (const ShownBox &box : std::as_const(f.dialogs.boxes)) {
        QCOMPARE(box.title, QStringLiteral("frmGlobal: cmdStartStop_Click"));
        QCOMPARE(box.prompt, QStringLiteral("no such column: Weight"));
    }
}

void tst_ErrorHandling::calleeWithOwnHandler_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("expectedRan");
    QTest::addColumn<bool>("expectedEnded");

    QTest::addRow("Abort in the callee ends everything") << MsgBox::Abort << QStringList{} << true;
    // The callee returns normally after its own Ignore, so to the caller's handler the call is an
    // ordinary success.
    QTest::addRow("Ignore in the callee: the caller goes on")
        << MsgBox::Ignore << QStringList{"callee's next", "caller's next"} << false;
}

void tst_ErrorHandling::calleeWithOwnHandler()
{
    QFETCH(int, answer);
    QFETCH(QStringList, expectedRan);
    QFETCH(bool, expectedEnded);

    Fixture f;
    f.dialogs.answer({answer});
    auto showNewWord = [&] {
        Handler on(f.platform, QStringLiteral("frmGlobal"), QStringLiteral("ShowNewWord"));
        on([&] { throw Failure(QStringLiteral("Subscript out of range")); });
        on([&] { f.ran << QStringLiteral("callee's next"); });
    };
    bool ended = false;
    try {
        Handler on(f.platform, QStringLiteral("frmGlobal"), QStringLiteral("txtWordForeign_KeyPress"));
        // Nested handlers: the inner one deals with the failure, and only ProgramEnded can come
        // out of this call.
        on(showNewWord);
        on([&] { f.ran << QStringLiteral("caller's next"); });
    } catch (const ProgramEnded &) {
        ended = true;
    }

    QCOMPARE(ended, expectedEnded);
    QCOMPARE(f.exit.ended, expectedEnded ? 1 : 0);
    QCOMPARE(f.ran, expectedRan);
    // Only the callee reports: its failure never reaches the caller's handler.
    QCOMPARE(f.dialogs.boxes.size(), 1);
    QCOMPARE(f.dialogs.last().title, QStringLiteral("frmGlobal: ShowNewWord"));
}

void tst_ErrorHandling::silentlySkips()
{
    Fixture f;
    const bool first = silently([&] {
        f.ran << QStringLiteral("up to the failure");
        throw Failure(QStringLiteral("File not found"));
    });
    // Standard exceptions are skipped as well, not just Failure.
    const bool second = silently([&] { throw std::runtime_error("conversion failed"); });
    const bool third = silently([&] { f.ran << QStringLiteral("next"); });

    QVERIFY(!first);
    QVERIFY(!second);
    QVERIFY(third);
    QCOMPARE(f.ran, (QStringList{"up to the failure", "next"}));
    // The return value is the only sign of a skipped failure, so a caller that needs to know must
    // look at it.
    QVERIFY(f.dialogs.boxes.isEmpty());
    QCOMPARE(f.exit.ended, 0);
}

// A silent loop may call a reporting procedure (the start-up's database
// loop calls the file browser): the user's Abort there still ends the program.
void tst_ErrorHandling::silentlyDoesNotSwallowTheEnd()
{
    Fixture f;
    f.dialogs.answer({MsgBox::Abort});
    auto browse = [&] {
        Handler on(f.platform, QStringLiteral("frmGlobal"), QStringLiteral("BrowseDatabase"));
        on([&] { throw Failure(QStringLiteral("Permission denied")); });
    };

    // The inner handler has already turned the Failure into ProgramEnded, and silently must let
    // that one out. Were it skipped like the runtime_error in silentlySkips, a loop around it
    // would go on after the program had ended.
    QVERIFY_THROWS_EXCEPTION(ProgramEnded, silently(browse));
    QCOMPARE(f.exit.ended, 1);
    QCOMPARE(f.dialogs.boxes.size(), 1);
}

void tst_ErrorHandling::guardEventReportsAndEnds_data()
{
    // An exception type cannot be a table value, so a number picks which one is thrown: 0 for
    // Failure, 1 for std::out_of_range.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");

    QTest::addRow("Failure") << 0 << "no such table: Categories";
    QTest::addRow("standard exception") << 1 << "vector::at out of range";
}

void tst_ErrorHandling::guardEventReportsAndEnds()
{
    QFETCH(int, kind);
    QFETCH(QString, message);

    Fixture f;
    guardEvent(f.platform, [&] {
        f.ran << QStringLiteral("handler");
        if (kind == 0)
            throw Failure(message);
        throw std::out_of_range(message.toStdString());
    });
    // guardEvent itself returned: Qt never sees the exception.

    QCOMPARE(f.ran, QStringList{"handler"});
    // Unlike a Handler, the event boundary offers no Retry or Ignore: it shows one box with OK
    // alone and ends the program.
    QCOMPARE(f.exit.ended, 1);
    QCOMPARE(f.dialogs.boxes.size(), 1);
    const ShownBox box = f.dialogs.last();
    // Only parts of the prompt are compared, so the wording around the message may change without
    // breaking the test.
    QVERIFY2(box.prompt.contains(QLatin1String("Run-time error")), qPrintable(box.prompt));
    QVERIFY2(box.prompt.contains(message), qPrintable(box.prompt));
    QCOMPARE(box.icon, MsgBox::Critical);
    QCOMPARE(box.buttons, MsgBox::OKOnly);
}

void tst_ErrorHandling::guardEventQuietWhenNothingFails()
{
    Fixture f;
    guardEvent(f.platform, [&] { f.ran << QStringLiteral("handler"); });

    QCOMPARE(f.ran, QStringList{"handler"});
    QVERIFY(f.dialogs.boxes.isEmpty());
    // Ending the program belongs to the failure path alone; an event that returns normally leaves
    // it running.
    QCOMPARE(f.exit.ended, 0);
}

// An event whose reporting procedure was answered Abort has ended the
// program already; the boundary adds no "Run-time error" box.
void tst_ErrorHandling::guardEventAfterAbortShowsNothingMore()
{
    Fixture f;
    f.dialogs.answer({MsgBox::Abort});
    // The Failure becomes ProgramEnded in the handler, skips the log line and stops at guardEvent,
    // which returns normally.
    guardEvent(f.platform, [&] {
        Handler on(f.platform, QStringLiteral("frmGlobal"), QStringLiteral("cmdHint_Click"));
        on([&] { throw Failure(QStringLiteral("Overflow")); });
        f.ran << QStringLiteral("after");
    });

    QVERIFY(f.ran.isEmpty());
    // Stays at 1: the handler has ended the program, and the boundary must not do so again.
    QCOMPARE(f.exit.ended, 1);
    QCOMPARE(f.dialogs.boxes.size(), 1);
    QCOMPARE(f.dialogs.last().title, QStringLiteral("frmGlobal: cmdHint_Click"));
}

// The moc include that follows brings in the meta-object code for a Q_OBJECT class defined in a
// .cpp file; without it the test does not link.
VELKO_TEST_GUILESS_MAIN(tst_ErrorHandling)
#include "tst_errorhandling.moc"
