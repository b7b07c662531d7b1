#include "quiz/AnswerCheck.h"

#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>
#include <vector>

namespace AnswerCheck {

QString articleWordForeign(const QString &article, const QString &wordForeign)
{
    if (article.isEmpty())
        return wordForeign;
    if (article.endsWith(QLatin1Char('\'')) || article.endsWith(QChar(0x2019)))
        return article + wordForeign;
    return article + QLatin1Char(' ') + wordForeign;
}

namespace {

// What many keyboards and phones give for an apostrophe: to the judge it is
// the same letter as the typewriter's.
constexpr char16_t typographicApostrophe = 0x2019;

QString foldApostrophes(QString text)
{
    if (text.contains(QChar(typographicApostrophe)))
        text.replace(QChar(typographicApostrophe), QLatin1Char('\''));
    return text;
}

// The text as the judge reads it.  Canonically equivalent texts are the
// same text: a word stored with a combining accent matches the composed
// letter a keyboard types.  Past the length bound, as it stands.
QString canonical(const QString &text)
{
    return foldApostrophes(text.size() > maxNormalisedLength ? text : text.normalized(QString::NormalizationForm_C));
}

// Whether a text may be cut before `at` without splitting a letter (a pair
// of surrogates, a letter and its marks).
bool letterStartsAt(const QString &text, qsizetype at)
{
    return at <= 0 || at >= text.size() || !(text.at(at).isLowSurrogate() || text.at(at).isMark());
}

// The classic grades of texts the judge has read.
Grade gradeRead(const QString &answer, const QString &correct, const QString &wordForeign)
{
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

// The code units of a text's first letter: its first code point and the
// marks that follow it.
qsizetype firstLetterLength(const QString &text)
{
    if (text.isEmpty())
        return 0;
    qsizetype n = text.at(0).isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate() ? 2 : 1;
    while (n < text.size() && text.at(n).isMark())
        ++n;
    return n;
}

// Equal but for the letter case of the first letter.
bool sameButFirstLetterCase(const QString &answer, const QString &correct)
{
    const qsizetype a = firstLetterLength(answer);
    const qsizetype c = firstLetterLength(correct);
    return QStringView(answer).mid(a) == QStringView(correct).mid(c) &&
           QStringView(answer).left(a).compare(QStringView(correct).left(c), Qt::CaseInsensitive) == 0;
}

} // namespace

Grade grade(const QString &typed, const QString &stored, const QString &storedWord)
{
    return gradeRead(canonical(typed), canonical(stored), canonical(storedWord));
}

namespace {

const QString alternativeSeparator = QStringLiteral("; ");

// Leaving out an optional part may leave two blanks side by side, or one at
// an end: "(sich) erinnern" without "sich " is "erinnern".
QString tidyBlanks(const QString &form)
{
    QString out;
    out.reserve(form.size());
    for (const QChar c : form) {
        if (c == QLatin1Char(' ') && (out.isEmpty() || out.back() == QLatin1Char(' ')))
            continue;
        out += c;
    }
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

// A text's optional parts, or none when its parentheses do not pair up or
// nest (then they are letters).  Each part is the range of its parentheses.
struct Optional
{
    qsizetype open = 0;
    qsizetype close = 0;
};

bool findOptionals(const QString &text, QVector<Optional> *parts)
{
    qsizetype open = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('(')) {
            if (open >= 0)
                return false;
            open = i;
        } else if (c == QLatin1Char(')')) {
            if (open < 0)
                return false;
            parts->append({open, i});
            open = -1;
        }
    }
    return open < 0;
}

// More optional parts than this in one alternative are read as letters: the
// forms double with each.
constexpr int maxOptionals = 6;

// Adds the alternative's forms, up to maxForms in the list.
void addForms(const QString &alternative, QStringList *forms)
{
    QVector<Optional> parts;
    if (!alternative.contains(QLatin1Char('(')) && !alternative.contains(QLatin1Char(')'))) {
        forms->append(alternative);
        return;
    }
    // A form as long as that is never read letter for letter: the forms it
    // would give cost their length each, and none could be told apart.
    if (alternative.size() > maxNormalisedLength || !findOptionals(alternative, &parts) || parts.isEmpty() ||
        parts.size() > maxOptionals) {
        forms->append(alternative);
        return;
    }
    const qsizetype before = forms->size();
    // Mask bit set: the part is left out.  Mask 0 keeps them all.
    for (unsigned mask = 0; mask < (1u << parts.size()) && forms->size() < maxForms; ++mask) {
        QString form;
        qsizetype from = 0;
        for (int p = 0; p < parts.size(); ++p) {
            form += QStringView(alternative).mid(from, parts.at(p).open - from);
            if (!(mask & (1u << p)))
                form += QStringView(alternative).mid(parts.at(p).open + 1, parts.at(p).close - parts.at(p).open - 1);
            from = parts.at(p).close + 1;
        }
        form += QStringView(alternative).mid(from);
        form = tidyBlanks(form);
        // Only this alternative's forms can repeat each other here; the
        // list as a whole loses its repeats once, at the end.
        if (!form.isEmpty() && !forms->mid(before).contains(form))
            forms->append(form);
    }
    if (forms->size() == before)
        forms->append(alternative); // "()": nothing but parentheses
}

// A text's letters as views into the text the judge reads, which they keep
// alive: what judging compares, without a string per letter.
struct Letters
{
    QString text;
    QVector<QStringView> parts;
};

// `apostrophes` false keeps the typographic apostrophe as typed: for
// showing letters, not for comparing them.
Letters splitLetters(const QString &text, bool apostrophes = true)
{
    Letters out{apostrophes                         ? canonical(text)
                : text.size() > maxNormalisedLength ? text
                                                    : text.normalized(QString::NormalizationForm_C),
                {}};
    const QString &nfc = out.text;
    out.parts.reserve(nfc.size());
    // Below U+0300 no letter joins the next but CR with LF, and no code unit
    // is half of a pair: each is a letter of its own.
    const bool simple = std::all_of(nfc.cbegin(), nfc.cend(), [](QChar c) {
        return c.unicode() < 0x300 && c != QLatin1Char('\r');
    });
    if (simple) {
        for (qsizetype i = 0; i < nfc.size(); ++i)
            out.parts.append(QStringView(nfc).mid(i, 1));
        return out;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, nfc);
    qsizetype from = 0;
    while (finder.toNextBoundary() >= 0) {
        const qsizetype to = finder.position();
        if (to > from)
            out.parts.append(QStringView(nfc).mid(from, to - from));
        from = to;
    }
    return out;
}

// The same letters cut from `other`, a text of the same length whose
// letters have the same bounds (the apostrophes folded).
QVector<QStringView> sameCuts(const Letters &letters, const QString &other)
{
    QVector<QStringView> out;
    out.reserve(letters.parts.size());
    for (const QStringView part : letters.parts)
        out.append(QStringView(other).mid(part.data() - letters.text.constData(), part.size()));
    return out;
}

constexpr int rankOf[gradeCount] = {0, 1, 2, 4, 3}; // by the enum's value

int allowedEdits(const QString &word)
{
    const qsizetype length = splitLetters(word).parts.size();
    return length >= 10 ? 2 : length >= 5 ? 1 : 0;
}

// The text with its accents taken off, its letter case folded and ß
// written ss, as a keyboard without the letter has it (and Switzerland).
QString withoutAccents(const QString &text)
{
    const QString read = foldApostrophes(text);
    if (std::all_of(read.cbegin(), read.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return read.toCaseFolded();
    const QString decomposed = read.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    }
    out = out.toCaseFolded();
    out.replace(QChar(0x00DF), QLatin1String("ss")); // ß; the capital ẞ folds to it
    return out.normalized(QString::NormalizationForm_C);
}

// Optimal string alignment over two lists of letters: the table of edits,
// one row per letter of `a` (and one for none).
template<typename List>
QVector<QVector<int>> editTable(const List &a, const List &b)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    QVector<QVector<int>> d(n + 1, QVector<int>(m + 1, 0));
    for (qsizetype i = 0; i <= n; ++i)
        d[i][0] = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        d[0][j] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            int best = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                best = std::min(best, d[i - 2][j - 2] + 1);
            d[i][j] = best;
        }
    }
    return d;
}

// The distance alone, in three rows.  Plain arrays: a judge runs this for
// every form of every answer, and a multiple choice question for every
// option it weighs.
template<typename List>
int distance(const List &a, const List &b);

// Letters as numbers, the same letter the same number: a letter of one
// UTF-16 unit is that unit, a longer one (an accent apart, a surrogate pair)
// a number of its own above them.  The alignment then compares numbers, not
// texts, at each of its cells.
int distance(const QVector<QStringView> &a, const QVector<QStringView> &b)
{
    QHash<QStringView, int> longer;
    const auto coded = [&longer](const QVector<QStringView> &letters) {
        QVector<int> codes(letters.size());
        for (qsizetype i = 0; i < letters.size(); ++i) {
            const QStringView letter = letters.at(i);
            if (letter.size() == 1) {
                codes[i] = int(letter.at(0).unicode());
                continue;
            }
            auto known = longer.constFind(letter);
            if (known == longer.cend())
                known = longer.insert(letter, 0x10000 + int(longer.size()));
            codes[i] = *known;
        }
        return codes;
    };
    const QVector<int> x = coded(a);
    const QVector<int> y = coded(b);
    return distance<QVector<int>>(x, y);
}

template<typename List>
int distance(const List &a, const List &b)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    const auto *x = a.constData();
    const auto *y = b.constData();
    std::vector<int> rows(size_t(3 * (m + 1)));
    int *previous2 = rows.data(), *previous = previous2 + (m + 1), *current = previous + (m + 1);
    for (qsizetype j = 0; j <= m; ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = x[i - 1] == y[j - 1] ? 0 : 1;
            int best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1])
                best = std::min(best, previous2[j - 2] + 1);
            current[j] = best;
        }
        int *const oldest = previous2;
        previous2 = previous;
        previous = current;
        current = oldest;
    }
    return previous[m];
}

// The distance, or for texts too long to align (a pasted page against a
// long stored text) the longer length: never a near miss.
int boundedDistance(const Letters &a, const Letters &b)
{
    if (qint64(a.parts.size() + 1) * (b.parts.size() + 1) <= maxAlignedCells)
        return distance(a.parts, b.parts);
    return a.text == b.text ? 0 : int(std::min<qsizetype>(std::max(a.parts.size(), b.parts.size()), INT_MAX));
}

} // namespace

QStringList letters(const QString &text)
{
    QStringList out;
    for (const QStringView letter : splitLetters(text).parts)
        out << letter.toString();
    return out;
}

int editDistance(const QString &a, const QString &b)
{
    return boundedDistance(splitLetters(a), splitLetters(b));
}

QStringList alternatives(const QString &storedWord)
{
    QStringList forms;
    if (!storedWord.contains(alternativeSeparator)) {
        addForms(storedWord, &forms);
        return forms;
    }
    qsizetype from = 0;
    while (from <= storedWord.size() && forms.size() < maxForms) {
        qsizetype to = storedWord.indexOf(alternativeSeparator, from);
        if (to < 0)
            to = storedWord.size();
        const QString alternative = storedWord.mid(from, to - from).trimmed();
        if (!alternative.isEmpty())
            addForms(alternative, &forms);
        from = to + alternativeSeparator.size();
    }
    if (forms.isEmpty())
        forms << storedWord; // nothing but separators: letters, as ever
    forms.removeDuplicates();
    return forms;
}

namespace {

// The start of a text, enough for a hint of its first letters.
QString hintPart(const QString &text)
{
    if (text.size() <= maxNormalisedLength)
        return text;
    qsizetype cut = maxNormalisedLength;
    while (cut > 0 && !letterStartsAt(text, cut))
        --cut;
    return text.left(cut);
}

} // namespace

QString firstAlternative(const QString &storedWord)
{
    // The alternatives one by one, up to the first that gives a form.
    const bool several = storedWord.contains(alternativeSeparator);
    qsizetype from = 0;
    while (several && from < storedWord.size()) {
        qsizetype to = storedWord.indexOf(alternativeSeparator, from);
        if (to < 0)
            to = storedWord.size();
        const QString alternative = storedWord.mid(from, to - from).trimmed();
        if (!alternative.isEmpty()) {
            QStringList forms;
            addForms(alternative, &forms);
            return hintPart(forms.constFirst());
        }
        from = to + alternativeSeparator.size();
    }
    return hintPart(alternatives(storedWord).constFirst());
}

QStringList articles(const QString &storedArticle)
{
    if (!storedArticle.contains(QLatin1Char('/')))
        return {storedArticle};
    QStringList out;
    QSet<QString> seen;
    for (const QString &part : storedArticle.split(QLatin1Char('/'))) {
        const QString article = part.trimmed();
        if (article.isEmpty())
            return {storedArticle};
        if (out.size() < maxForms && !seen.contains(article)) {
            seen.insert(article);
            out << article;
        }
    }
    return out;
}

int severity(Grade grade)
{
    const int value = int(grade);
    return value >= 0 && value < gradeCount ? rankOf[value] : rankOf[int(Grade::Wrong)];
}

Verdict judge(const QString &answer, const QString &article, const QString &storedWord, const Rules &rules)
{
    return judge(answer, article, storedWord, rules, article.isEmpty() ? Side::English : Side::Foreign);
}

Verdict judge(const QString &answer, const QString &article, const QString &storedWord, const Rules &rules,
              Side side)
{
    const QStringList words = alternatives(storedWord);
    const QStringList articlesAccepted = article.isEmpty() ? QStringList{QString()} : articles(article);
    Work work;
    // Near misses and the closest form are measured letter case aside.
    const bool typedShort = answer.size() <= maxNormalisedLength;
    const QString typedRead = canonical(answer);
    const QString typedAsTyped = foldApostrophes(answer);
    const Letters typed = typedShort ? splitLetters(answer.toCaseFolded()) : Letters{};
    const QString typedBare = rules.nearMisses && typedShort ? withoutAccents(answer) : QString();
    if (typedShort)
        work.judged += answer.size();

    // Every accepted form, up to maxForms of them, and last the stored text
    // as it stands ("der/das Teil", "Bank; Sitzbank"): graded the classic
    // way, whatever the bounds, it can never fare worse than under the
    // classic judge.
    QVector<QPair<QString, QString>> forms; // article, word
    qsizetype length = 0;
    for (const QString &a : articlesAccepted) {
        for (const QString &word : words) {
            if (forms.size() < maxForms && (forms.isEmpty() || length + a.size() + word.size() < maxFormsLength)) {
                forms.append({a, word});
                length += a.size() + word.size();
            }
        }
    }
    const bool storedToo = words.size() > 1 || words.constFirst() != storedWord || articlesAccepted.size() > 1 ||
                           articlesAccepted.constFirst() != article;
    if (storedToo)
        forms.append({article, storedWord});

    Verdict best;
    int bestRank = severity(Grade::Wrong) + 1;
    int bestDistance = 0;
    for (qsizetype f = 0; f < forms.size(); ++f) {
        const auto &[a, word] = forms.at(f);
        const QString form = articleWordForeign(a, word);
        const bool classic = storedToo ? f == forms.size() - 1 : true;
        // Letter for letter while the answer's budget lasts; past it the
        // form is compared as it stands, or as the classic judge reads it.
        const bool read =
            typedShort && form.size() <= maxNormalisedLength && work.judged + form.size() <= maxJudgedLength;
        if (read)
            work.judged += form.size();
        const bool canonically = read || classic;
        const QString &typedText = canonically ? typedRead : typedAsTyped;
        const QString formRead = canonically ? canonical(form) : foldApostrophes(form);
        Grade g = gradeRead(typedText, formRead, canonically ? canonical(word) : foldApostrophes(word));
        if (side == Side::English && a.isEmpty()) {
            if (g == Grade::WrongArticle)
                g = Grade::Wrong;
            else if (g == Grade::WrongCase && sameButFirstLetterCase(typedText, formRead))
                g = Grade::Correct;
        }
        int edits = INT_MAX;
        if (read) {
            const Letters letters = splitLetters(form.toCaseFolded());
            const qint64 cells = qint64(typed.parts.size() + 1) * (letters.parts.size() + 1);
            if (work.cells + cells <= maxAlignedCells) {
                work.cells += cells;
                edits = distance(typed.parts, letters.parts);
            } else if (typed.text == letters.text) {
                edits = 0;
            }
            if (g == Grade::Wrong && rules.nearMisses) {
                const QString formBare = withoutAccents(form);
                if (edits <= allowedEdits(word) || (!formBare.isEmpty() && typedBare == formBare))
                    g = Grade::Almost;
            }
        }
        ++work.forms;
        work.compared += form.size();
        const int rank = severity(g);
        if (rank < bestRank || (rank == bestRank && edits < bestDistance)) {
            best = {g, form, {}};
            bestRank = rank;
            bestDistance = edits;
        }
    }
    best.work = work;
    return best;
}

namespace {

// Two texts too long to align: what they share at the start and the end,
// and the rest as one difference, without a table of it all.  The shared
// parts are compared in `typedKey` and `expectedKey`, texts of the same
// lengths as the ones shown.
QVector<Piece> byEnds(const QString &typed, const QString &expected, const QString &typedKey,
                      const QString &expectedKey)
{
    const qsizetype shorter = std::min(typed.size(), expected.size());
    qsizetype head = 0;
    while (head < shorter && typedKey.at(head) == expectedKey.at(head))
        ++head;
    while (head > 0 && !(letterStartsAt(typed, head) && letterStartsAt(expected, head)))
        --head;
    qsizetype tail = 0;
    while (tail < shorter - head && typedKey.at(typed.size() - 1 - tail) == expectedKey.at(expected.size() - 1 - tail))
        ++tail;
    // The shared end is the same text in both: where it may start is too.
    while (tail > 0 && !letterStartsAt(typed, typed.size() - tail))
        --tail;
    QVector<Piece> out;
    if (head > 0)
        out.append({Piece::Same, typed.left(head), expected.left(head)});
    const QString typedMiddle = typed.mid(head, typed.size() - head - tail);
    const QString expectedMiddle = expected.mid(head, expected.size() - head - tail);
    if (!typedMiddle.isEmpty() || !expectedMiddle.isEmpty()) {
        const Piece::Kind kind = typedMiddle.isEmpty()      ? Piece::Missing
                                 : expectedMiddle.isEmpty() ? Piece::Added
                                                            : Piece::Changed;
        out.append({kind, typedMiddle, expectedMiddle});
    }
    if (tail > 0)
        out.append({Piece::Same, typed.right(tail), expected.right(tail)});
    return out;
}

} // namespace

QVector<Piece> differences(const QString &typed, const QString &expected)
{
    if (typed.size() > maxNormalisedLength || expected.size() > maxNormalisedLength)
        return byEnds(typed, expected, foldApostrophes(typed), foldApostrophes(expected));
    // The letters shown as typed and stored; compared with the apostrophes
    // folded, which leaves every letter's bounds where they were.
    const Letters shownA = splitLetters(typed, false);
    const Letters shownB = splitLetters(expected, false);
    const QString keyTextA = foldApostrophes(shownA.text);
    const QString keyTextB = foldApostrophes(shownB.text);
    if (qint64(shownA.parts.size() + 1) * (shownB.parts.size() + 1) > maxAlignedCells)
        return byEnds(shownA.text, shownB.text, keyTextA, keyTextB);
    const QVector<QStringView> a = sameCuts(shownA, keyTextA);
    const QVector<QStringView> b = sameCuts(shownB, keyTextB);
    const auto typedLetter = [&shownA](qsizetype i) { return shownA.parts.at(i).toString(); };
    const auto expectedLetter = [&shownB](qsizetype j) { return shownB.parts.at(j).toString(); };
    const QVector<QVector<int>> d = editTable(a, b);
    // Walk back from the end, preferring letters that agree, then a changed
    // letter, a swap, and last a letter missing or added.
    QVector<Piece> reversed;
    const auto add = [&reversed](Piece::Kind kind, const QString &t, const QString &e) {
        if (!reversed.isEmpty() && reversed.back().kind == kind) {
            reversed.back().typed.prepend(t);
            reversed.back().expected.prepend(e);
        } else {
            reversed.append({kind, t, e});
        }
    };
    qsizetype i = a.size();
    qsizetype j = b.size();
    while (i > 0 || j > 0) {
        const bool same = i > 0 && j > 0 && a.at(i - 1) == b.at(j - 1) && d[i][j] == d[i - 1][j - 1];
        const bool added = i > 0 && d[i][j] == d[i - 1][j] + 1;
        const bool missing = j > 0 && d[i][j] == d[i][j - 1] + 1;
        // Of two equally short ways, the one with the letter added or
        // missing later: "Hundd" has an extra d at its end, not before it.
        if (same && !added && !missing) {
            add(Piece::Same, typedLetter(i - 1), expectedLetter(j - 1));
            --i, --j;
        } else if (same && added) {
            add(Piece::Added, typedLetter(i - 1), QString());
            --i;
        } else if (same) {
            add(Piece::Missing, QString(), expectedLetter(j - 1));
            --j;
        } else if (i > 0 && j > 0 && d[i][j] == d[i - 1][j - 1] + 1) {
            add(Piece::Changed, typedLetter(i - 1), expectedLetter(j - 1));
            --i, --j;
        } else if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1)
                   && d[i][j] == d[i - 2][j - 2] + 1) {
            add(Piece::Changed, typedLetter(i - 2) + typedLetter(i - 1), expectedLetter(j - 2) + expectedLetter(j - 1));
            i -= 2, j -= 2;
        } else if (missing) {
            add(Piece::Missing, QString(), expectedLetter(j - 1));
            --j;
        } else {
            add(Piece::Added, typedLetter(i - 1), QString());
            --i;
        }
    }
    // One letter written as several, or several as one, is one difference:
    // "ss" typed for "ß" is a letter added and one changed, and reads as
    // two letters for one.
    const auto oneLetter = [](const QString &text) { return splitLetters(text, false).parts.size() == 1; };
    QVector<Piece> out;
    for (auto piece = reversed.crbegin(); piece != reversed.crend(); ++piece) {
        if (!out.isEmpty() && out.back().kind != Piece::Same && piece->kind != Piece::Same &&
            (oneLetter(out.back().typed + piece->typed) || oneLetter(out.back().expected + piece->expected))) {
            out.back().kind = Piece::Changed;
            out.back().typed += piece->typed;
            out.back().expected += piece->expected;
        } else {
            out.append(*piece);
        }
    }
    return out;
}

namespace {

bool isBlank(const QString &letter)
{
    return letter.trimmed().isEmpty();
}

QString spokenLetter(const QString &letter)
{
    return isBlank(letter) ? QStringLiteral("a space") : letter;
}

QString spokenRange(qsizetype first, qsizetype count)
{
    if (count == 1)
        return QStringLiteral("letter %1").arg(first);
    if (count == 2)
        return QStringLiteral("letters %1 and %2").arg(first).arg(first + 1);
    return QStringLiteral("letters %1 to %2").arg(first).arg(first + count - 1);
}

QString spokenLetters(const QString &text)
{
    const QStringList all = letters(text);
    if (all.size() == 1)
        return spokenLetter(all.constFirst());
    return text;
}

// More differences than this, or more differing letters than the word has
// agreeing ones, are said as the two texts alone.
constexpr int maxSpokenDifferences = 3;

} // namespace

QString spokenDifferences(const QString &typed, const QString &expected)
{
    const bool tooLong = typed.size() > maxNormalisedLength || expected.size() > maxNormalisedLength;
    const QString shown = tooLong ? typed : typed.normalized(QString::NormalizationForm_C);
    const QString right = tooLong ? expected : expected.normalized(QString::NormalizationForm_C);
    if (shown.isEmpty())
        return QStringLiteral("you typed nothing; it is %1").arg(right);
    if (right.isEmpty())
        return QStringLiteral("you typed %1; it is empty").arg(shown);
    if (foldApostrophes(shown) == foldApostrophes(right))
        return QStringLiteral("you typed %1; that is it").arg(shown);
    const QString both = QStringLiteral("you typed %1; it is %2").arg(shown, right);
    // Letter by letter would read a page aloud, and take as long to work out.
    if (tooLong)
        return both;
    const QVector<Piece> pieces = differences(shown, right);
    qsizetype same = 0;
    qsizetype differing = 0;
    int count = 0;
    for (const Piece &piece : pieces) {
        if (piece.kind == Piece::Same) {
            same += letters(piece.expected).size();
        } else {
            ++count;
            differing += std::max(letters(piece.typed).size(), letters(piece.expected).size());
        }
    }
    if (count > maxSpokenDifferences || differing > same)
        return both;

    QStringList said;
    qsizetype position = 1; // the next letter of `expected`
    for (const Piece &piece : pieces) {
        const qsizetype typedCount = letters(piece.typed).size();
        const qsizetype expectedCount = letters(piece.expected).size();
        switch (piece.kind) {
        case Piece::Same:
            break;
        case Piece::Changed: {
            const QStringList t = letters(piece.typed);
            const QStringList e = letters(piece.expected);
            if (t.size() == 2 && e.size() == 2 && t.at(0) == e.at(1) && t.at(1) == e.at(0)) {
                said << QStringLiteral("%1 are swapped").arg(spokenRange(position, 2));
            } else if (expectedCount == 1) {
                said << QStringLiteral("letter %1 is %2, not %3")
                            .arg(position)
                            .arg(spokenLetter(piece.expected), spokenLetters(piece.typed));
            } else {
                said << QStringLiteral("%1 are %2, not %3")
                            .arg(spokenRange(position, expectedCount), piece.expected, piece.typed);
            }
            break;
        }
        case Piece::Missing:
            said << QStringLiteral("%1, %2, %3 missing")
                        .arg(spokenRange(position, expectedCount), spokenLetters(piece.expected),
                             expectedCount == 1 ? QStringLiteral("is") : QStringLiteral("are"));
            break;
        case Piece::Added: {
            const QString what = typedCount != 1        ? QStringLiteral("extra letters %1").arg(piece.typed)
                                 : isBlank(piece.typed) ? QStringLiteral("an extra space")
                                                        : QStringLiteral("an extra %1").arg(piece.typed);
            said << (position == 1 ? QStringLiteral("%1 at the start").arg(what)
                                   : QStringLiteral("%1 after letter %2").arg(what).arg(position - 1));
            break;
        }
        }
        position += expectedCount;
    }
    return QStringLiteral("you typed %1; %2").arg(shown, said.join(QLatin1String("; ")));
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
