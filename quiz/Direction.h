#pragma once

#include "quiz/AnswerCheck.h"

#include <QString>

class RandomSource;
namespace basStack {
struct TestWord;
}

// Which way a word is asked.  English to foreign is the classic test: the
// English word on show, the foreign word with its article typed.  Foreign to
// English shows the foreign word with its article and takes the English
// word, which has no article to get wrong.
namespace Direction {

enum Value : int { EnglishToForeign = 0, ForeignToEnglish = 1, Both = 2 };

// The setting as stored, anything unknown read as the classic direction.
int fromSetting(qint32 stored);
// The direction the next asking of a word takes: the setting's own, or for
// Both a fair draw (the generator is drawn only then, so a classic test
// sees the same random numbers as ever).
int draw(int setting, RandomSource &random);

// What the question box shows for the word in its Direction.
QString asked(const basStack::TestWord &word);
// The full right answer.
QString solution(const basStack::TestWord &word);
// The word whose first letters a hint reveals (the foreign one without its
// article): its first alternative, in full.
QString hinted(const basStack::TestWord &word);
// The verdict with alternatives, optional parts and several articles, and
// near misses when `rules` counts them.  Foreign to English judges the
// English word, which has no article: text before it makes the answer wrong.
AnswerCheck::Verdict judge(const QString &answer, const basStack::TestWord &word, const AnswerCheck::Rules &rules);

} // namespace Direction
