// The letters offered for typing: found from the words, most frequent first.
#include "common/TestEnvironment.h"
#include "common/TestMain.h"

#include "db/Database.h"
#include "quiz/SpecialCharacters.h"

#include <QTest>

// Checks how the letters worth offering are picked from a list of texts, how a letter gets its
// upper-case partner, and how the texts are gathered from a database. The first two checks are
// table driven: find_data() and shifted_data() fill rows that find() and shifted() fetch by column
// name, so a column must be renamed in both places. The last check builds a database of its own
// and asks by category, while the expected letters are those of the category's whole language.
class tst_specialcharacters : public QObject
{
    Q_OBJECT
private slots:
    void find_data();
    void find();
    void shifted_data();
    void shifted();
    void lettersOfTheCategorysLanguage();
};

void tst_specialcharacters::find_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");

    // ä occurs three times (Mädchen, ähnlich, Bär), ß twice and ö once, which gives the order.
    QTest::addRow("German: umlauts and sharp s, most frequent first")
        << QStringList{"Mädchen", "Straße", "Größe", "ähnlich", "die", "Bär"} << 16
        << QStringList{"ä", "ß", "ö"};
    QTest::addRow("upper and lower case count as one letter, offered in lower case")
        << QStringList{"Übung", "über", "Öl"} << 16 << QStringList{"ü", "ö"};
    // é is counted three times, once in élève and twice in été. The other three occur once each
    // and follow in code point order: U+00E7, U+00E8, U+00EA.
    QTest::addRow("French: articles count too, the apostrophe is on every keyboard")
        << QStringList{"l'", "élève", "la", "fenêtre", "garçon", "l'", "été"} << 16
        << QStringList{"é", "ç", "è", "ê"};
    QTest::addRow("Spanish: inverted marks are offered with the letters")
        << QStringList{"¿Qué?", "año", "niño", "¡Olé!"} << 16 << QStringList{"é", "ñ", "¡", "¿"};
    QTest::addRow("Polish") << QStringList{"źródło", "łóżko", "gęś"} << 16
                            << QStringList{"ó", "ł", "ę", "ś", "ź", "ż"};
    QTest::addRow("Russian: equal counts in alphabet (code point) order")
        << QStringList{"да", "нет"} << 16 << QStringList{"а", "д", "е", "н", "т"};
    // м and о both occur four times, а three times. The tie goes to м (U+043C) before о (U+043E),
    // and the letters found once fall beyond the limit of 3.
    QTest::addRow("only the most frequent up to the limit")
        << QStringList{"дом", "мама", "молоко", "рыба"} << 3 << QStringList{"м", "о", "а"};
    // Thirty-two different letters, once each, so the cut falls after п, the sixteenth in code
    // point order.
    QTest::addRow("sixteen at most by default")
        << QStringList{"абвгдежзийклмнопрстуфхцчшщъыьэюя"} << SpecialCharacters::defaultLimit
        << QStringList{"а", "б", "в", "г", "д", "е", "ж", "з", "и", "й", "к", "л", "м", "н", "о", "п"};
    QTest::addRow("plain English offers nothing") << QStringList{"the", "dog's", "x-ray", ""} << 16
                                                  << QStringList{};
    QTest::addRow("a decomposed letter is offered composed")
        << QStringList{QStringLiteral("e\u0301t\u0065\u0301")} << 16 << QStringList{"é"};
    // Unicode has no single code point for Cyrillic о with an acute, so the mark is counted by
    // itself. It comes first because U+0301 lies before the Cyrillic block.
    QTest::addRow("a mark with no composed letter stays a mark")
        << QStringList{QStringLiteral("мо\u0301ре")} << 16 << QStringList{"\u0301", "е", "м", "о", "р"};
    QTest::addRow("blanks, soft hyphens and broken text are not offered")
        << QStringList{QStringLiteral("a\u00A0b\u00ADc\u2009d\uFFFD\u200Dñ")} << 16 << QStringList{"ñ"};
    // Such a letter takes two QChars. Counting by QChar would offer two halves that mean nothing
    // alone.
    QTest::addRow("a letter beyond the basic plane is one letter")
        << QStringList{QStringLiteral("\U0001D400x\U0001D400")} << 16 << QStringList{QStringLiteral("\U0001D400")};
}

void tst_specialcharacters::find()
{
    QFETCH(QStringList, texts);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);
    QCOMPARE(SpecialCharacters::find(texts, limit), expected);
}

void tst_specialcharacters::shifted_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("upper");

    QTest::addRow("umlaut") << "ä"
                            << "Ä";
    QTest::addRow("Cyrillic") << "ж"
                              << "Ж";
    // Full upper-casing turns ß into SS, two letters in place of one, so ß has to come back
    // unchanged.
    QTest::addRow("sharp s has no single upper-case letter") << "ß"
                                                             << "ß";
    QTest::addRow("a sign stays itself") << "¿"
                                         << "¿";
    QTest::addRow("beyond the basic plane") << QStringLiteral("\U00010428") << QStringLiteral("\U00010400");
}

void tst_specialcharacters::shifted()
{
    QFETCH(QString, letter);
    QFETCH(QString, upper);
    QCOMPARE(SpecialCharacters::shifted(letter), upper);
}

void tst_specialcharacters::lettersOfTheCategorysLanguage()
{
    TestEnvironment env;
    auto db = Database::open(env.makeDatabase());
    const qint32 german = addLanguage(*db, QStringLiteral("German"));
    const qint32 spanish = addLanguage(*db, QStringLiteral("Spanish"));
    const qint32 animals = addCategory(*db, QStringLiteral("Animals"), german);
    const qint32 empty = addCategory(*db, QStringLiteral("New lesson"), german);
    const qint32 food = addCategory(*db, QStringLiteral("Comida"), spanish);
    addWord(*db, animals, QStringLiteral("bear"), QStringLiteral("der"), QStringLiteral("Bär"));
    addWord(*db, animals, QStringLiteral("girl"), QStringLiteral("das"), QStringLiteral("Mädchen"));
    addWord(*db, animals, QStringLiteral("cat"), QVariant(), QStringLiteral("Kätzchen"));
    // ß stands in this article and in no other text here, so finding it proves that articles are
    // counted too. ä has three words; ß and ö have one each, ß first by code point.
    addWord(*db, animals, QStringLiteral("big"), QStringLiteral("groß"), QStringLiteral("Öl"));
    addWord(*db, food, QStringLiteral("year"), QStringLiteral("el"), QStringLiteral("año"));

    const QStringList germanLetters{"ä", "ß", "ö"};
    QCOMPARE(SpecialCharacters::lettersOfLanguage(*db, animals), germanLetters);
    // A category without words yet offers its language's letters.
    QCOMPARE(SpecialCharacters::lettersOfLanguage(*db, empty), germanLetters);
    QCOMPARE(SpecialCharacters::lettersOfLanguage(*db, food), QStringList{"ñ"});
    // No category has this number: the result is an empty list, not an error.
    QCOMPARE(SpecialCharacters::lettersOfLanguage(*db, 9999), QStringList{});
}

// A Q_OBJECT class defined in a .cpp file needs its moc output included after the class, as below.
VELKO_TEST_GUILESS_MAIN(tst_specialcharacters)
#include "tst_specialcharacters.moc"
