// The window size option: the stored "Zoom" and the scale Qt is given.
#include "SettingsFile.h"
#include "common/TestMain.h"

#include "settings/Registry.h"
#include "settings/WindowZoom.h"

#include <QTest>

// Follows the zoom from the settings file to the QT_SCALE_FACTOR variable: storedPercent() reads a
// percentage or falls back to 100, scaleFactor() multiplies it with a factor already in the
// environment, and applyStoredZoom() joins the two. The tests write the settings file inside a
// TestEnvironment and read it through a Registry created after it.
class tst_windowzoom : public QObject
{
    Q_OBJECT
private slots:
    void storedPercent_data();
    void storedPercent();
    void noSettingsFileIsLeftAlone();
    void scaleFactor_data();
    void scaleFactor();
    void applyStoredZoom();
};

void tst_windowzoom::storedPercent_data()
{
    QTest::addColumn<QByteArray>("valueLines");
    QTest::addColumn<int>("expected");

    QTest::addRow("none stored") << QByteArray("\"Sort\"=dword:00000001\n") << 100;
    // The dword is hexadecimal: 7d is 7 * 16 + 13 = 125.
    QTest::addRow("125") << QByteArray("\"Zoom\"=dword:0000007d\n") << 125;
    QTest::addRow("150") << QByteArray("\"Zoom\"=dword:00000096\n") << 150;
    QTest::addRow("200") << QByteArray("\"Zoom\"=dword:000000c8\n") << 200;
    // Hexadecimal af is 175, a plausible size but not one on offer, so it is not rounded to a
    // neighbour.
    QTest::addRow("a size not offered") << QByteArray("\"Zoom\"=dword:000000af\n") << 100;
    QTest::addRow("zero") << QByteArray("\"Zoom\"=dword:00000000\n") << 100;
    // Read as a signed 32-bit number this is -200.
    QTest::addRow("negative") << QByteArray("\"Zoom\"=dword:ffffff38\n") << 100;
    QTest::addRow("text, not a number") << QByteArray("\"Zoom\"=\"150\"\n") << 100;
}

void tst_windowzoom::storedPercent()
{
    QFETCH(QByteArray, valueLines);
    QFETCH(int, expected);
    TestEnvironment env;
    writeSettingsKey(env, valueLines);
    Registry registry;
    QCOMPARE(WindowZoom::storedPercent(registry), expected);
}

void tst_windowzoom::noSettingsFileIsLeftAlone()
{
    TestEnvironment env;
    Registry registry;
    QCOMPARE(WindowZoom::storedPercent(registry), 100);
    // Reading before the first start writes nothing.
    QVERIFY(!QFileInfo::exists(env.settingsFile()));

    writeSettingsFile(env, "not a settings file");
    QCOMPARE(WindowZoom::storedPercent(registry), 100);
    // The unreadable file must keep its bytes: reading a setting is no reason to replace it.
    QCOMPARE(readSettings(env), QByteArray("not a settings file"));
}

void tst_windowzoom::scaleFactor_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<double>("expected");

    QTest::addRow("125 alone") << 125 << QByteArray() << 1.25;
    QTest::addRow("200 alone") << 200 << QByteArray() << 2.0;
    // The two factors multiply: 1.5 * 2 = 3.0.
    QTest::addRow("the user's own factor stays") << 150 << QByteArray("2") << 3.0;
    // The blanks around the number are ignored, giving 2.0 * 0.75 = 1.5.
    QTest::addRow("a fractional factor of the user's") << 200 << QByteArray(" 0.75 ") << 1.5;
    QTest::addRow("a broken factor counts as 1") << 125 << QByteArray("big") << 1.25;
    QTest::addRow("a zero factor counts as 1") << 150 << QByteArray("0") << 1.5;
}

void tst_windowzoom::scaleFactor()
{
    QFETCH(int, percent);
    QFETCH(QByteArray, environment);
    QFETCH(double, expected);
    bool ok = false;
    QCOMPARE(WindowZoom::scaleFactor(percent, environment).toDouble(&ok), expected);
    // Without ok, text that is no number would only show up as 0.
    QVERIFY(ok);
}

void tst_windowzoom::applyStoredZoom()
{
    TestEnvironment env;
    Registry registry;
    // A null result means the variable was not set, which the end of the test tells apart from set
    // but empty.
    const QByteArray saved = qgetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCALE_FACTOR");

    // Hexadecimal 64 is 100. This case comes first, while the variable is still unset, because the
    // next one sets it.
    writeSettingsKey(env, "\"Zoom\"=dword:00000064\n");
    WindowZoom::applyStoredZoom(registry);
    QVERIFY(!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"));

    writeSettingsKey(env, "\"Zoom\"=dword:00000096\n");
    WindowZoom::applyStoredZoom(registry);
    QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("1.5"));

    if (saved.isNull())
        qunsetenv("QT_SCALE_FACTOR");
    else
        qputenv("QT_SCALE_FACTOR", saved);
}

VELKO_TEST_GUILESS_MAIN(tst_windowzoom)
#include "tst_windowzoom.moc"
