#include "app/VoiceChoice.h"
#include "common/TestMain.h"

#include <QTest>

#include <algorithm>

// Which voice speaks a language: the program asks for "de" or "pt_BR", the
// speech service offers whole locales in an order of its own.
class tst_Speech : public QObject
{
    Q_OBJECT

private slots:
    void bestVoiceLocale_data();
    void bestVoiceLocale();
    void languageName_data();
    void languageName();
};

void tst_Speech::bestVoiceLocale_data()
{
    QTest::addColumn<QStringList>("available");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("expected"); // empty: no voice

    const QStringList many{QStringLiteral("de_CH"), QStringLiteral("en_GB"), QStringLiteral("de_AT"),
                           QStringLiteral("pt_PT"), QStringLiteral("en_US"), QStringLiteral("de_DE"),
                           QStringLiteral("pt_BR")};
    QStringList reversed = many;
    std::reverse(reversed.begin(), reversed.end());

    QTest::newRow("language alone: its usual territory") << many << "de" << "de_DE";
    QTest::newRow("the service's order does not matter") << reversed << "de" << "de_DE";
    QTest::newRow("English: the United States") << many << "en" << "en_US";
    QTest::newRow("Portuguese: Brazil") << many << "pt" << "pt_BR";
    QTest::newRow("territory named") << many << "de_AT" << "de_AT";
    QTest::newRow("territory with a dash") << many << "de-CH" << "de_CH";
    QTest::newRow("territory named, usual one kept") << many << "pt_PT" << "pt_PT";
    QTest::newRow("territory without a voice: the usual one") << many << "de_LU" << "de_DE";
    QTest::newRow("surrounding blanks") << many << " de " << "de_DE";
    QTest::newRow("no usual one: the first by name")
        << QStringList{QStringLiteral("de_CH"), QStringLiteral("de_AT")} << "de" << "de_AT";
    QTest::newRow("language without a voice") << many << "el" << "";
    QTest::newRow("no voices at all") << QStringList{} << "de" << "";
    QTest::newRow("no language asked") << many << "" << "";
    QTest::newRow("no language Qt knows") << many << "xx" << "";
}

void tst_Speech::bestVoiceLocale()
{
    QFETCH(QStringList, available);
    QFETCH(QString, wanted);
    QFETCH(QString, expected);

    QList<QLocale> locales;
    for (const QString &name : available)
        locales << QLocale(name);
    const std::optional<QLocale> best = VoiceChoice::bestVoiceLocale(locales, wanted);
    QCOMPARE(best ? best->name() : QString(), expected);
}

void tst_Speech::languageName_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("expected");

    QTest::newRow("language") << "el" << "Greek";
    QTest::newRow("with territory") << "pt_BR" << "Portuguese";
    QTest::newRow("unknown: as given") << "xx" << "xx";
}

void tst_Speech::languageName()
{
    QFETCH(QString, wanted);
    QFETCH(QString, expected);
    QCOMPARE(VoiceChoice::languageName(wanted), expected);
}

VELKO_TEST_GUILESS_MAIN(tst_Speech)
#include "tst_speech.moc"
