// Answer grading with any typed answer, word and article: the classic grades,
// the judge with alternatives and near misses, and the letters' differences.
#include "FuzzSupport.h"

#include "quiz/AnswerCheck.h"

using AnswerCheck::Grade;

namespace {

// Separators, parentheses and accents are what the judge reads in a stored
// word: they come often.
QString storedText(FuzzedDataProvider &in, size_t maxLength)
{
    static const char16_t *const pieces[] = {u"; ", u";", u"(", u")", u"/", u" ", u"\u0301", u"e\u0301", u"\u00e9"};
    QString text;
    const int parts = in.ConsumeIntegralInRange(0, 4);
    for (int p = 0; p < parts; ++p) {
        text += consumeText(in, maxLength / 4 + 1);
        if (in.ConsumeBool())
            text += QString::fromUtf16(pieces[in.ConsumeIntegralInRange<size_t>(0, std::size(pieces) - 1)]);
    }
    return text;
}

// Answers near the correct one are the interesting ones: the same text in
// another letter case, with a wrong article, cut short or padded.
QString nearAnswer(FuzzedDataProvider &in, const QString &correct, const QString &word)
{
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return correct;
    case 1:
        return correct.toUpper();
    case 2:
        return correct.toLower();
    case 3:
        return consumeText(in, 8) + word;
    case 4:
        return correct.left(in.ConsumeIntegralInRange<qsizetype>(0, correct.size()));
    case 5:
        return correct + consumeText(in, 4);
    case 6: {
        // A slip: one letter changed, dropped or doubled somewhere.
        QString slipped = correct;
        if (slipped.isEmpty())
            return slipped;
        const qsizetype at = in.ConsumeIntegralInRange<qsizetype>(0, slipped.size() - 1);
        switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0:
            slipped[at] = QChar(char16_t(in.ConsumeIntegral<uint16_t>()));
            break;
        case 1:
            slipped.remove(at, 1);
            break;
        default:
            slipped.insert(at, slipped.at(at));
        }
        return slipped;
    }
    default:
        return consumeText(in);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString article = in.ConsumeBool() ? QString() : storedText(in, 8);
    const QString word = storedText(in, 64);
    const QString correct = AnswerCheck::articleWordForeign(article, word);

    // The full answer is the word with its article before it.  (Compared
    // with ==: a null text does not "start with" an empty one.)
    FUZZ_CHECK(correct.right(word.size()) == word);
    FUZZ_CHECK(correct.left(article.size()) == article);
    if (article.isEmpty())
        FUZZ_CHECK(correct == word);

    const QString answer = nearAnswer(in, correct, word);
    const Grade grade = AnswerCheck::grade(answer, correct, word);
    // The grades in their order: each holds only when the ones before fail.
    FUZZ_CHECK((grade == Grade::Correct) == (answer == correct));
    if (grade != Grade::Correct)
        FUZZ_CHECK((grade == Grade::WrongCase) == (answer.compare(correct, Qt::CaseInsensitive) == 0));
    if (grade != Grade::Correct && grade != Grade::WrongCase)
        FUZZ_CHECK((grade == Grade::WrongArticle) ==
                   (answer.size() >= word.size() && answer.right(word.size()) == word));
    // The right answer is always right, whatever it holds.
    FUZZ_CHECK(AnswerCheck::grade(correct, correct, word) == Grade::Correct);

    const int number = AnswerCheck::messageNumber(grade);
    FUZZ_CHECK(number >= 21 && number <= 24);
    for (const bool hint : {false, true}) {
        const float factor = AnswerCheck::factor(grade, hint);
        FUZZ_CHECK(factor == 0.5f || factor == 0.75f || factor == 1.5f);
    }

    // The judge: never worse than the classic grade of the stored text, the
    // stored text and every accepted form right, the classic grades exactly
    // for a word with one form, Almost only when asked for.
    const bool nearMisses = in.ConsumeBool();
    const AnswerCheck::Rules rules{nearMisses};
    const AnswerCheck::Verdict verdict = AnswerCheck::judge(answer, article, word, rules, AnswerCheck::Side::Foreign);
    FUZZ_CHECK(AnswerCheck::severity(verdict.grade) <= AnswerCheck::severity(grade));
    FUZZ_CHECK(nearMisses || verdict.grade != Grade::Almost);
    const int judged = AnswerCheck::messageNumber(verdict.grade);
    FUZZ_CHECK((judged >= 21 && judged <= 24) || judged == 37);
    FUZZ_CHECK(AnswerCheck::judge(correct, article, word, rules, AnswerCheck::Side::Foreign).grade == Grade::Correct);
    const QStringList forms = AnswerCheck::alternatives(word);
    const QStringList articles = article.isEmpty() ? QStringList{QString()} : AnswerCheck::articles(article);
    FUZZ_CHECK(!forms.isEmpty() && !articles.isEmpty());
    FUZZ_CHECK(AnswerCheck::firstAlternative(word) == forms.constFirst());
    // (The first few of each: a word of many forms would make each run slow.)
    for (const QString &a : articles.mid(0, 2)) {
        for (const QString &form : forms.mid(0, 4)) {
            const AnswerCheck::Verdict right =
                AnswerCheck::judge(AnswerCheck::articleWordForeign(a, form), article, word, rules);
            FUZZ_CHECK(right.grade == Grade::Correct);
        }
    }
    if (forms == QStringList{word} && articles == QStringList{article} && !nearMisses) {
        FUZZ_CHECK(verdict.grade == grade);
        FUZZ_CHECK(verdict.closest == correct);
    }

    // The differences put back together give both texts (in NFC), and say
    // something.
    QString typedBack, expectedBack;
    for (const AnswerCheck::Piece &piece : AnswerCheck::differences(answer, verdict.closest)) {
        typedBack += piece.typed;
        expectedBack += piece.expected;
        FUZZ_CHECK(piece.kind != AnswerCheck::Piece::Same || piece.typed == piece.expected);
        FUZZ_CHECK(piece.kind != AnswerCheck::Piece::Added || (piece.expected.isEmpty() && !piece.typed.isEmpty()));
        FUZZ_CHECK(piece.kind != AnswerCheck::Piece::Missing || (piece.typed.isEmpty() && !piece.expected.isEmpty()));
    }
    FUZZ_CHECK(typedBack == answer.normalized(QString::NormalizationForm_C));
    FUZZ_CHECK(expectedBack == verdict.closest.normalized(QString::NormalizationForm_C));
    FUZZ_CHECK(!AnswerCheck::spokenDifferences(answer, verdict.closest).isEmpty());
    return 0;
}
