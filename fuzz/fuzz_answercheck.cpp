// Answer grading with any typed answer, word and article.
#include "FuzzSupport.h"

#include "quiz/AnswerCheck.h"

using AnswerCheck::Grade;

namespace {

// Answers near the correct one are the interesting ones: the same text in
// another letter case, with a wrong article, cut short or padded.
QString nearAnswer(FuzzedDataProvider &in, const QString &correct, const QString &word)
{
    switch (in.ConsumeIntegralInRange(0, 6)) {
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
    default:
        return consumeText(in);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString article = in.ConsumeBool() ? QString() : consumeText(in, 8);
    const QString word = consumeText(in);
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
    return 0;
}
