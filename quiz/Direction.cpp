/*
 * Turns the stored setting into a direction for one asking, then picks by the word's own Direction
 * which of its two sides is shown, expected, hinted and judged. The four word functions read
 * anything but ForeignToEnglish as English to foreign, so Both has to go through draw() before a
 * direction is put in a word.
 */
#include "quiz/Direction.h"

#include "app/Platform.h"
#include "quiz/basStack.h"

namespace Direction {

int fromSetting(qint32 stored)
{
    return stored == ForeignToEnglish || stored == Both ? int(stored) : EnglishToForeign;
}

int draw(int setting, RandomSource &random)
{
    if (setting != Both)
        return setting == ForeignToEnglish ? ForeignToEnglish : EnglishToForeign;
    // 0.5 itself falls on the second side: 0.49 gives English to foreign, 0.5 foreign to English.
    return random.next() < 0.5 ? EnglishToForeign : ForeignToEnglish;
}

QString asked(const basStack::TestWord &word)
{
    return word.Direction == ForeignToEnglish ? AnswerCheck::articleWordForeign(word.Article, word.WordForeign)
                                              : word.WordEnglish;
}

QString solution(const basStack::TestWord &word)
{
    return word.Direction == ForeignToEnglish ? word.WordEnglish
                                              : AnswerCheck::articleWordForeign(word.Article, word.WordForeign);
}

QString hinted(const basStack::TestWord &word)
{
    return AnswerCheck::firstAlternative(word.Direction == ForeignToEnglish ? word.WordEnglish : word.WordForeign);
}

AnswerCheck::Verdict judge(const QString &answer, const basStack::TestWord &word, const AnswerCheck::Rules &rules)
{
    if (word.Direction == ForeignToEnglish)
        return AnswerCheck::judge(answer, QString(), word.WordEnglish, rules, AnswerCheck::Side::English);
    return AnswerCheck::judge(answer, word.Article, word.WordForeign, rules, AnswerCheck::Side::Foreign);
}

} // namespace Direction
