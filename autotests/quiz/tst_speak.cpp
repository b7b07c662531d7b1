// Words said aloud: the Speak button and F6 on the test tab, the options
// "Speak each new word" and "Speak the solution", F6 in the word grid, the
// voice each language takes, and that a missing voice or engine never gets
// in the way.  The speech layer is the environment's fake: what was asked to
// be said, in which locale, and when it was stopped.
#include "common/MainWindow.h"
#include "common/TestMain.h"

#include "db/Database.h"
#include "quiz/TestRun.h"
#include "settings/basRegistry.h"
#include "words/WordGrid.h"
#include "words/WordRowsModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// A window on a database with a German lesson of one word and a Greek one
// (a language the built-in table has no locale for).  The speech options
// are as the test sets them before the window loads.
struct Lessons
{
    qint64 german = 0;
    qint64 greek = 0;
};

// The lessons come first: the window's seeding fills them in.
struct SpeakWindow : Lessons, MainWindow
{

    explicit SpeakWindow(std::function<void(SpeakWindow &)> before = {}) : MainWindow(options(german, greek))
    {
        if (before)
            before(*this);
        load();
    }

    static Options options(qint64 &german, qint64 &greek)
    {
        Options made;
        made.load = false;
        // Keys reach their shortcuts only in the active window.
        made.activate = true;
        made.seed = [&german, &greek](Database &db) {
            const qint64 de = addLanguage(db, QStringLiteral("German"));
            german = addCategory(db, QStringLiteral("House"), de);
            addWord(db, german, QStringLiteral("house"), QStringLiteral("das"), QStringLiteral("Haus"));
            const qint64 el = addLanguage(db, QStringLiteral("Greek"));
            greek = addCategory(db, QStringLiteral("Home"), el);
            addWord(db, greek, QStringLiteral("house"), QStringLiteral("το"), QStringLiteral("σπίτι"));
        };
        return made;
    }

    FakeSpeech &speech() { return env.speech; }
    QPushButton *speak() { return control<QPushButton>("cmdSpeak"); }
    QCheckBox *speakNewWords() { return control<QCheckBox>("chkSpeakNewWords"); }
    QCheckBox *speakSolutions() { return control<QCheckBox>("chkSpeakSolutions"); }
    QString status() { return control<QLabel>("sbrPanel1")->text(); }

    void setOption(QCheckBox *box, bool on)
    {
        showTab(2);
        if (box->isChecked() != on)
            box->click();
    }
    // Ask: 0 English to foreign, 1 foreign to English.
    void ask(int direction)
    {
        auto *box = control<QComboBox>("cboDirection");
        showTab(1);
        box->setCurrentIndex(direction);
        emit box->activated(direction);
    }
    // Starts a test of one lesson with the options set; what was said so far is forgotten.
    void start(qint64 category, int direction, bool newWords, bool solutions)
    {
        setOption(speakNewWords(), newWords);
        setOption(speakSolutions(), solutions);
        ask(direction);
        QVERIFY(startTest({qint32(category)}));
    }
    void pressF6(QWidget *on)
    {
        on->setFocus();
        QTest::keyClick(on, Qt::Key_F6);
    }
    // The locale chosen for a language on the options tab.
    void chooseVoice(const QString &language, const QString &locale)
    {
        showTab(2);
        auto *languages = control<QComboBox>("cboVoiceLanguage");
        auto *locales = control<QComboBox>("cboVoiceLocale");
        languages->setCurrentIndex(languages->findText(language));
        const int index = locales->findData(locale);
        QVERIFY(index >= 0);
        locales->setCurrentIndex(index);
        emit locales->activated(index);
    }
};

} // namespace

class tst_Speak : public QObject
{
    Q_OBJECT
private slots:
    void speakButtonAndKey_data();
    void speakButtonAndKey();
    void speakButtonNeedsAWordAsked();
    void eachNewWord_data();
    void eachNewWord();
    void solution_data();
    void solution();
    void solutionIsSaidWhileTheVerdictShows();
    void stoppingTheTestStopsSpeaking();
    void gridKeyPerColumn_data();
    void gridKeyPerColumn();
    void noVoiceIsNotedOnce_data();
    void noVoiceIsNotedOnce();
    void languageWithoutLocale();
    void screenReader_data();
    void screenReader();
};

void tst_Speak::speakButtonAndKey_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("key");
    QTest::addColumn<QString>("said");
    QTest::addRow("English asked, button") << 0 << false << "house|en";
    QTest::addRow("English asked, F6 in the answer box") << 0 << true << "house|en";
    QTest::addRow("foreign asked, button: with its article") << 1 << false << "das Haus|de";
    QTest::addRow("foreign asked, F6 in the answer box") << 1 << true << "das Haus|de";
}

void tst_Speak::speakButtonAndKey()
{
    QFETCH(int, direction);
    QFETCH(bool, key);
    QFETCH(QString, said);
    SpeakWindow f;
    f.start(f.german, direction, false, false);
    f.speech().clear();
    QVERIFY(f.speak()->isEnabled());
    QVERIFY(!f.speak()->toolTip().isEmpty());
    QVERIFY(!f.speak()->accessibleName().isEmpty());
    if (key)
        f.pressF6(f.answerBox());
    else
        f.speak()->click();
    QCOMPARE(f.speech().spokenWithLocales(), QStringList{said});
    // Typing goes on where it was.
    QVERIFY(f.answerBox()->hasFocus() || !key);
    QCOMPARE(f.answerBox()->text(), QString());
}

void tst_Speak::speakButtonNeedsAWordAsked()
{
    SpeakWindow f;
    f.showTab(1);
    QVERIFY(!f.speak()->isEnabled());
    QVERIFY2(f.speak()->toolTip().contains(QLatin1String("start a test")), qPrintable(f.speak()->toolTip()));
    f.pressF6(f.testCategories());
    QCOMPARE(f.speech().spoken(), QStringList());

    // After the test: the last word is still in its box, but no longer asked.
    f.start(f.german, 0, false, false);
    f.startStop();
    f.speech().clear();
    QVERIFY(!f.speak()->isEnabled());
    f.pressF6(f.testCategories());
    QCOMPARE(f.speech().spoken(), QStringList());
}

void tst_Speak::eachNewWord_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QStringList>("said");
    QTest::addRow("on, English asked") << true << 0 << QStringList{"house|en", "house|en"};
    QTest::addRow("on, foreign asked") << true << 1 << QStringList{"das Haus|de", "das Haus|de"};
    QTest::addRow("off") << false << 0 << QStringList{};
}

void tst_Speak::eachNewWord()
{
    QFETCH(bool, on);
    QFETCH(int, direction);
    QFETCH(QStringList, said);
    SpeakWindow f;
    f.speech().clear();
    f.start(f.german, direction, on, false);
    // The one word comes again after a right answer.
    f.answer(direction == 0 ? QStringLiteral("das Haus") : QStringLiteral("house"));
    QCOMPARE(f.speech().spokenWithLocales(), said);
    if (!on) {
        // A new word still stops whatever was being said.
        QVERIFY(f.speech().stops() >= 2);
    }
}

void tst_Speak::solution_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("said");
    QTest::addRow("on, wrong: the foreign solution") << true << 0 << "das Maus" << QStringList{"das Haus|de"};
    QTest::addRow("on, wrong article: said too") << true << 0 << "der Haus" << QStringList{"das Haus|de"};
    QTest::addRow("on, wrong: the English solution") << true << 1 << "mouse" << QStringList{"house|en"};
    QTest::addRow("on, correct: nothing") << true << 0 << "das Haus" << QStringList{};
    QTest::addRow("off, wrong: nothing") << false << 0 << "das Maus" << QStringList{};
}

void tst_Speak::solution()
{
    QFETCH(bool, on);
    QFETCH(int, direction);
    QFETCH(QString, typed);
    QFETCH(QStringList, said);
    SpeakWindow f;
    f.start(f.german, direction, false, on);
    f.speech().clear();
    f.answer(typed);
    QCOMPARE(f.speech().spokenWithLocales(), said);
}

void tst_Speak::solutionIsSaidWhileTheVerdictShows()
{
    SpeakWindow f;
    f.start(f.german, 0, true, true);
    f.speech().clear();
    bool speakingAtVerdict = false;
    QStringList saidAtVerdict;
    f.env.dialogs.onBox = [&](const ShownBox &) {
        speakingAtVerdict = f.speech().speaking();
        saidAtVerdict = f.speech().spoken();
        return int(MsgBox::OK);
    };
    f.answer(QStringLiteral("das Maus"));
    QVERIFY(speakingAtVerdict);
    QCOMPARE(saidAtVerdict, QStringList{"das Haus"});
    // Then the next word: its own voice, after the solution was stopped.
    QCOMPARE(f.speech().spokenWithLocales(), (QStringList{"das Haus|de", "house|en"}));
    QCOMPARE(f.speech().calls.last().text, QStringLiteral("house"));
}

void tst_Speak::stoppingTheTestStopsSpeaking()
{
    SpeakWindow f;
    f.start(f.german, 0, true, false);
    QVERIFY(f.speech().speaking());
    f.startStop();
    QVERIFY(!f.speech().speaking());
}

void tst_Speak::gridKeyPerColumn_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QString>("typed"); // then, in the open cell
    QTest::addColumn<QStringList>("saidTyped");
    QTest::addRow("English") << "WordEnglish" << QStringList{"house|en"} << "neu" << QStringList{"neu"};
    QTest::addRow("Article") << "Article" << QStringList{"das|de"} << "neu" << QStringList{"neu"};
    QTest::addRow("foreign word") << "WordForeign" << QStringList{"Haus|de"} << "neu" << QStringList{"neu"};
    // Nothing to say is not sent to be said; what was being said stops.
    QTest::addRow("foreign word, emptied") << "WordForeign" << QStringList{"Haus|de"} << "" << QStringList{};
    QTest::addRow("English, blanks typed") << "WordEnglish" << QStringList{"house|en"} << "   " << QStringList{};
}

void tst_Speak::gridKeyPerColumn()
{
    QFETCH(QString, column);
    QFETCH(QStringList, said);
    QFETCH(QString, typed);
    QFETCH(QStringList, saidTyped);
    SpeakWindow f;
    f.showTab(0);
    QVERIFY(f.open(qint32(f.german)));
    f.speech().clear();
    WordGrid *grid = f.grid();
    grid->setCurrentIndex(f.rows()->index(0, f.field(column.toLatin1().constData())));
    f.pressF6(grid);
    QCOMPARE(f.speech().spokenWithLocales(), said);

    // An open cell says what is typed in it.
    QTest::keyClick(grid, Qt::Key_Return);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor && grid->isAncestorOf(editor));
    editor->setText(typed);
    f.speech().clear();
    QTest::keyClick(editor, Qt::Key_F6);
    QStringList asked;
    for (const SpeechCall &call : f.speech().calls)
        if (call.kind == SpeechCall::Say)
            asked << call.text;
    QCOMPARE(asked, saidTyped);
    QCOMPARE(f.speech().stops() > 0, saidTyped.isEmpty());
}

void tst_Speak::noVoiceIsNotedOnce_data()
{
    QTest::addColumn<bool>("engine");
    QTest::addColumn<QString>("note");
    QTest::addRow("no German voice") << true << "No voice speaks German.";
    QTest::addRow("no speech service") << false << "No speech service is running.";
}

void tst_Speak::noVoiceIsNotedOnce()
{
    QFETCH(bool, engine);
    QFETCH(QString, note);
    SpeakWindow f([&](SpeakWindow &w) {
        if (engine)
            w.env.speech.setUnavailable(QStringLiteral("de"), note);
        else
            w.env.platform.speech = nullptr;
    });
    f.start(f.german, 1, true, true);
    QCOMPARE(f.status(), note);
    QVERIFY(!f.speak()->isEnabled());
    QVERIFY2(f.speak()->toolTip().contains(note), qPrintable(f.speak()->toolTip()));

    // Word after word, wrong answers and the key: not another note, and no
    // box but the verdicts.
    f.control<QLabel>("sbrPanel1")->clear();
    f.env.dialogs.clear();
    for (const QString &typed : {QStringLiteral("mouse"), QStringLiteral("house"), QStringLiteral("tree")}) {
        f.pressF6(f.answerBox());
        f.answer(typed);
    }
    QCOMPARE(f.status(), QString());
    QCOMPARE(f.env.dialogs.boxes.size(), 3);
    for (const QString &said : f.speech().spokenWithLocales())
        QVERIFY2(!said.endsWith(QLatin1String("|de")), qPrintable(said));
    // English still has its voice.
    if (engine) {
        f.startStop();
        f.ask(0);
        f.speech().clear();
        QVERIFY(f.startTest({qint32(f.german)}));
        QVERIFY(f.speak()->isEnabled());
        QCOMPARE(f.speech().spokenWithLocales().value(0), QStringLiteral("house|en"));
    }
}

void tst_Speak::languageWithoutLocale()
{
    SpeakWindow f;
    f.start(f.greek, 1, true, false);
    QVERIFY2(f.status().contains(QLatin1String("Greek")), qPrintable(f.status()));
    QVERIFY(!f.speak()->isEnabled());
    QCOMPARE(f.speech().spoken(), QStringList());
    f.startStop();

    // The options tab offers the language without a voice first.
    f.showTab(2);
    QCOMPARE(f.control<QComboBox>("cboVoiceLanguage")->currentText(), QStringLiteral("Greek"));
    QCOMPARE(f.control<QComboBox>("cboVoiceLocale")->currentData().toString(), QString());
    f.chooseVoice(QStringLiteral("Greek"), QStringLiteral("el"));
    f.speech().clear();
    f.start(f.greek, 1, true, false);
    QCOMPARE(f.speech().spokenWithLocales(), QStringList{"το σπίτι|el"});
    QVERIFY(f.speak()->isEnabled());

    // Kept for the next start; a language the table knows may take another
    // locale too.
    f.startStop();
    f.chooseVoice(QStringLiteral("German"), QStringLiteral("nds"));
    f.reopen();
    f.speech().clear();
    f.start(f.greek, 1, true, false);
    f.startStop();
    f.start(f.german, 1, true, false);
    QCOMPARE(f.speech().spokenWithLocales(), (QStringList{"το σπίτι|el", "das Haus|nds"}));
}

void tst_Speak::screenReader_data()
{
    QTest::addColumn<bool>("speech"); // false: no speech layer at all
    QTest::addColumn<bool>("screenReader");
    QTest::addColumn<int>("stored"); // -1: never chosen
    QTest::addColumn<bool>("checked");
    QTest::addRow("no screen reader") << true << false << -1 << true;
    QTest::addRow("screen reader: off by default") << true << true << -1 << false;
    QTest::addRow("screen reader, turned on") << true << true << 1 << true;
    QTest::addRow("no screen reader, turned off") << true << false << 0 << false;
    // Nothing tells of a screen reader: the options are as without one.
    QTest::addRow("no speech layer at all") << false << false << -1 << true;
}

void tst_Speak::screenReader()
{
    QFETCH(bool, speech);
    QFETCH(bool, screenReader);
    QFETCH(int, stored);
    QFETCH(bool, checked);
    SpeakWindow f([&](SpeakWindow &w) {
        if (!speech)
            w.env.platform.speech = nullptr;
        w.env.speech.screenReader = screenReader;
        if (stored >= 0) {
            for (const char *name : {"SpeakNewWords", "SpeakSolutions"})
                basRegistry::SetRegistryLong(w.env.platform, w.registry, settingsKey(), QLatin1String(name), stored);
        }
    });
    QCOMPARE(f.speakNewWords()->isChecked(), checked);
    QCOMPARE(f.speakSolutions()->isChecked(), checked);

    f.ask(1);
    f.speech().clear();
    QVERIFY(f.startTest({qint32(f.german)}));
    f.answer(QStringLiteral("mouse"));
    QCOMPARE(f.speech().spoken(),
             checked && speech ? (QStringList{"das Haus", "house", "das Haus"}) : QStringList{});
    // On demand, always, where there is speech.
    f.speech().clear();
    QCOMPARE(f.speak()->isEnabled(), speech);
    f.speak()->click();
    QCOMPARE(f.speech().spoken(), speech ? QStringList{"das Haus"} : QStringList{});
}

VELKO_TEST_MAIN(tst_Speak)
#include "tst_speak.moc"
