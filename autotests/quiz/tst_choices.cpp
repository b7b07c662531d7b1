// The options of a Choose question: over generated words full of traps
// (words equal in every accepted form but stored differently, alternatives
// holding another word, optional parts, two articles, letter case, a
// decomposed accent, empty words, a megabyte word) no option is ever one the
// judge accepts for the word asked, nor the same as another option.
#include "common/TestMain.h"

#include "app/SystemPlatform.h"
#include "quiz/AnswerCheck.h"
#include "quiz/Choices.h"

#include <QTest>

namespace choices_test {

using Choices::Candidate;

// Words from a few syllables, so that many come out alike, and then each
// trap the judge knows made from them.
QVector<Candidate> generated(int count, MixingRandom &random)
{
    static const QStringList syllables{"ba", "nk", "sitz", "to", "re", "é", "Bä", "mi"};
    static const QStringList articles{"der", "die", "das", "der/das", "", "", "l'", "la"};
    const auto pick = [&](const QStringList &from) { return from.at(int(random.next() * from.size())); };
    const auto word = [&] {
        QString w;
        const int n = 1 + int(random.next() * 3);
        for (int i = 0; i < n; ++i)
            w += pick(syllables);
        return w;
    };
    QVector<Candidate> words;
    for (int i = 0; i < count; ++i) {
        Candidate c;
        c.id = i + 1;
        c.category = 1 + int(random.next() * 4);
        c.language = 1;
        c.article = pick(articles);
        c.foreign = word();
        c.english = word();
        switch (int(random.next() * 8)) {
        case 0: // another word's text among alternatives: "Bank; Sitzbank" beside "Sitzbank"
            if (!words.isEmpty()) {
                const Candidate &other = words.at(int(random.next() * words.size()));
                c.foreign += QStringLiteral("; ") + other.foreign;
                c.english = other.english + QStringLiteral("; ") + c.english;
            }
            break;
        case 1: // an optional part
            c.foreign = QStringLiteral("(sich) ") + c.foreign;
            c.english = c.english + QStringLiteral(" (up)");
            break;
        case 2: // another word in other letter case and decomposed
            if (!words.isEmpty()) {
                const Candidate &other = words.at(int(random.next() * words.size()));
                c.foreign = other.foreign.toUpper().normalized(QString::NormalizationForm_D);
                c.english = other.english.toUpper();
                c.article = other.article.isEmpty() ? QStringLiteral("die") : QString();
            }
            break;
        case 3: // empty
            c.foreign = random.next() < 0.5 ? QString() : QStringLiteral("; ");
            break;
        default:
            break;
        }
        words.append(c);
    }
    // One megabyte word, and one that is a megabyte word's alternative.
    Candidate huge{count + 1, 1, 1, QString(1 << 20, QLatin1Char('e')), QStringLiteral("das"),
                   QString(1 << 20, QLatin1Char('x'))};
    words.append(huge);
    huge.id = count + 2;
    huge.foreign = QStringLiteral("bank; ") + huge.foreign;
    words.append(huge);
    return words;
}

// What the test's own judge accepts for the word: the grades a learner
// would take for the same answer.
bool judgeAccepts(const Candidate &asked, const QString &text, bool foreignSide)
{
    const AnswerCheck::Rules exact;
    const AnswerCheck::Grade g =
        foreignSide ? AnswerCheck::judge(text, asked.article, asked.foreign, exact, AnswerCheck::Side::Foreign).grade
                    : AnswerCheck::judge(text, QString(), asked.english, exact, AnswerCheck::Side::English).grade;
    return g == AnswerCheck::Grade::Correct || g == AnswerCheck::Grade::WrongCase
           || g == AnswerCheck::Grade::WrongArticle;
}

} // namespace choices_test

class tst_choices : public QObject
{
    Q_OBJECT
private slots:
    void noEqualOptions();
    void fewerWordsFewerOptions_data();
    void fewerWordsFewerOptions();
    void distractorsAlike();
};

void tst_choices::noEqualOptions()
{
    MixingRandom random(7);
    const QVector<Choices::Candidate> words = choices_test::generated(3000, random);
    const Choices::Pool pool(words);
    // Ten thousand in every test run; VELKO_CHOICES_QUESTIONS=100000 for the
    // figure the options are held to (a minute under the sanitizers).
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("VELKO_CHOICES_QUESTIONS", &ok);
    const int questions = ok && asked > 0 ? asked : 10000;
    int equal = 0;
    int offered = 0;
    for (int q = 0; q < questions; ++q) {
        // The megabyte words asked now and then, not every time.
        const qsizetype at = q % 5000 == 0 ? words.size() - 1 - (q / 5000) % 2 : qsizetype(random.next() * (words.size() - 2));
        const Choices::Candidate &asked = words.at(at);
        const bool foreignSide = q % 2 == 0;
        const QVector<Choices::Option> options = pool.options(asked.id, foreignSide, 4, random);
        offered += int(options.size());
        QVERIFY(!options.isEmpty());
        // The judge the learner would face, asked of each option's own word,
        // takes no other option's text: not the answer's, not another's.
        for (qsizetype i = 0; i < options.size(); ++i) {
            const Choices::Candidate *word = pool.find(options.at(i).word);
            for (qsizetype j = 0; j < options.size(); ++j) {
                if (i == j)
                    continue;
                const QString &other = options.at(j).text;
                if (choices_test::judgeAccepts(*word, other, foreignSide)
                    || other.normalized(QString::NormalizationForm_C).toCaseFolded()
                           == options.at(i).text.normalized(QString::NormalizationForm_C).toCaseFolded()) {
                    ++equal;
                    qWarning() << "equal options:" << options.at(i).text.left(80) << "|" << other.left(80);
                }
            }
        }
    }
    qInfo("%d questions, %d options, %d equal", questions, offered, equal);
    QCOMPARE(equal, 0);
    // Most questions still get their four.
    QVERIFY(offered > questions * 3);
}

void tst_choices::fewerWordsFewerOptions_data()
{
    QTest::addColumn<QStringList>("foreign"); // the words, the first one asked
    QTest::addColumn<int>("options");
    QTest::addRow("one word alone") << QStringList{"Hund"} << 1;
    QTest::addRow("two words") << QStringList{"Hund", "Katze"} << 2;
    QTest::addRow("three words") << QStringList{"Hund", "Katze", "Maus"} << 3;
    QTest::addRow("the same word stored twice") << QStringList{"Hund", "hund", "Katze"} << 2;
    QTest::addRow("an alternative holding the word") << QStringList{"Sitzbank", "Bank; Sitzbank", "Stuhl"} << 2;
    QTest::addRow("the word an alternative of another") << QStringList{"Bank; Sitzbank", "Sitzbank", "Bank"} << 1;
    QTest::addRow("an optional part") << QStringList{"erinnern", "(sich) erinnern", "gehen"} << 2;
    QTest::addRow("decomposed") << QStringList{"Café", QString::fromUtf8("Cafe\xcc\x81"), "Tee"} << 2;
    QTest::addRow("empty words are never offered") << QStringList{"Hund", "", "; "} << 1;
    QTest::addRow("a noun alone among verbs: a verb rather than nothing") << QStringList{"Hund", "-gehen"} << 2;
}

void tst_choices::fewerWordsFewerOptions()
{
    QFETCH(QStringList, foreign);
    QFETCH(int, options);
    QVector<Choices::Candidate> words;
    // A leading "-": a word without an article.
    for (const QString &w : foreign)
        words.append({words.size() + 1, 1, 1, QStringLiteral("e%1").arg(words.size()),
                      w.startsWith(QLatin1Char('-')) ? QString() : QStringLiteral("der"), QString(w).remove(QLatin1Char('-'))});
    const Choices::Pool pool(words);
    MixingRandom random(3);
    QCOMPARE(pool.options(1, true, 4, random).size(), options);
    QCOMPARE(pool.hasDistractor(1, true, random), options > 1);
}

// Nouns for nouns and the rest for the rest; the word's lesson first; a
// word confused before comes back as an option.
void tst_choices::distractorsAlike()
{
    QVector<Choices::Candidate> words{{1, 1, 1, "dog", "der", "Hund"},   {2, 1, 1, "cat", "die", "Katze"},
                                      {3, 1, 1, "to go", "", "gehen"},   {4, 2, 1, "mouse", "die", "Maus"},
                                      {5, 2, 1, "to run", "", "laufen"}, {6, 3, 2, "pain", "le", "pain"}};
    for (int i = 0; i < 300; ++i)
        words.append({100 + i, 2, 1, QStringLiteral("w%1").arg(i), "das", QStringLiteral("Wort%1").arg(i)});
    Choices::Pool pool(words);
    MixingRandom random(5);
    for (int q = 0; q < 50; ++q) {
        const QVector<Choices::Option> dog = pool.options(1, true, 4, random);
        QCOMPARE(dog.size(), 4);
        QStringList texts;
        for (const Choices::Option &o : dog)
            texts << o.text;
        QVERIFY2(texts.contains(QLatin1String("die Katze")), qPrintable(texts.join(", "))); // its lesson's noun
        QVERIFY(!texts.contains(QLatin1String("gehen")));                               // not a noun
        QVERIFY(!texts.contains(QLatin1String("le pain")));                             // another language
        const QVector<Choices::Option> go = pool.options(3, true, 4, random);
        QCOMPARE(go.size(), 2); // the only other verb of the language
    }
    pool.noteConfused(1, 150);
    const QVector<Choices::Option> dog = pool.options(1, true, 4, random);
    QVERIFY(std::any_of(dog.cbegin(), dog.cend(), [](const Choices::Option &o) { return o.word == 150; }));
    // What a wrong option means, for the verdict.
    for (const Choices::Option &o : dog)
        if (o.word == 2)
            QCOMPARE(o.meaning, QStringLiteral("cat"));
}

VELKO_TEST_GUILESS_MAIN(tst_choices)
#include "tst_choices.moc"
