#include "quiz/AnswerCheck.h"

namespace AnswerCheck {

QString articleWordForeign(const QString &article, const QString &wordForeign)
{
    if (article.isEmpty())
        return wordForeign;
    if (article.endsWith(QLatin1Char('\'')))
        return article + wordForeign;
    return article + QLatin1Char(' ') + wordForeign;
}

Grade grade(const QString &typed, const QString &stored, const QString &storedWord)
{
    // Canonically equivalent texts are the same text: a word stored with a
    // combining accent matches the composed letter a keyboard types.
    const QString answer = typed.normalized(QString::NormalizationForm_C);
    const QString correct = stored.normalized(QString::NormalizationForm_C);
    const QString wordForeign = storedWord.normalized(QString::NormalizationForm_C);
    if (answer == correct)
        return Grade::Correct;
    if (answer.compare(correct, Qt::CaseInsensitive) == 0)
        return Grade::WrongCase;
    // Whatever stands before the word is taken for a wrong article; right()
    // gives the whole text when it is shorter than the word.
    if (answer.right(wordForeign.size()) == wordForeign)
        return Grade::WrongArticle;
    return Grade::Wrong;
}

// Placeholders until the fair judge lands: the classic judge on the stored text.
QStringList alternatives(const QString &storedWord)
{
    return {storedWord};
}

QString firstAlternative(const QString &storedWord)
{
    return storedWord;
}

Verdict judge(const QString &answer, const QString &article, const QString &storedWord, const Rules &)
{
    const QString solution = articleWordForeign(article, storedWord);
    Grade g = grade(answer, solution, storedWord);
    if (article.isEmpty() && g == Grade::WrongArticle)
        g = Grade::Wrong;
    return {g, solution};
}

QVector<Piece> differences(const QString &typed, const QString &expected)
{
    if (typed == expected)
        return {{Piece::Same, typed, expected}};
    return {{Piece::Changed, typed, expected}};
}

QString spokenDifferences(const QString &typed, const QString &expected)
{
    return QStringLiteral("you typed %1; it is %2").arg(typed, expected);
}

float factor(Grade grade, bool hintUsed)
{
    switch (grade) {
    case Grade::Correct:
        return hintUsed ? 0.5f : 1.5f;
    case Grade::WrongCase:
    case Grade::WrongArticle:
        return 0.75f;
    case Grade::Almost:
        // A near miss leaves the weight as it was.
        return 1.0f;
    case Grade::Wrong:
        break;
    }
    return 0.5f;
}

int messageNumber(Grade grade)
{
    switch (grade) {
    case Grade::Correct:
        return 21;
    case Grade::WrongCase:
        return 22;
    case Grade::WrongArticle:
        return 23;
    case Grade::Almost:
        return 37;
    case Grade::Wrong:
        break;
    }
    return 24;
}

} // namespace AnswerCheck
