#include "quiz/AnswerCheck.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>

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

void addForms(const QString &alternative, QStringList *forms)
{
    QVector<Optional> parts;
    if (!alternative.contains(QLatin1Char('(')) && !alternative.contains(QLatin1Char(')'))) {
        forms->append(alternative);
        return;
    }
    if (!findOptionals(alternative, &parts) || parts.isEmpty() || parts.size() > maxOptionals) {
        forms->append(alternative);
        return;
    }
    const qsizetype before = forms->size();
    // Mask bit set: the part is left out.  Mask 0 keeps them all.
    for (unsigned mask = 0; mask < (1u << parts.size()); ++mask) {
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

// A text's letters as views into its NFC form, which they keep alive: what
// judging compares, without a string per letter.
struct Letters
{
    QString text;
    QVector<QStringView> parts;
};

Letters splitLetters(const QString &text)
{
    Letters out{text.normalized(QString::NormalizationForm_C), {}};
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

constexpr int rankOf[gradeCount] = {0, 1, 2, 4, 3}; // by the enum's value

int allowedEdits(const QString &word)
{
    const qsizetype length = splitLetters(word).parts.size();
    return length >= 10 ? 2 : length >= 5 ? 1 : 0;
}

// The text with its accents taken off and its letter case folded.
QString withoutAccents(const QString &text)
{
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toCaseFolded();
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    }
    return out.toCaseFolded().normalized(QString::NormalizationForm_C);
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

// The distance alone, in three rows.
template<typename List>
int distance(const List &a, const List &b)
{
    const qsizetype m = b.size();
    QVector<int> previous2(m + 1), previous(m + 1), current(m + 1);
    for (qsizetype j = 0; j <= m; ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            int best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                best = std::min(best, previous2[j - 2] + 1);
            current[j] = best;
        }
        std::swap(previous2, previous);
        std::swap(previous, current);
    }
    return previous[m];
}

// Aligning letter by letter takes time (and for the differences a table) of
// both texts' lengths multiplied: beyond this many cells the texts are not
// aligned.
constexpr qint64 maxAlignedCells = 1 << 20;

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
    for (const QString &part : storedWord.split(alternativeSeparator)) {
        const QString alternative = part.trimmed();
        if (!alternative.isEmpty())
            addForms(alternative, &forms);
    }
    if (forms.isEmpty())
        forms << storedWord; // nothing but separators: letters, as ever
    forms.removeDuplicates();
    return forms;
}

QString firstAlternative(const QString &storedWord)
{
    return alternatives(storedWord).constFirst();
}

QStringList articles(const QString &storedArticle)
{
    if (!storedArticle.contains(QLatin1Char('/')))
        return {storedArticle};
    QStringList out;
    for (const QString &part : storedArticle.split(QLatin1Char('/'))) {
        const QString article = part.trimmed();
        if (article.isEmpty())
            return {storedArticle};
        if (!out.contains(article))
            out << article;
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
    // Near misses and the closest form are measured letter case aside.
    const Letters typed = splitLetters(answer.toCaseFolded());
    const QString typedBare = rules.nearMisses ? withoutAccents(answer) : QString();

    // Every accepted form, and last the stored text as it stands ("der/das
    // Teil", "Bank; Sitzbank"): graded the classic way it can never fare
    // worse than under the classic judge.
    QVector<QPair<QString, QString>> forms; // article, word
    for (const QString &a : articlesAccepted) {
        for (const QString &word : words)
            forms.append({a, word});
    }
    if (words.size() > 1 || words.constFirst() != storedWord || articlesAccepted.size() > 1
        || articlesAccepted.constFirst() != article)
        forms.append({article, storedWord});

    Verdict best;
    int bestRank = severity(Grade::Wrong) + 1;
    int bestDistance = 0;
    for (const auto &[a, word] : forms) {
        const QString form = articleWordForeign(a, word);
        Grade g = grade(answer, form, word);
        if (g == Grade::WrongArticle && a.isEmpty() && side == Side::English)
            g = Grade::Wrong;
        const int edits = boundedDistance(typed, splitLetters(form.toCaseFolded()));
        if (g == Grade::Wrong && rules.nearMisses) {
            const QString formBare = withoutAccents(form);
            if (edits <= allowedEdits(word) || (!formBare.isEmpty() && typedBare == formBare))
                g = Grade::Almost;
        }
        const int rank = severity(g);
        if (rank < bestRank || (rank == bestRank && edits < bestDistance)) {
            best = {g, form};
            bestRank = rank;
            bestDistance = edits;
        }
    }
    return best;
}

QVector<Piece> differences(const QString &typed, const QString &expected)
{
    const QStringList a = letters(typed);
    const QStringList b = letters(expected);
    if (qint64(a.size() + 1) * (b.size() + 1) > maxAlignedCells) {
        // Too long to align: what the two share at the start and
        // the end, and the rest as one difference, without a table of it all.
        qsizetype head = 0;
        while (head < a.size() && head < b.size() && a.at(head) == b.at(head))
            ++head;
        qsizetype tail = 0;
        while (tail < a.size() - head && tail < b.size() - head
               && a.at(a.size() - 1 - tail) == b.at(b.size() - 1 - tail))
            ++tail;
        const auto join = [](const QStringList &list, qsizetype from, qsizetype count) {
            return list.mid(from, count).join(QString());
        };
        QVector<Piece> out;
        if (head > 0)
            out.append({Piece::Same, join(a, 0, head), join(b, 0, head)});
        const QString typedMiddle = join(a, head, a.size() - head - tail);
        const QString expectedMiddle = join(b, head, b.size() - head - tail);
        if (!typedMiddle.isEmpty() || !expectedMiddle.isEmpty()) {
            const Piece::Kind kind = typedMiddle.isEmpty()      ? Piece::Missing
                                     : expectedMiddle.isEmpty() ? Piece::Added
                                                                : Piece::Changed;
            out.append({kind, typedMiddle, expectedMiddle});
        }
        if (tail > 0)
            out.append({Piece::Same, join(a, a.size() - tail, tail), join(b, b.size() - tail, tail)});
        return out;
    }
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
            add(Piece::Same, a.at(i - 1), b.at(j - 1));
            --i, --j;
        } else if (same && added) {
            add(Piece::Added, a.at(i - 1), QString());
            --i;
        } else if (same) {
            add(Piece::Missing, QString(), b.at(j - 1));
            --j;
        } else if (i > 0 && j > 0 && d[i][j] == d[i - 1][j - 1] + 1) {
            add(Piece::Changed, a.at(i - 1), b.at(j - 1));
            --i, --j;
        } else if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1)
                   && d[i][j] == d[i - 2][j - 2] + 1) {
            add(Piece::Changed, a.at(i - 2) + a.at(i - 1), b.at(j - 2) + b.at(j - 1));
            i -= 2, j -= 2;
        } else if (missing) {
            add(Piece::Missing, QString(), b.at(j - 1));
            --j;
        } else {
            add(Piece::Added, a.at(i - 1), QString());
            --i;
        }
    }
    return QVector<Piece>(reversed.crbegin(), reversed.crend());
}

namespace {

QString spokenLetter(const QString &letter)
{
    return letter.trimmed().isEmpty() ? QStringLiteral("a blank") : letter;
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
    const QString shown = typed.normalized(QString::NormalizationForm_C);
    const QString right = expected.normalized(QString::NormalizationForm_C);
    if (shown.isEmpty())
        return QStringLiteral("you typed nothing; it is %1").arg(right);
    if (right.isEmpty())
        return QStringLiteral("you typed %1; it is empty").arg(shown);
    if (shown == right)
        return QStringLiteral("you typed %1; that is it").arg(shown);
    const QString both = QStringLiteral("you typed %1; it is %2").arg(shown, right);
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
            const QString what = typedCount == 1 ? QStringLiteral("an extra %1").arg(spokenLetter(piece.typed))
                                                 : QStringLiteral("extra letters %1").arg(piece.typed);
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
