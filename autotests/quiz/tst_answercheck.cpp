// Judging an answer: the full answer, the four grades and what they cost.
#include "quiz/AnswerCheck.h"
#include "common/TestMain.h"

#include <QTest>

using AnswerCheck::Grade;

class tst_answercheck : public QObject
{
    Q_OBJECT
private slots:
    void articleWordForeign_data();
    void articleWordForeign();
    void grade_data();
    void grade();
    void factorAndMessage_data();
    void factorAndMessage();
};

void tst_answercheck::articleWordForeign_data()
{
    QTest::addColumn<QString>("article");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("full");

    QTest::addRow("article and word") << "der"
                                      << "Hund"
                                      << "der Hund";
    QTest::addRow("apostrophe glues") << "l'"
                                      << "homme"
                                      << "l'homme";
    QTest::addRow("no article") << ""
                                << "chien"
                                << "chien";
    QTest::addRow("apostrophe inside the article still gets a blank") << "d'la"
                                                                      << "x"
                                                                      << "d'la x";
}

void tst_answercheck::articleWordForeign()
{
    QFETCH(QString, article);
    QFETCH(QString, word);
    QFETCH(QString, full);
    QCOMPARE(AnswerCheck::articleWordForeign(article, word), full);
}

void tst_answercheck::grade_data()
{
    QTest::addColumn<QString>("article");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<Grade>("expected");

    QTest::addRow("der Hund") << "der"
                              << "Hund"
                              << "der Hund" << Grade::Correct;
    QTest::addRow("Der Hund") << "der"
                              << "Hund"
                              << "Der Hund" << Grade::WrongCase;
    QTest::addRow("der hund") << "der"
                              << "Hund"
                              << "der hund" << Grade::WrongCase;
    QTest::addRow("Hund alone") << "der"
                                << "Hund"
                                << "Hund" << Grade::WrongArticle;
    QTest::addRow("die Hund") << "der"
                              << "Hund"
                              << "die Hund" << Grade::WrongArticle;
    QTest::addRow("die hund") << "der"
                              << "Hund"
                              << "die hund" << Grade::Wrong;
    QTest::addRow("shorter than the word") << "der"
                                           << "Hund"
                                           << "und" << Grade::Wrong;
    QTest::addRow("leading blank") << "der"
                                   << "Hund"
                                   << " der Hund" << Grade::WrongArticle;
    QTest::addRow("trailing blank") << "der"
                                    << "Hund"
                                    << "der Hund " << Grade::Wrong;
    QTest::addRow("no article, exact") << ""
                                       << "chien"
                                       << "chien" << Grade::Correct;
    QTest::addRow("no article, other case") << ""
                                            << "chien"
                                            << "CHIEN" << Grade::WrongCase;
    QTest::addRow("no article, stray character") << ""
                                                 << "chien"
                                                 << "xchien" << Grade::WrongArticle;
    QTest::addRow("l'homme") << "l'"
                             << "homme"
                             << "l'homme" << Grade::Correct;
    QTest::addRow("l' homme with a blank") << "l'"
                                           << "homme"
                                           << "l' homme" << Grade::WrongArticle;
    QTest::addRow("case beyond ASCII") << ""
                                       << "Ärger"
                                       << "ärger" << Grade::WrongCase;
    // Stored with a combining accent (e + U+0301), typed with the keyboard's
    // composed letter (U+00E9), or the other way round: the same text.
    const QString decomposedCafe = QStringLiteral("Cafe\u0301");
    const QString composedCafe = QStringLiteral("Caf\u00E9");
    QTest::addRow("decomposed word, composed answer") << "" << decomposedCafe << composedCafe << Grade::Correct;
    QTest::addRow("composed word, decomposed answer") << "" << composedCafe << decomposedCafe << Grade::Correct;
    QTest::addRow("decomposed word, other case") << "" << decomposedCafe << QStringLiteral("CAF\u00C9")
                                                 << Grade::WrongCase;
    QTest::addRow("decomposed word, article missing") << "le" << decomposedCafe << composedCafe
                                                      << Grade::WrongArticle;
    QTest::addRow("decomposed word and article") << QStringLiteral("l'") << QStringLiteral("e\u0301te\u0301")
                                                 << QStringLiteral("l'\u00E9t\u00E9") << Grade::Correct;
    QTest::addRow("the accent left out is still wrong") << "" << decomposedCafe << "Cafe" << Grade::Wrong;
}

void tst_answercheck::grade()
{
    QFETCH(QString, article);
    QFETCH(QString, word);
    QFETCH(QString, answer);
    QFETCH(Grade, expected);
    QCOMPARE(AnswerCheck::grade(answer, AnswerCheck::articleWordForeign(article, word), word), expected);
}

void tst_answercheck::factorAndMessage_data()
{
    QTest::addColumn<Grade>("grade");
    QTest::addColumn<bool>("hintUsed");
    QTest::addColumn<float>("factor");
    QTest::addColumn<int>("message");

    QTest::addRow("correct") << Grade::Correct << false << 1.5f << 21;
    QTest::addRow("correct after a hint") << Grade::Correct << true << 0.5f << 21;
    QTest::addRow("wrong case") << Grade::WrongCase << false << 0.75f << 22;
    QTest::addRow("wrong case after a hint") << Grade::WrongCase << true << 0.75f << 22;
    QTest::addRow("wrong article") << Grade::WrongArticle << false << 0.75f << 23;
    QTest::addRow("wrong") << Grade::Wrong << true << 0.5f << 24;
}

void tst_answercheck::factorAndMessage()
{
    QFETCH(Grade, grade);
    QFETCH(bool, hintUsed);
    QFETCH(float, factor);
    QFETCH(int, message);
    QCOMPARE(AnswerCheck::factor(grade, hintUsed), factor);
    QCOMPARE(AnswerCheck::messageNumber(grade), message);
}

VELKO_TEST_GUILESS_MAIN(tst_answercheck)
#include "tst_answercheck.moc"
