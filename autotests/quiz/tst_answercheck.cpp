// Judging an answer: the full answer, the four grades and what they cost;
// alternatives, several articles and near misses; the differences shown and said.
#include "quiz/AnswerCheck.h"
#include "quiz/Direction.h"
#include "quiz/basStack.h"
#include "common/TestMain.h"

#include <QTest>

using AnswerCheck::Grade;

// Each test is a pair of slots. The one ending in _data fills a table, and Qt Test then runs its
// partner once for each row, where QFETCH reads the columns by name. The pairing is by slot name
// alone, so a slot and its _data partner must be renamed together, and a column's name and type
// must agree with the QFETCH that reads it. Failures are reported under the row's name. No state
// is kept between rows, as each one builds its own inputs and calls AnswerCheck or Direction
// afresh.
class tst_answercheck : public QObject
{
    Q_OBJECT
private slots:
    void articleWordForeign_data();
    void articleWordForeign();
    void grade_data();
    void grade();
    void judgeClassic_data();
    void judgeClassic();
    void judge_data();
    void judge();
    void englishSide_data();
    void englishSide();
    void direction_data();
    void direction();
    void hostileWords_data();
    void hostileWords();
    void alternatives_data();
    void alternatives();
    void articles_data();
    void articles();
    void differences_data();
    void differences();
    void spokenDifferences_data();
    void spokenDifferences();
    void factorAndMessage_data();
    void factorAndMessage();
};

namespace {

// The pieces in one line: "=" same, "+" added, "-" missing, "~" changed
// (typed>expected), joined by "|".
QString describe(const QVector<AnswerCheck::Piece> &pieces)
{
    // A trailing "!" marks a piece whose two texts are not what its kind suggests: a Same piece
    // with different texts, an Added one that also expects something, or a Missing one that also
    // has typed text. One row below expects it on purpose, where two spellings of the apostrophe
    // count as the same letter.
    QStringList out;
    for (const AnswerCheck::Piece &piece : pieces) {
        switch (piece.kind) {
        case AnswerCheck::Piece::Same:
            out << QLatin1Char('=') + piece.typed + (piece.typed == piece.expected ? QString() : QStringLiteral("!"));
            break;
        case AnswerCheck::Piece::Added:
            out << QLatin1Char('+') + piece.typed + (piece.expected.isEmpty() ? QString() : QStringLiteral("!"));
            break;
        case AnswerCheck::Piece::Missing:
            out << QLatin1Char('-') + piece.expected + (piece.typed.isEmpty() ? QString() : QStringLiteral("!"));
            break;
        // Both texts are printed here, so no "!" is needed to reveal an odd one.
        case AnswerCheck::Piece::Changed:
            out << QLatin1Char('~') + piece.typed + QLatin1Char('>') + piece.expected;
            break;
        }
    }
    // No pieces give an empty string, which the row with two empty texts relies on.
    return out.join(QLatin1Char('|'));
}

// Two texts as their differences show them: in NFC, unless either is too
// long to be.
QPair<QString, QString> shown(const QString &typed, const QString &expected)
{
    // One overlong text keeps both as they are. A page of 600,000 letters beside a decomposed
    // "Café" leaves the short word decomposed too. A text of exactly the maximum length is still
    // normalised.
    if (typed.size() > AnswerCheck::maxNormalisedLength || expected.size() > AnswerCheck::maxNormalisedLength)
        return {typed, expected};
    return {typed.normalized(QString::NormalizationForm_C), expected.normalized(QString::NormalizationForm_C)};
}

} // namespace

// The rule these rows pin down: one blank goes between article and word, unless the article is
// empty or its last character is an apostrophe.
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
    // An empty article must not leave a leading blank, or the plain word would no longer match its
    // own full answer.
    QTest::addRow("no article") << ""
                                << "chien"
                                << "chien";
    // The typographic apostrophe glues like the straight one and is kept in the result, not
    // replaced.
    QTest::addRow("typographic apostrophe glues") << QStringLiteral("l\u2019") << "eau" << QStringLiteral("l\u2019eau");
    // Only the last character decides. This article contains an apostrophe but ends in "a", so the
    // blank stays.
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

// This table also feeds judgeClassic, so a row added here must hold for grade() and for judge()
// alike. Judged with near misses, only a Wrong row may change its grade, and only to Almost.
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
    // WrongArticle means that the answer ends in exactly the stored word but is not the full
    // answer. A missing article therefore gets the same grade as a wrong one.
    QTest::addRow("Hund alone") << "der"
                                << "Hund"
                                << "Hund" << Grade::WrongArticle;
    QTest::addRow("die Hund") << "der"
                              << "Hund"
                              << "die Hund" << Grade::WrongArticle;
    // Two mistakes are not graded by the milder one. The ending "hund" differs from "Hund" in
    // case, so this is not a wrong article, and the text before it rules out a wrong case.
    QTest::addRow("die hund") << "der"
                              << "Hund"
                              << "die hund" << Grade::Wrong;
    QTest::addRow("last letter missing") << "der"
                                         << "Hund"
                                         << "der Hun" << Grade::Wrong;
    // Three letters against a word of four: looking for the word at the end of the answer has to
    // cope with an answer too short to hold it.
    QTest::addRow("shorter than the word") << "der"
                                           << "Hund"
                                           << "und" << Grade::Wrong;
    // Blanks are not trimmed. In front, a blank is just text before the right word, so the grade
    // is WrongArticle.
    QTest::addRow("leading blank") << "der"
                                   << "Hund"
                                   << " der Hund" << Grade::WrongArticle;
    // Behind the word the same blank costs more: the answer's last four characters are "und ", so
    // it no longer ends in the word.
    QTest::addRow("trailing blank") << "der"
                                    << "Hund"
                                    << "der Hund " << Grade::Wrong;
    QTest::addRow("no article, exact") << ""
                                       << "chien"
                                       << "chien" << Grade::Correct;
    QTest::addRow("no article, other case") << ""
                                            << "chien"
                                            << "CHIEN" << Grade::WrongCase;
    // Text before the word counts as a wrong article even where none is stored. The judge keeps
    // this for the foreign side only, see englishSide_data.
    QTest::addRow("no article, stray character") << ""
                                                 << "chien"
                                                 << "xchien" << Grade::WrongArticle;
    QTest::addRow("l'homme") << "l'"
                             << "homme"
                             << "l'homme" << Grade::Correct;
    // The full answer is glued as "l'homme", so the blank is a difference, yet the answer still
    // ends in "homme".
    QTest::addRow("l' homme with a blank") << "l'"
                                           << "homme"
                                           << "l' homme" << Grade::WrongArticle;
    QTest::addRow("case beyond ASCII") << ""
                                       << "Ärger"
                                       << "ärger" << Grade::WrongCase;
    // Stored with a combining accent (e + U+0301), typed with the keyboard's
    // composed letter (U+00E9), or the other way round: the same text.
    const QString decomposedCafe = QStringLiteral("Cafe\u0301");
    // Four code units here against five in the decomposed form, so a comparison by code unit or by
    // length alone would call the two different.
    const QString composedCafe = QStringLiteral("Caf\u00E9");
    QTest::addRow("decomposed word, composed answer") << "" << decomposedCafe << composedCafe << Grade::Correct;
    QTest::addRow("composed word, decomposed answer") << "" << composedCafe << decomposedCafe << Grade::Correct;
    QTest::addRow("decomposed word, other case") << "" << decomposedCafe << QStringLiteral("CAF\u00C9")
                                                 << Grade::WrongCase;
    // The word is looked for at the answer's end in a common normal form. As stored it has five
    // code units and the answer only four, so a raw comparison would give Wrong.
    QTest::addRow("decomposed word, article missing") << "le" << decomposedCafe << composedCafe
                                                      << Grade::WrongArticle;
    QTest::addRow("decomposed word and article") << QStringLiteral("l'") << QStringLiteral("e\u0301te\u0301")
                                                 << QStringLiteral("l'\u00E9t\u00E9") << Grade::Correct;
    // Normalising joins two encodings of one letter. It does not drop accents.
    QTest::addRow("the accent left out is still wrong") << "" << decomposedCafe << "Cafe" << Grade::Wrong;
    // What many keyboards and phones type for an apostrophe is the same letter.
    QTest::addRow("typographic apostrophe typed") << "l'"
                                                  << "eau" << QStringLiteral("l\u2019eau") << Grade::Correct;
    QTest::addRow("typographic apostrophe stored") << QStringLiteral("l\u2019") << "eau"
                                                   << "l'eau" << Grade::Correct;
    // The apostrophe and the capital are judged separately: the first is forgiven, the second
    // still makes it a wrong case.
    QTest::addRow("typographic apostrophe in the word")
        << ""
        << "aujourd'hui" << QStringLiteral("Aujourd\u2019hui") << Grade::WrongCase;
    // The answer ends in "eau" and has only the apostrophe before it, so the missing "l" is a
    // fault of the article, not of the word.
    QTest::addRow("typographic apostrophe, article missing")
        << "l'"
        << "eau" << QStringLiteral("\u2019eau") << Grade::WrongArticle;
}

void tst_answercheck::grade()
{
    QFETCH(QString, article);
    QFETCH(QString, word);
    QFETCH(QString, answer);
    QFETCH(Grade, expected);
    // The bare word is passed beside the full answer because it is what tells a wrong article from
    // a wrong answer.
    QCOMPARE(AnswerCheck::grade(answer, AnswerCheck::articleWordForeign(article, word), word), expected);
}

// Every answer the classic judge grades keeps its grade: through the judge
// without near misses exactly, and with them never worse.
void tst_answercheck::judgeClassic_data()
{
    // Columns and rows are both shared, so the fetches in judgeClassic must follow any column
    // change in grade_data.
    grade_data();
}

void tst_answercheck::judgeClassic()
{
    QFETCH(QString, article);
    QFETCH(QString, word);
    QFETCH(QString, answer);
    QFETCH(Grade, expected);
    // The foreign side is named because the rows expect WrongArticle for stray text before the
    // word, which the English side grades as Wrong.
    const AnswerCheck::Verdict classic =
        AnswerCheck::judge(answer, article, word, AnswerCheck::Rules{false}, AnswerCheck::Side::Foreign);
    QCOMPARE(classic.grade, expected);
    // This holds because no row in the shared table has alternatives, optional parts or several
    // articles. A row such as "Bank; Sitzbank" would make the closest form differ from the stored
    // text. Decomposed rows also show that the closest form is returned as stored, not normalised.
    QCOMPARE(classic.closest, AnswerCheck::articleWordForeign(article, word));
    const Grade lenient =
        AnswerCheck::judge(answer, article, word, AnswerCheck::Rules{true}, AnswerCheck::Side::Foreign).grade;
    // Near misses may only lift Wrong to Almost, as for "Cafe" against an accented "Café". The
    // other grades must come out unchanged, so that a wrong case or article is not reported as a
    // near miss.
    if (expected == Grade::Wrong)
        QVERIFY(lenient == Grade::Wrong || lenient == Grade::Almost);
    else
        QCOMPARE(lenient, expected);
}

void tst_answercheck::judge_data()
{
    QTest::addColumn<QString>("article");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("nearMisses");
    QTest::addColumn<Grade>("expected");
    QTest::addColumn<QString>("closest");

    // Taking QString parameters lets the rows mix plain literals with QString values, and the
    // compiler checks the order and number of the seven columns.
    const auto row = [](const char *name, const QString &article, const QString &word, const QString &answer,
                        bool near, Grade grade, const QString &closest) {
        // The name goes in as an argument because addRow reads its first parameter as a printf
        // format.
        QTest::addRow("%s", name) << article << word << answer << near << grade << closest;
    };
    const QString bank = QStringLiteral("Bank; Sitzbank");
    // Alternatives.
    row("first alternative", "", bank, "Bank", false, Grade::Correct, "Bank");
    row("second alternative", "", bank, "Sitzbank", false, Grade::Correct, "Sitzbank");
    // The closest form is the alternative the answer was matched with, in its stored case.
    row("second alternative, other case", "", bank, "SITZBANK", false, Grade::WrongCase, "Sitzbank");
    // The stored article goes before each alternative, so the accepted forms are "die Bank" and
    // "die Sitzbank".
    row("second alternative with its article", "die", bank, "die Sitzbank", false, Grade::Correct, "die Sitzbank");
    // The closest form joins the stored article to the alternative that was typed, so the learner
    // is not corrected towards "der Bank".
    row("second alternative, wrong article", "der", bank, "die Sitzbank", false, Grade::WrongArticle,
        "der Sitzbank");
    // The stored text as a whole is accepted besides its alternatives, and is then itself the
    // closest form.
    row("alternatives typed as stored", "", bank, bank, false, Grade::Correct, bank);
    // The closest form is sought by likeness even when near misses are off: "Sitzban" lacks one
    // letter of "Sitzbank" and is much further from "Bank".
    row("wrong: closest alternative", "", bank, "Sitzban", false, Grade::Wrong, "Sitzbank");
    // Only a semicolon followed by a blank separates alternatives.
    row("semicolon without a blank is a letter", "", "a;b", "a", false, Grade::Wrong, "a;b");
    row("semicolon without a blank, typed", "", "a;b", "a;b", false, Grade::Correct, "a;b");
    // No alternative is left once the empty ones are dropped, so the stored text stands as the
    // only form. The empty answer must not match a dropped empty part.
    row("nothing but a separator", "", "; ", "", true, Grade::Wrong, "; ");
    row("empty alternative skipped", "", "; Bank; ", "Bank", false, Grade::Correct, "Bank");
    // Optional parts.
    row("optional part left out", "", "(sich) erinnern", "erinnern", false, Grade::Correct, "erinnern");
    row("optional part typed", "", "(sich) erinnern", "sich erinnern", false, Grade::Correct, "sich erinnern");
    // Parentheses typed as stored match the stored text as a whole, not one of the expanded forms.
    row("optional part with parentheses", "", "(sich) erinnern", "(sich) erinnern", false, Grade::Correct,
        "(sich) erinnern");
    // An optional part need not be a word of its own. Without a blank before it, it is an ending,
    // and the forms are "Hause" and "Haus".
    row("optional ending", "", "Haus(e)", "Hause", false, Grade::Correct, "Hause");
    row("optional ending left out", "", "Haus(e)", "Haus", false, Grade::Correct, "Haus");
    row("optional middle word", "", "to (be) go", "to go", false, Grade::Correct, "to go");
    // Leaving "(be)" out takes one of the blanks around it along, so the form is "to go". The
    // answer has two blanks and matches neither form.
    row("optional part doubled blank is wrong", "", "to (be) go", "to  go", false, Grade::Wrong, "to go");
    row("unbalanced parenthesis is a letter", "", "(sich erinnern", "sich erinnern", false, Grade::Wrong,
        "(sich erinnern");
    row("unbalanced parenthesis typed", "", "(sich erinnern", "(sich erinnern", false, Grade::Correct,
        "(sich erinnern");
    // Nesting turns off the expansion, so the stored text is the only form and no shorter answer
    // is accepted.
    row("nested parentheses are letters", "", "a((b))", "a", false, Grade::Wrong, "a((b))");
    row("optional part in an alternative", "", "Bank; (die) Sitzbank", "die Sitzbank", false, Grade::Correct,
        "die Sitzbank");
    // Six optional parts at most; with a seventh the parentheses are letters.
    row("six optional parts, all left out", "", "(a) (b) (c) (d) (e) (f) g", "g", false, Grade::Correct, "g");
    // Six parts, each typed or left out, give 2 to the power 6, or 64 forms. A seventh would
    // double that to 128.
    row("six optional parts, all typed", "", "(a) (b) (c) (d) (e) (f) g", "a b c d e f g", false, Grade::Correct,
        "a b c d e f g");
    // With no expansion the short answer is not among the forms, and the closest is the stored
    // text with its parentheses.
    row("seven optional parts are letters", "", "(a) (b) (c) (d) (e) (f) (g) h", "h", false, Grade::Wrong,
        "(a) (b) (c) (d) (e) (f) (g) h");
    row("seven optional parts, typed as stored", "", "(a) (b) (c) (d) (e) (f) (g) h", "(a) (b) (c) (d) (e) (f) (g) h",
        false, Grade::Correct, "(a) (b) (c) (d) (e) (f) (g) h");
    // Several articles.
    row("first of two articles", "der/das", "Teil", "der Teil", false, Grade::Correct, "der Teil");
    row("second of two articles", "der/das", "Teil", "das Teil", false, Grade::Correct, "das Teil");
    // All the accepted forms fail alike on the article, so the first stored one is shown.
    row("neither article", "der/das", "Teil", "die Teil", false, Grade::WrongArticle, "der Teil");
    row("no article for two", "der/das", "Teil", "Teil", false, Grade::WrongArticle, "der Teil");
    // The slash typed as stored is right too, as the stored article is accepted besides its parts.
    row("two articles typed as stored", "der/das", "Teil", "der/das Teil", false, Grade::Correct, "der/das Teil");
    // The letters apart from case decide which form is closest, so the learner's own choice of
    // article is kept: "das Teil", not "der Teil".
    row("second article, other case", "der/das", "Teil", "Das teil", false, Grade::WrongCase, "das Teil");
    // Articles and alternatives are combined, so two of each give four forms: der Teil, das Teil,
    // der Stück and das Stück.
    row("two articles, two alternatives", "der/das", "Teil; Stück", "das Stück", false, Grade::Correct,
        "das Stück");
    // Splitting at the slash would leave only empty parts, so it stands as the article itself.
    row("slash alone is an article", "/", "x", "/ x", false, Grade::Correct, "/ x");
    // Near misses: edits at the start, in the middle and at the end.
    row("5 letters, changed at the start", "", "Katze", "Ratze", true, Grade::Almost, "Katze");
    row("5 letters, missing in the middle", "", "Katze", "Kaze", true, Grade::Almost, "Katze");
    row("5 letters, added at the end", "", "Katze", "Katzen", true, Grade::Almost, "Katze");
    row("5 letters, missing at the end", "", "Katze", "Katz", true, Grade::Almost, "Katze");
    // Two swapped neighbours count as one edit. Counted as two changed letters they would exceed
    // the one edit a word of five letters is allowed.
    row("5 letters, swapped at the start", "", "Katze", "aKtze", true, Grade::Almost, "Katze");
    row("5 letters, swapped in the middle", "", "Katze", "Kazte", true, Grade::Almost, "Katze");
    row("5 letters, swapped at the end", "", "Katze", "Katez", true, Grade::Almost, "Katze");
    // The "e" has moved over two letters, which is no swap of neighbours: one letter added and one
    // missing make two edits.
    row("5 letters, two edits", "", "Katze", "Kaetz", true, Grade::Wrong, "Katze");
    // Case is ignored when counting edits, so only the missing "e" counts. The grade is then
    // Almost and not WrongCase, although the case is off as well.
    row("5 letters, one edit and other case", "", "Katze", "kaTZ", true, Grade::Almost, "Katze");
    row("5 letters, without near misses", "", "Katze", "Kazte", false, Grade::Wrong, "Katze");
    // Four letters allow no edit, five to nine allow one, and ten allow two. The rows on both
    // sides of each step fix these limits.
    row("4 letters, one edit", "", "Hund", "Hunt", true, Grade::Wrong, "Hund");
    // The article does not lengthen the word: "der Hund" has seven letters, but the allowance
    // comes from the four of "Hund".
    row("4 letters with article, one edit", "der", "Hund", "der Hunt", true, Grade::Wrong, "der Hund");
    row("9 letters, one edit", "", "Fernseher", "Fernsehr", true, Grade::Almost, "Fernseher");
    // The swapped "er" and the missing "e" make two edits, one more than nine letters allow.
    row("9 letters, two edits", "", "Fernseher", "Frensehr", true, Grade::Wrong, "Fernseher");
    // Again a swap, "hc" for "ch", and a missing last letter: two edits, which ten letters just
    // allow.
    row("10 letters, two edits", "", "Wochenende", "Wohcenend", true, Grade::Almost, "Wochenende");
    // One more "e" is missing than in the row above, so the count is three.
    row("10 letters, three edits", "", "Wochenende", "Wohcnend", true, Grade::Wrong, "Wochenende");
    row("near an alternative", "", bank, "Sitzbnak", true, Grade::Almost, "Sitzbank");
    row("near an optional form", "", "(sich) erinnern", "sich erinern", true, Grade::Almost, "sich erinnern");
    // Articles with near misses.
    row("slip in the article is a wrong article", "die", "Brücke", "dei Brücke", true, Grade::WrongArticle,
        "die Brücke");
    // A near miss needs an accepted article. Here the article fails, and the word does not match
    // exactly either, so no milder grade applies.
    row("slip in the article and the word", "die", "Brücke", "dei Brucke", true, Grade::Wrong, "die Brücke");
    row("wrong article, word right", "die", "Brücke", "das Brücke", true, Grade::WrongArticle, "die Brücke");
    row("wrong article and a slip", "die", "Brücke", "das Brucke", true, Grade::Wrong, "die Brücke");
    // As with a wrong one, a missing article leaves nothing for the near miss to build on.
    row("article missing and a slip", "die", "Brücke", "Brucke", true, Grade::Wrong, "die Brücke");
    // The near miss is tried with each accepted article, and the closest form keeps the one typed.
    row("second article, accent missing", "der/das", "Zäpfchen", "das Zapfchen", true, Grade::Almost,
        "das Zäpfchen");
    // Accents, any length, in either Unicode form.
    row("accent missing", "die", "Brücke", "die Brucke", true, Grade::Almost, "die Brücke");
    // The capital article is forgiven along with the accent, so case does not stand in the way of
    // a near miss in either part.
    row("accent missing, other case", "die", "Brücke", "Die brucke", true, Grade::Almost, "die Brücke");
    // Two letters differ in a word of three, so this cannot come from the edit allowance. Accents
    // are forgiven by a rule of their own, whatever the length.
    row("accents missing, short word", "", "été", "ete", true, Grade::Almost, "été");
    // A wrong accent is treated like a missing one. The typed "e" with U+0300 is the letter "è".
    row("accent wrong, short word", "", "été", "éte\u0300", true, Grade::Almost, "été");
    row("accents missing, without near misses", "", "été", "ete", false, Grade::Wrong, "été");
    // The grade comes from the normalised texts, but the closest form is returned as stored, still
    // decomposed.
    row("stored NFD, typed NFC", "die", "Bru\u0308cke", "die Brücke", true, Grade::Correct, "die Bru\u0308cke");
    row("stored NFD, accent missing", "", "Bru\u0308cke", "Brucke", true, Grade::Almost, "Bru\u0308cke");
    // After normalising, only the "c" is missing. The decomposed "ü" must count as one letter, or
    // it would look like a second edit.
    row("typed NFD with a slip", "", "Brücke", "Bru\u0308ke", true, Grade::Almost, "Brücke");
    row("accent added", "", "Hund", "Hünd", true, Grade::Almost, "Hund");
    // ss is how ß is typed without the key, and Switzerland's only spelling.
    row("ss for ß", "die", "Straße", "die Strasse", true, Grade::Almost, "die Straße");
    // The word has four letters and so no edit to spare, which shows that "ss" for "ß" is accepted
    // without one.
    row("ss for ß, short word", "der", "Kloß", "der Kloss", true, Grade::Almost, "der Kloß");
    row("ss for ß, other case", "der", "Kloß", "DER KLOSS", true, Grade::Almost, "der Kloß");
    row("ß for ss", "", "Strasse", "Straße", true, Grade::Almost, "Strasse");
    // A single "s" is not the usual way to type "ß", so it would need an edit, and four letters
    // allow none.
    row("ss for ß and another slip", "der", "Kloß", "der Klos", true, Grade::Wrong, "der Kloß");
    row("ss for ß, without near misses", "der", "Kloß", "der Kloss", false, Grade::Wrong, "der Kloß");
    // The bare word would be a near miss, but the article is missing, so the same rule as for
    // "Brucke" applies.
    row("ss for ß, article missing", "der", "Kloß", "Kloss", true, Grade::Wrong, "der Kloß");
    row("typographic apostrophe and an accent missing", "l'", "été", QStringLiteral("l\u2019ete"), true, Grade::Almost,
        "l'été");
    // Other scripts.
    row("Cyrillic, one change", "", "собака", "сабака", true, Grade::Almost, "собака");
    row("Cyrillic, other case", "", "собака", "СОБАКА", true, Grade::WrongCase, "собака");
    // "а" for "о" is another letter, not a lost accent, and three letters allow no edit.
    row("Cyrillic, 3 letters", "", "дом", "дам", true, Grade::Wrong, "дом");
    // "й" decomposes into "и" and a combining breve, so the accent rule covers it at any length.
    // With three letters the edit rule would refuse it.
    row("Cyrillic, breve left off", "", "чай", "чаи", true, Grade::Almost, "чай");
    row("Greek, accent missing", "", "θάλασσα", "θαλασσα", true, Grade::Almost, "θάλασσα");
    row("Greek, other case", "", "θάλασσα", "ΘΆΛΑΣΣΑ", true, Grade::WrongCase, "θάλασσα");
    // Both sigmas are changed, which is two edits in a word of seven letters.
    row("Greek, two edits", "", "θάλασσα", "θάλαζζα", true, Grade::Wrong, "θάλασσα");
    // Nothing to judge.
    row("empty answer", "der", "Hund", "", true, Grade::Wrong, "der Hund");
    // Ten letters allow two edits, but an empty answer lacks all ten. It must not slip through as
    // a near miss.
    row("empty answer, long word", "", "Wochenende", "", true, Grade::Wrong, "Wochenende");
    // An empty answer equals the empty stored text, so it is right. Contrast the stored "; ",
    // where an empty answer is wrong.
    row("empty word, empty answer", "", "", "", true, Grade::Correct, "");
    // Any text ends with an empty word, so looking at the ending alone would call this a wrong
    // article.
    row("empty word, an answer", "", "", "x", true, Grade::Wrong, "");
    row("only separators, answered", "", "; ; ", "x", true, Grade::Wrong, "; ; ");
    // Too long to align letter by letter: judged, never a near miss.
    const QString page = QString(600000, QLatin1Char('x'));
    row("a pasted page against a word", "", "Wochenende", page, true, Grade::Wrong, "Wochenende");
    // One added letter would be within the allowance of a long word, but at this length the
    // letters are not aligned, so the slip stays Wrong.
    row("a page against itself with a slip", "", page, page + "y", true, Grade::Wrong, page);
    // Equality needs no alignment, so the length does not stop a right answer.
    row("a page against itself", "", page, page, true, Grade::Correct, page);
}

void tst_answercheck::judge()
{
    QFETCH(QString, article);
    QFETCH(QString, word);
    QFETCH(QString, answer);
    QFETCH(bool, nearMisses);
    QFETCH(Grade, expected);
    QFETCH(QString, closest);
    // The side is left to its default, which has to behave like the foreign side: several rows
    // expect WrongArticle, which the English side does not give for text before the word.
    const AnswerCheck::Verdict verdict = AnswerCheck::judge(answer, article, word, AnswerCheck::Rules{nearMisses});
    QCOMPARE(verdict.grade, expected);
    QCOMPARE(verdict.closest, closest);
}

// An English word has no article: text before it makes the answer wrong, a
// foreign word without an article keeps the classic wrong article.
void tst_answercheck::englishSide_data()
{
    // The side travels as an int and is cast back in the test.
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<Grade>("expected");

    QTest::addRow("English, ends with the word") << int(AnswerCheck::Side::English) << "a dog" << Grade::Wrong;
    QTest::addRow("foreign, ends with the word") << int(AnswerCheck::Side::Foreign) << "a dog"
                                                 << Grade::WrongArticle;
    QTest::addRow("English, right") << int(AnswerCheck::Side::English) << "dog" << Grade::Correct;
    // A sentence, and a phone, starts with a capital: on the English side the
    // first letter's case is no mistake, any other letter's still is.
    QTest::addRow("English, capital first letter") << int(AnswerCheck::Side::English) << "Dog" << Grade::Correct;
    // The first letter's case is forgiven in whichever alternative matches, not just in the first.
    QTest::addRow("English, second alternative, capital")
        << int(AnswerCheck::Side::English) << "Hound" << Grade::Correct;
    // After forgiving the "D", "OG" still differs from "og".
    QTest::addRow("English, other case beyond the first")
        << int(AnswerCheck::Side::English) << "DOG" << Grade::WrongCase;
    QTest::addRow("English, other case inside") << int(AnswerCheck::Side::English) << "dOg" << Grade::WrongCase;
    // The capital is forgiven but the swapped "go" is not: three letters allow no edit, even with
    // near misses on.
    QTest::addRow("English, capital and a slip") << int(AnswerCheck::Side::English) << "Dgo" << Grade::Wrong;
    QTest::addRow("foreign, capital first letter") << int(AnswerCheck::Side::Foreign) << "Dog" << Grade::WrongCase;
}

void tst_answercheck::englishSide()
{
    QFETCH(int, side);
    QFETCH(QString, answer);
    QFETCH(Grade, expected);
    QCOMPARE(AnswerCheck::judge(answer, QString(), "dog; hound", AnswerCheck::Rules{true}, AnswerCheck::Side(side))
                 .grade,
             expected);
}

// The test's two directions: English to foreign judges the foreign word and
// its articles as the classic judge does, foreign to English the English
// word without an article; a hint reveals the first alternative either way.
void tst_answercheck::direction_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("article");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<Grade>("expected");
    QTest::addColumn<QString>("hinted");

    const int toForeign = Direction::EnglishToForeign;
    const int toEnglish = Direction::ForeignToEnglish;
    // The stored word has two articles and two alternatives. The hint stays "Teil" in the rows to
    // foreign, without an article and whichever alternative is typed.
    QTest::addRow("to foreign, second article") << toForeign << "der/das"
                                                << "das Teil" << Grade::Correct << "Teil";
    // Articles are paired with each alternative and not tied to one, so "der" is accepted with
    // "Stück" as well as with "Teil".
    QTest::addRow("to foreign, second alternative") << toForeign << "der/das"
                                                    << "der Stück" << Grade::Correct << "Teil";
    QTest::addRow("to foreign, no article stored, text before") << toForeign << ""
                                                                << "das Stück" << Grade::WrongArticle << "Teil";
    // Swapped neighbours are one edit, which the five letters of "Stück" allow.
    QTest::addRow("to foreign, a near miss") << toForeign << "der/das"
                                             << "das Stükc" << Grade::Almost << "Teil";
    QTest::addRow("to English, second alternative") << toEnglish << "der/das"
                                                    << "piece" << Grade::Correct << "part";
    QTest::addRow("to English, text before is wrong") << toEnglish << "der/das"
                                                      << "a piece" << Grade::Wrong << "part";
    // Towards English the stored articles play no part, so a typed one is just text before the
    // word.
    QTest::addRow("to English, the article typed is wrong") << toEnglish << "der/das"
                                                            << "das part" << Grade::Wrong << "part";
    QTest::addRow("to English, capital first letter") << toEnglish << "der/das"
                                                      << "Piece" << Grade::Correct << "part";
    // The first letter's case is forgiven towards English only, so the capital "D" costs the full
    // grade here.
    QTest::addRow("to foreign, capital article") << toForeign << "der/das"
                                                 << "Der Teil" << Grade::WrongCase << "Teil";
}

void tst_answercheck::direction()
{
    QFETCH(int, direction);
    QFETCH(QString, article);
    QFETCH(QString, answer);
    QFETCH(Grade, expected);
    QFETCH(QString, hinted);
    // Both languages are filled in for each row, so only the Direction field decides which of them
    // is judged and hinted.
    basStack::TestWord word;
    word.WordEnglish = QStringLiteral("part; piece");
    word.Article = article;
    word.WordForeign = QStringLiteral("Teil; Stück");
    word.Direction = direction;
    QCOMPARE(Direction::judge(answer, word, AnswerCheck::Rules{true}).grade, expected);
    QCOMPARE(Direction::hinted(word), hinted);
}

// Stored words made to hurt (an imported file can hold anything): each is
// judged, shown and said, right answers stay right, and the work done stays
// within the bounds whatever the word holds.
void tst_answercheck::hostileWords_data()
{
    QTest::addColumn<QString>("article");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<Grade>("expected");
    QTest::addColumn<QString>("closest"); // null: not checked

    // Expanded in full, each alternative has 64 forms, so 10,000 of them would make 640,000. The
    // separator is left out before the first, which makes "Wort0" the very first alternative and
    // lets the rows below count on its forms being judged.
    QString manyForms;
    for (int i = 0; i < 10000; ++i)
        manyForms += QStringLiteral("%1(ein) (sehr) (altes) Wort%2 (aus) (dem) (Wald)")
                         .arg(i == 0 ? QString() : QStringLiteral("; "))
                         .arg(i);
    QTest::addRow("10,000 alternatives of 6 optional parts, the first in full")
        << "" << manyForms << "ein sehr altes Wort0 aus dem Wald" << Grade::Correct
        << "ein sehr altes Wort0 aus dem Wald";
    QTest::addRow("10,000 alternatives of 6 optional parts, the first alone")
        << "" << manyForms << "Wort0" << Grade::Correct << "Wort0";
    // The digit counts towards the length: "Wort0" has five characters, so one swap is allowed.
    QTest::addRow("10,000 alternatives of 6 optional parts, a near miss")
        << "" << manyForms << "Wrot0" << Grade::Almost << "Wort0";
    // The null string leaves the closest form unchecked, so this row fixes only the grade.
    QTest::addRow("10,000 alternatives of 6 optional parts, wrong")
        << "" << manyForms << "der Schreibtisch" << Grade::Wrong << QString();
    // The answer is no single alternative. It is right because the stored text is compared as a
    // whole, even where the expansion is cut short.
    QTest::addRow("10,000 alternatives of 6 optional parts, typed as stored")
        << "" << manyForms << manyForms << Grade::Correct << manyForms;

    QStringList articles;
    // With two alternatives, 10,000 articles make 20,000 pairs.
    for (int i = 0; i < 10000; ++i)
        articles << QStringLiteral("a%1").arg(i);
    const QString manyArticles = articles.join(QLatin1Char('/'));
    // If "Haus" were first paired with each article, "a0 Heim" would come only after 10,000 forms.
    // The row asks that a later alternative is still reached with the first article.
    QTest::addRow("10,000 articles, the first") << manyArticles << "Haus; Heim"
                                                << "a0 Heim" << Grade::Correct << "a0 Heim";
    QTest::addRow("10,000 articles, none") << manyArticles << "Haus; Heim"
                                           << "Heim" << Grade::WrongArticle << "a0 Heim";

    // 200 alternatives of 4,000 letters make 800,000 letters. The letter repeats after 26
    // alternatives, so only 26 forms differ: the last, with i = 199, consists of "r" (199 % 26 =
    // 17), as does the one with i = 17.
    QString longAlternatives;
    for (int i = 0; i < 200; ++i)
        longAlternatives +=
            QStringLiteral("%1%2").arg(i == 0 ? QString() : QStringLiteral("; "), QString(4000, QChar(u'a' + i % 26)));
    QTest::addRow("200 alternatives of 4,000 letters, the last")
        << "" << longAlternatives << QString(4000, QChar(u'a' + 199 % 26)) << Grade::Correct
        << QString(4000, QChar(u'a' + 199 % 26));

    // Past the budget a form is compared as stored, with the answer as typed:
    // typed as stored, a decomposed form is still right.
    QString decomposed;
    // 1,999 pairs are 3,998 code units, and the leading letter added below makes 3,999 for each
    // alternative. That letter, "a" to "t", keeps the twenty forms from being dropped as
    // duplicates.
    for (int i = 0; i < 1999; ++i)
        decomposed += QStringLiteral("e\u0301");
    QStringList decomposedAlternatives;
    for (int i = 0; i < 20; ++i)
        decomposedAlternatives << QChar(u'a' + i) + decomposed;
    QTest::addRow("20 alternatives of 4,000 code units of accents, the last as stored")
        << "" << decomposedAlternatives.join(QStringLiteral("; ")) << decomposedAlternatives.constLast()
        << Grade::Correct << decomposedAlternatives.constLast();

    QString accents;
    for (int i = 0; i < 262000; ++i)
        accents += QStringLiteral("e\u0301");
    QTest::addRow("524,000 code units of letters and accents, pasted")
        << "" << accents << accents << Grade::Correct << accents;
    // The closest form is the article before the stored text, still decomposed, as a text of this
    // length is not normalised.
    QTest::addRow("524,000 code units of letters and accents, a short answer")
        << "der" << accents << "der Kaffee" << Grade::Wrong << "der " + accents;
    // Upper case changes the "e" and leaves the combining accent, so both texts keep the same
    // length and differ only in case.
    QTest::addRow("524,000 code units of letters and accents, other case")
        << "" << accents << accents.toUpper() << Grade::WrongCase << accents;

    QString plain;
    while (plain.size() < 1000000)
        plain += QStringLiteral("abcdefghij");
    QString slipped = plain;
    // The changed letter sits in the middle, with about half a million equal letters on each side,
    // so neither common end is short.
    slipped[500000] = QLatin1Char('X');
    QTest::addRow("1,000,000 letters, pasted") << "" << plain << plain << Grade::Correct << plain;
    // In a word of ten letters this one change would be Almost. A text too long to align gets no
    // near miss.
    QTest::addRow("1,000,000 letters, one changed") << "" << plain << slipped << Grade::Wrong << plain;
    QTest::addRow("1,000,000 letters typed for a word") << "der"
                                                        << "Hund" << plain << Grade::Wrong << "der Hund";
    // Building each form in full would come to 10,000 times 1,000,000 letters. The row passes only
    // if the work is bounded before the forms are built, and the first article is still accepted.
    QTest::addRow("10,000 articles before 1,000,000 letters")
        << manyArticles << plain << "a0 " + plain << Grade::Correct << "a0 " + plain;
}

void tst_answercheck::hostileWords()
{
    QFETCH(QString, article);
    QFETCH(QString, word);
    QFETCH(QString, answer);
    QFETCH(Grade, expected);
    QFETCH(QString, closest);
    const AnswerCheck::Verdict verdict =
        AnswerCheck::judge(answer, article, word, AnswerCheck::Rules{true}, AnswerCheck::Side::Foreign);
    QCOMPARE(verdict.grade, expected);
    // isNull() and not isEmpty(), so that a row could still ask for an empty closest form.
    if (!closest.isNull())
        QCOMPARE(verdict.closest, closest);
    // The one beyond the maximum leaves room for the stored text as a whole, which is compared
    // besides the forms. The limits check counted work rather than elapsed time, so the result
    // does not depend on the machine's speed.
    QVERIFY2(verdict.work.forms <= AnswerCheck::maxForms + 1, QByteArray::number(verdict.work.forms));
    QVERIFY2(verdict.work.judged <= AnswerCheck::maxJudgedLength, QByteArray::number(verdict.work.judged));
    QVERIFY2(verdict.work.cells <= AnswerCheck::maxAlignedCells, QByteArray::number(verdict.work.cells));
    // The forms judged, as long as the bound (and a blank each) and the
    // stored text together.
    QVERIFY2(verdict.work.compared <=
                 AnswerCheck::maxFormsLength + AnswerCheck::maxForms + article.size() + 1 + word.size(),
             QByteArray::number(verdict.work.compared));
    // These two are called directly as well, so each must keep to the bound without the judge's
    // help.
    QVERIFY(AnswerCheck::alternatives(word).size() <= AnswerCheck::maxForms);
    QVERIFY(AnswerCheck::articles(article).size() <= AnswerCheck::maxForms);

    // Shown and said: the pieces give back both texts as judged.
    QString typedBack, expectedBack;
    // The verdict's own closest form goes in, so the row with an unchecked one is covered too.
    // This also puts the alignment to the test with the longest texts.
    for (const AnswerCheck::Piece &piece : AnswerCheck::differences(answer, verdict.closest)) {
        typedBack += piece.typed;
        expectedBack += piece.expected;
    }
    QCOMPARE(typedBack, shown(answer, verdict.closest).first);
    QCOMPARE(expectedBack, shown(answer, verdict.closest).second);
    // Only the opening is checked, since what follows depends on how much the two texts have in
    // common.
    QVERIFY(AnswerCheck::spokenDifferences(answer, verdict.closest).startsWith(QLatin1String("you typed ")));
    // The hint: the start of the first alternative, found without expanding
    // the others, enough for its first letters.
    const QString hinted = AnswerCheck::firstAlternative(word);
    // For a long word the hint may be just the beginning of the first alternative. That is why the
    // next check asks for a common start and not for equality.
    QVERIFY(hinted.size() <= AnswerCheck::maxNormalisedLength);
    QVERIFY(AnswerCheck::alternatives(word).constFirst().startsWith(hinted));
    // Ten letters are compared. The cut to 100 code units spares splitting a million letters, and
    // it still holds 50 letters even when each has a separate accent.
    QCOMPARE(AnswerCheck::letters(hinted).mid(0, 10),
             AnswerCheck::letters(AnswerCheck::alternatives(word).constFirst().left(100)).mid(0, 10));
}

void tst_answercheck::alternatives_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("forms");

    // With nothing to split or expand the text is returned unchanged, blanks included. Once there
    // is a separator, blanks around the alternatives are trimmed, as two rows below.
    QTest::addRow("plain word untouched") << " Hund  " << QStringList{" Hund  "};
    QTest::addRow("two alternatives") << "Bank; Sitzbank" << QStringList{"Bank", "Sitzbank"};
    QTest::addRow("blanks around alternatives") << "Bank ;  Sitzbank " << QStringList{"Bank", "Sitzbank"};
    QTest::addRow("semicolon alone") << "a;b" << QStringList{"a;b"};
    // A duplicate is listed once, so it cannot use up the limited number of forms.
    QTest::addRow("same alternative twice") << "Bank; Bank" << QStringList{"Bank"};
    // The order matters: the form with the optional part comes first, and firstAlternative() must
    // return that same one.
    QTest::addRow("optional part, in full first") << "(sich) erinnern" << QStringList{"sich erinnern", "erinnern"};
    // The first optional part changes fastest: both, then without "a", then without "c", then
    // neither.
    QTest::addRow("two optional parts") << "(a) b (c)" << QStringList{"a b c", "b c", "a b", "b"};
    // Leaving out the only part would give an empty form, which is dropped, so an empty answer is
    // not accepted for this word.
    QTest::addRow("optional part alone") << "(sich)" << QStringList{"sich"};
    QTest::addRow("empty parentheses") << "()" << QStringList{"()"};
    QTest::addRow("closing first") << ")a(" << QStringList{")a("};
    QTest::addRow("nothing but separators") << "; " << QStringList{"; "};
    // The list has one empty form and is not itself empty, so taking its first element is valid
    // for an empty word too.
    QTest::addRow("empty") << "" << QStringList{""};
}

void tst_answercheck::alternatives()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, forms);
    QCOMPARE(AnswerCheck::alternatives(stored), forms);
    // Each row needs at least one form for constFirst(). Equality holds for these short words,
    // while a very long first alternative may come back cut, see hostileWords.
    QCOMPARE(AnswerCheck::firstAlternative(stored), forms.constFirst());
}

void tst_answercheck::articles_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("accepted");

    QTest::addRow("one") << "der" << QStringList{"der"};
    QTest::addRow("two") << "der/das" << QStringList{"der", "das"};
    QTest::addRow("two with blanks") << "der / das" << QStringList{"der", "das"};
    QTest::addRow("apostrophe and another") << "l'/la" << QStringList{"l'", "la"};
    // One empty part means the text is not read as a list, so the slash stays and "der" alone is
    // not accepted.
    QTest::addRow("empty part: as it stands") << "der/" << QStringList{"der/"};
    QTest::addRow("slash alone") << "/" << QStringList{"/"};
}

void tst_answercheck::articles()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, accepted);
    QCOMPARE(AnswerCheck::articles(stored), accepted);
}

void tst_answercheck::differences_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("pieces");

    QTest::addRow("same") << "Hund"
                          << "Hund"
                          << "=Hund";
    QTest::addRow("changed at the end") << "Hunt"
                                        << "Hund"
                                        << "=Hun|~t>d";
    // A Missing piece splits the equal letters around it into two Same pieces.
    QTest::addRow("missing in the middle") << "Hnd"
                                           << "Hund"
                                           << "=H|-u|=nd";
    QTest::addRow("added at the start") << "xHund"
                                        << "Hund"
                                        << "+x|=Hund";
    // Reported letter by letter this would be an added and a missing "n". As one Changed piece,
    // spokenDifferences can say that the letters are swapped.
    QTest::addRow("swapped neighbours are one piece") << "Hnud"
                                                      << "Hund"
                                                      << "=H|~nu>un|=d";
    QTest::addRow("changed letters merge") << "Haxy"
                                           << "Hand"
                                           << "=Ha|~xy>nd";
    // Case always shows as a difference, even the capital first letter that the English side
    // forgives in its grade.
    QTest::addRow("other case is a change") << "hund"
                                            << "Hund"
                                            << "~h>H|=und";
    QTest::addRow("é is one letter") << "Cafe"
                                     << "Café"
                                     << "=Caf|~e>é";
    QTest::addRow("ß is one letter") << "Strase"
                                     << "Straße"
                                     << "=Stra|~s>ß|=e";
    // A changed letter and an added one side by side are merged, so two typed letters can stand
    // against a single expected one.
    QTest::addRow("ß for two letters") << "Strasse"
                                       << "Straße"
                                       << "=Stra|~ss>ß|=e";
    // Both texts are brought into NFC first, so the piece has equal texts and no "!" follows it.
    QTest::addRow("NFD typed, NFC expected") << "Cafe\u0301"
                                             << "Café"
                                             << "=Café";
    // "q" with a dot above has no composed form, so it stays two code units after NFC. The letter
    // is still replaced as a whole and the dot is not reported as an extra.
    QTest::addRow("combining sequence is one letter") << "q\u0307a"
                                                      << "qa"
                                                      << "~q\u0307>q|=a";
    // The thumb and its skin tone are two code points, each a surrogate pair. Cutting between them
    // would show the plain thumb as equal and a lone modifier as added.
    QTest::addRow("emoji with modifier is one letter") << "ok 👍🏽"
                                                       << "ok 👍"
                                                       << "=ok |~👍🏽>👍";
    QTest::addRow("two letters for one are one difference") << "Maedchen"
                                                            << "Mädchen"
                                                            << "=M|~ae>ä|=dchen";
    QTest::addRow("one letter for two is one difference") << "Straße"
                                                          << "Strasse"
                                                          << "=Stra|~ß>ss|=e";
    QTest::addRow("missing at the end") << "Hun"
                                        << "Hund"
                                        << "=Hun|-d";
    QTest::addRow("added at the end") << "Hundd"
                                      << "Hund"
                                      << "=Hund|+d";
    QTest::addRow("apostrophes are the same letter")
        << QStringLiteral("l\u2019eaux") << "l'eau" << QStringLiteral("=l\u2019eau!|+x");
    // With nothing typed there is one Missing piece and no empty Same piece beside it.
    QTest::addRow("nothing typed") << ""
                                   << "Hund"
                                   << "-Hund";
    QTest::addRow("nothing expected") << "Hund"
                                      << ""
                                      << "+Hund";
    QTest::addRow("both empty") << ""
                                << ""
                                << "";
    // Too long to align letter by letter: the common ends and one difference.
    const QString page = QString(600000, QLatin1Char('x'));
    // Only the equal letters at both ends are found, two on each side. What is left between them
    // on the typed side is a single addition.
    QTest::addRow("a pasted page") << "Hu" + page + "nd"
                                   << "Hund"
                                   << "=Hu|+" + page + "|=nd";
    // The two long middles are equal but lie between differing letters, so the common ends stop at
    // "H" and the rest becomes one change.
    QTest::addRow("a pasted page, other letters") << "Ha" + page + "nt" << "Hu" + page + "nd"
                                                  << "=H|~a" + page + "nt>u" + page + "nd";
    QTest::addRow("a page, missing at the end") << page << page + "d"
                                                << "=" + page + "|-d";
    // Nothing is common at the start, so the whole page must be found as the common end, leaving
    // just the "d".
    QTest::addRow("a page, missing at the start") << page << "d" + page << "-d|=" + page;
    // Past the length bound a text is not brought into NFC: what is shown is
    // what is stored, and a letter is never cut from its accent.
    QString accents;
    // 10,000 code units, long enough to be left as they are.
    for (int i = 0; i < 5000; ++i)
        accents += QStringLiteral("e\u0301");
    // The expected word is short but stays decomposed too, since the length of either text decides
    // for both.
    QTest::addRow("a page against a decomposed word")
        << page << QStringLiteral("Cafe\u0301") << "~" + page + QStringLiteral(">Cafe\u0301");
    QTest::addRow("long decomposed, one more letter") << accents + "x" << accents << "=" + accents + "|+x";
    // The typed text ends in a bare "e". The common part stops two code units before the end of
    // the expected text, so the change is "e" to the whole accented letter and not a missing
    // accent alone.
    QTest::addRow("long decomposed, accent missing at the end")
        << accents.chopped(1) << accents << "=" + accents.chopped(2) + "|~e>e\u0301";
}

void tst_answercheck::differences()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(QString, pieces);
    const QVector<AnswerCheck::Piece> found = AnswerCheck::differences(typed, expected);
    QCOMPARE(describe(found), pieces);
    QString typedBack, expectedBack;
    for (const AnswerCheck::Piece &piece : found) {
        typedBack += piece.typed;
        expectedBack += piece.expected;
    }
    // Joining the pieces must give back both texts. This catches a lost or doubled letter, and
    // holds for any input, not just for the strings written out above.
    QCOMPARE(typedBack, shown(typed, expected).first);
    QCOMPARE(expectedBack, shown(typed, expected).second);
}

void tst_answercheck::spokenDifferences_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("spoken");

    // Positions count from 1 in the expected word, not in the typed one.
    QTest::addRow("one letter changed") << "Hunt"
                                        << "Hund"
                                        << "you typed Hunt; letter 4 is d, not t";
    QTest::addRow("two differences") << "hunt"
                                     << "Hund"
                                     << "you typed hunt; letter 1 is H, not h; letter 4 is d, not t";
    QTest::addRow("swapped") << "Hnud"
                             << "Hund"
                             << "you typed Hnud; letters 2 and 3 are swapped";
    QTest::addRow("letter missing") << "Hnd"
                                    << "Hund"
                                    << "you typed Hnd; letter 2, u, is missing";
    // Three or more letters in a row are given as a range, two as "2 and 3".
    QTest::addRow("letters missing") << "Katzen"
                                     << "Katzenklo"
                                     << "you typed Katzen; letters 7 to 9, klo, are missing";
    QTest::addRow("blank missing") << "derHund"
                                   << "der Hund"
                                   << "you typed derHund; letter 4, a space, is missing";
    // A blank counts as a letter here: the expected one is letter 4, and the second typed blank
    // comes after it.
    QTest::addRow("extra space") << "der  Hund"
                                 << "der Hund"
                                 << "you typed der  Hund; an extra space after letter 4";
    QTest::addRow("extra space at the start") << " der Hund"
                                              << "der Hund"
                                              << "you typed  der Hund; an extra space at the start";
    QTest::addRow("space for a letter") << "der Hu d"
                                        << "der Hund"
                                        << "you typed der Hu d; letter 7 is n, not a space";
    QTest::addRow("letter for a space") << "derxHund"
                                        << "der Hund"
                                        << "you typed derxHund; letter 4 is a space, not x";
    QTest::addRow("extra letter") << "Hundd"
                                  << "Hund"
                                  << "you typed Hundd; an extra d after letter 4";
    // There is no letter before it to count from, hence "at the start" instead of "after letter
    // 0".
    QTest::addRow("extra letter at the start") << "xHund"
                                               << "Hund"
                                               << "you typed xHund; an extra x at the start";
    QTest::addRow("extra letters") << "Hundxyz"
                                   << "Hund"
                                   << "you typed Hundxyz; extra letters xyz after letter 4";
    QTest::addRow("several letters changed") << "Haxyel"
                                             << "Handel"
                                             << "you typed Haxyel; letters 3 and 4 are nd, not xy";
    // The missing "e" is letter 5 of "Handel". Counting in the typed "Hxndl" would give another
    // place once a letter has been added or left out.
    QTest::addRow("changed and missing") << "Hxndl"
                                         << "Handel"
                                         << "you typed Hxndl; letter 2 is a, not x; letter 5, e, is missing";
    QTest::addRow("letter missing at the end") << "Hun"
                                               << "Hund"
                                               << "you typed Hun; letter 4, d, is missing";
    // One expected letter stands against two typed ones, so the singular "letter 5" follows the
    // expected side.
    QTest::addRow("ss for ß") << "Strasse"
                              << "Straße"
                              << "you typed Strasse; letter 5 is ß, not ss";
    // The texts differ in code units but have no difference to report, so the sentence says that
    // the answer is it.
    QTest::addRow("apostrophes are the same letter")
        << QStringLiteral("l\u2019eau") << "l'eau" << QStringLiteral("you typed l\u2019eau; that is it");
    // Three differences are said one by one, a fourth says both words.
    QTest::addRow("three differences") << "Xocxenxnde"
                                       << "Wochenende"
                                       << "you typed Xocxenxnde; letter 1 is W, not X; letter 4 is h, not x; "
                                          "letter 7 is e, not x";
    QTest::addRow("four differences") << "Xocxenxndx"
                                      << "Wochenende"
                                      << "you typed Xocxenxndx; it is Wochenende";
    // The two words share no letter, so listing the differences would only spell out the whole
    // word.
    QTest::addRow("little in common") << "Katze"
                                      << "Hund"
                                      << "you typed Katze; it is Hund";
    // Five separate changes, at each second letter, are past the three that are still said one by
    // one.
    QTest::addRow("many differences") << "abcdefghij"
                                      << "aXcXeXgXiX"
                                      << "you typed abcdefghij; it is aXcXeXgXiX";
    QTest::addRow("ß is one letter") << "Strase"
                                     << "Straße"
                                     << "you typed Strase; letter 5 is ß, not s";
    // The expected word is stored decomposed, but its accented letter is counted and said as one.
    QTest::addRow("é is one letter") << "Cafe"
                                     << "Cafe\u0301"
                                     << "you typed Cafe; letter 4 is é, not e";
    QTest::addRow("emoji with modifier") << "ok 👍🏽"
                                         << "ok 👍"
                                         << "you typed ok 👍🏽; letter 4 is 👍, not 👍🏽";
    // An empty answer is said as "nothing", so the sentence has no gap, and the whole word is
    // given instead of four missing letters.
    QTest::addRow("nothing typed") << ""
                                   << "Hund"
                                   << "you typed nothing; it is Hund";
}

void tst_answercheck::spokenDifferences()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(QString, spoken);
    QCOMPARE(AnswerCheck::spokenDifferences(typed, expected), spoken);
}

// A hint lowers only the factor of a correct answer, from 1.5 to 0.5. That is below the 0.75 of a
// wrong case and level with a wrong answer. The message number depends on the grade alone.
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
    // Almost leaves the factor at 1, between a wrong case and a correct answer, with or without a
    // hint.
    QTest::addRow("almost") << Grade::Almost << false << 1.0f << 37;
    QTest::addRow("almost after a hint") << Grade::Almost << true << 1.0f << 37;
}

void tst_answercheck::factorAndMessage()
{
    QFETCH(Grade, grade);
    QFETCH(bool, hintUsed);
    QFETCH(float, factor);
    QFETCH(int, message);
    // QCOMPARE compares floats with a small tolerance. The factors used are sums of powers of two
    // and so are exact in any case.
    QCOMPARE(AnswerCheck::factor(grade, hintUsed), factor);
    QCOMPARE(AnswerCheck::messageNumber(grade), message);
}

// The test class is declared in this source file and not in a header, so the moc output has to be
// included here, after the class, for its meta-object to be compiled in.
VELKO_TEST_GUILESS_MAIN(tst_answercheck)
#include "tst_answercheck.moc"
