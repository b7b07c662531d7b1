// Answer grading with any typed answer, word and article: the classic grades,
// the judge with alternatives and near misses, and the letters' differences.
// Stored words run long (a piece repeated up to half a million code units:
// past every length bound) and give many forms (alternatives and optional
// parts repeated), so the bounds on one answer's work are reached and checked.
#include "FuzzSupport.h"

#include "quiz/AnswerCheck.h"

using AnswerCheck::Grade;

namespace {

// Separators, parentheses, accents and apostrophes are what the judge reads
// in a stored word: they come often.
QString storedText(FuzzedDataProvider &in, size_t maxLength)
{
    static const char16_t *const pieces[] = {u"; ",     u";",      u"(",       u")",      u"/",
                                             u" ",      u"\u0301", u"e\u0301", u"\u00e9", u"'",
                                             u"\u2019", u"\u00df", u"ss",      u"(a) ",   u"(b)c; "};
    QString text;
    // Now and then many alternatives, each numbered (so that none repeats
    // another) and with up to seven optional parts: far more forms than
    // one answer may read.
    if (maxLength >= 64 && in.ConsumeIntegralInRange(0, 15) == 0) {
        const QString stem = consumeText(in, maxLength / 4);
        const QString optional = consumeText(in, 8);
        const int optionals = in.ConsumeIntegralInRange(1, 7);
        const int copies = in.ConsumeIntegralInRange(1, 20000);
        for (int c = 0; c < copies && text.size() < (1 << 19); ++c) {
            text += (c == 0 ? QString() : QStringLiteral("; ")) + stem + QString::number(c);
            for (int o = 0; o < optionals; ++o)
                text += QStringLiteral(" (") + optional + QString::number(o) + QLatin1Char(')');
        }
        return text;
    }
    const int parts = in.ConsumeIntegralInRange(0, 4);
    for (int p = 0; p < parts; ++p) {
        QString part = consumeText(in, maxLength / 4 + 1);
        if (in.ConsumeBool())
            part += QString::fromUtf16(pieces[in.ConsumeIntegralInRange<size_t>(0, std::size(pieces) - 1)]);
        // Now and then a part many times over: a long word, or (each copy
        // numbered, so that none repeats another, and an alternative of its
        // own) many alternatives, with optional parts when the part has any.
        if (!part.isEmpty() && in.ConsumeIntegralInRange(0, 15) == 0) {
            const qsizetype copies = in.ConsumeIntegralInRange<qsizetype>(1, (1 << 19) / part.size());
            if (in.ConsumeBool()) {
                part = part.repeated(copies);
            } else {
                QString numbered;
                for (qsizetype c = 0; c < copies && numbered.size() < (1 << 19); ++c)
                    numbered += QString::number(c) + part + QStringLiteral("; ");
                part = numbered;
            }
        }
        text += part;
    }
    return text;
}

// The text as the judge reads it: in NFC unless too long to, with the
// typographic apostrophe as the typewriter's.
QString folded(QString text)
{
    return text.replace(QChar(0x2019), QLatin1Char('\''));
}

QString asRead(const QString &text)
{
    return folded(text.size() > AnswerCheck::maxNormalisedLength ? text
                                                                 : text.normalized(QString::NormalizationForm_C));
}

// Two texts as their differences show them: in NFC, unless either is too
// long to be, with the apostrophes as they are.
QPair<QString, QString> shown(const QString &typed, const QString &expected)
{
    if (typed.size() > AnswerCheck::maxNormalisedLength || expected.size() > AnswerCheck::maxNormalisedLength)
        return {typed, expected};
    return {typed.normalized(QString::NormalizationForm_C), expected.normalized(QString::NormalizationForm_C)};
}

// Answers near the correct one are the interesting ones: the same text in
// another letter case, with a wrong article, cut short or padded.
QString nearAnswer(FuzzedDataProvider &in, const QString &correct, const QString &word)
{
    switch (in.ConsumeIntegralInRange(0, 8)) {
    case 0:
        return correct;
    case 1:
        return correct.toUpper();
    case 2:
        return correct.toLower();
    case 3:
        return consumeText(in, 8) + word;
    case 4:
        // Cut short anywhere, or to a few letters: a short answer to a long
        // word of many forms.
        return correct.left(in.ConsumeIntegralInRange<qsizetype>(0, in.ConsumeBool() ? correct.size() : 16));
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
    case 7: {
        // What another keyboard gives: ss for ß, one apostrophe for the other.
        QString typed = correct;
        return in.ConsumeBool() ? typed.replace(QChar(0x00df), QLatin1String("ss"))
                                : typed.replace(QLatin1Char('\''), QChar(0x2019));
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
    const QString word = storedText(in, 256);
    const QString correct = AnswerCheck::articleWordForeign(article, word);

    // The full answer is the word with its article before it.  (Compared
    // with ==: a null text does not "start with" an empty one.)
    FUZZ_CHECK(correct.right(word.size()) == word);
    FUZZ_CHECK(correct.left(article.size()) == article);
    if (article.isEmpty())
        FUZZ_CHECK(correct == word);

    const QString answer = nearAnswer(in, correct, word);
    const Grade grade = AnswerCheck::grade(answer, correct, word);
    // The grades in their order, on the texts as read: each holds only when
    // the ones before fail.
    const QString answerRead = asRead(answer);
    const QString correctRead = asRead(correct);
    const QString wordRead = asRead(word);
    FUZZ_CHECK((grade == Grade::Correct) == (answerRead == correctRead));
    if (grade != Grade::Correct)
        FUZZ_CHECK((grade == Grade::WrongCase) == (answerRead.compare(correctRead, Qt::CaseInsensitive) == 0));
    if (grade != Grade::Correct && grade != Grade::WrongCase)
        FUZZ_CHECK((grade == Grade::WrongArticle) ==
                   (answerRead.size() >= wordRead.size() && answerRead.right(wordRead.size()) == wordRead));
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
    // One answer's work stays bounded, whatever the word holds.
    FUZZ_CHECK(verdict.work.forms <= AnswerCheck::maxForms + 1);
    FUZZ_CHECK(verdict.work.judged <= AnswerCheck::maxJudgedLength);
    FUZZ_CHECK(verdict.work.cells <= AnswerCheck::maxAlignedCells);
    FUZZ_CHECK(verdict.work.compared <= AnswerCheck::maxFormsLength + AnswerCheck::maxForms + correct.size());
    FUZZ_CHECK(nearMisses || verdict.grade != Grade::Almost);
    const int judged = AnswerCheck::messageNumber(verdict.grade);
    FUZZ_CHECK((judged >= 21 && judged <= 24) || judged == 37);
    FUZZ_CHECK(AnswerCheck::judge(correct, article, word, rules, AnswerCheck::Side::Foreign).grade == Grade::Correct);
    const QStringList forms = AnswerCheck::alternatives(word);
    const QStringList articles = article.isEmpty() ? QStringList{QString()} : AnswerCheck::articles(article);
    FUZZ_CHECK(!forms.isEmpty() && !articles.isEmpty());
    FUZZ_CHECK(forms.size() <= AnswerCheck::maxForms && articles.size() <= AnswerCheck::maxForms);
    const QString hinted = AnswerCheck::firstAlternative(word);
    FUZZ_CHECK(forms.constFirst().startsWith(hinted));
    FUZZ_CHECK(hinted == forms.constFirst() || hinted.size() <= AnswerCheck::maxNormalisedLength);
    // Every form the judge takes (each article with each alternative, in
    // order, while they fit in number and length) is right, however far
    // down the list: one the input picks, the first and the last.  On the
    // English side a capital first letter is right too.
    QList<QPair<qsizetype, qsizetype>> accepted; // article, form
    qsizetype length = 0;
    for (qsizetype a = 0; a < articles.size(); ++a) {
        for (qsizetype f = 0; f < forms.size() && accepted.size() < AnswerCheck::maxForms; ++f) {
            const qsizetype more = articles.at(a).size() + forms.at(f).size();
            if (accepted.isEmpty() || length + more < AnswerCheck::maxFormsLength) {
                accepted.append({a, f});
                length += more;
            }
        }
    }
    const qsizetype pairs = accepted.size();
    // (Of a word of many forms one only: each judging reads them all.)
    QList<qsizetype> picked{in.ConsumeIntegralInRange<qsizetype>(0, pairs - 1)};
    if (pairs <= 64)
        picked << 0 << pairs - 1;
    for (const qsizetype p : picked) {
        const QString &a = articles.at(accepted.at(p).first);
        const QString &form = forms.at(accepted.at(p).second);
        const QString typed = AnswerCheck::articleWordForeign(a, form);
        FUZZ_CHECK(AnswerCheck::judge(typed, article, word, rules, AnswerCheck::Side::Foreign).grade == Grade::Correct);
        const QString first = typed.left(1);
        const QString capital = first.toUpper();
        if (article.isEmpty() && !first.isEmpty() && !first.at(0).isSurrogate() && capital.size() == 1 &&
            capital.compare(first, Qt::CaseInsensitive) == 0 &&
            asRead(capital + typed.mid(1)).size() == asRead(typed).size())
            FUZZ_CHECK(
                AnswerCheck::judge(capital + typed.mid(1), QString(), word, rules, AnswerCheck::Side::English).grade ==
                Grade::Correct);
    }
    // ss for ß is a near miss, if not better.
    if (nearMisses && forms == QStringList{word} && articles == QStringList{article} && correct.size() <= 512 &&
        correct.contains(QChar(0x00df))) {
        const QString typed = QString(correct).replace(QChar(0x00df), QLatin1String("ss"));
        FUZZ_CHECK(
            AnswerCheck::severity(AnswerCheck::judge(typed, article, word, rules, AnswerCheck::Side::Foreign).grade) <=
            AnswerCheck::severity(Grade::Almost));
    }
    // The apostrophes are one letter to the judge.
    QString otherApostrophes = correct;
    otherApostrophes.replace(QLatin1Char('\''), QChar(0x2019));
    FUZZ_CHECK(AnswerCheck::judge(otherApostrophes, article, word, rules, AnswerCheck::Side::Foreign).grade ==
               Grade::Correct);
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
        FUZZ_CHECK(piece.kind != AnswerCheck::Piece::Same || folded(piece.typed) == folded(piece.expected));
        FUZZ_CHECK(piece.kind != AnswerCheck::Piece::Added || (piece.expected.isEmpty() && !piece.typed.isEmpty()));
        FUZZ_CHECK(piece.kind != AnswerCheck::Piece::Missing || (piece.typed.isEmpty() && !piece.expected.isEmpty()));
    }
    const auto [typedShown, expectedShown] = shown(answer, verdict.closest);
    FUZZ_CHECK(typedBack == typedShown);
    FUZZ_CHECK(expectedBack == expectedShown);
    FUZZ_CHECK(!AnswerCheck::spokenDifferences(answer, verdict.closest).isEmpty());
    return 0;
}
