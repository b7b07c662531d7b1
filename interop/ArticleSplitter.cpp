/*
 * Takes a known leading article off a foreign word. addArticles fills a list in the order given
 * and a hash of the same articles, case-folded; split tests prefixes of the word against that
 * hash, so it takes nothing off until addArticles has stored an article. A prefix counts when it
 * is known itself, or when pairParts cuts it at its slashes into parts that are each known.
 */
#include "interop/ArticleSplitter.h"

#include <algorithm>

namespace {

bool apostrophe(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

} // namespace

bool ArticleSplitter::joinsWithoutBlank(const QString &article)
{
    return !article.isEmpty() && apostrophe(article.back());
}

QStringList ArticleSplitter::pairParts(QStringView text)
{
    if (!text.contains(QLatin1Char('/')))
        return {};
    QStringList parts;
    for (const QStringView part : text.split(QLatin1Char('/'))) {
        // One bad part spoils the whole text: "der/" has an empty second part and gives no list at
        // all, not "der" alone.
        if (part.isEmpty() || std::any_of(part.cbegin(), part.cend(), [](QChar c) { return c.isSpace(); }))
            return {};
        parts << part.toString();
    }
    return parts;
}

void ArticleSplitter::addArticles(const QStringList &articles)
{
    for (const QString &raw : articles) {
        const QString article = raw.trimmed();
        if (article.isEmpty() || std::any_of(article.cbegin(), article.cend(), [](QChar c) { return c.isSpace(); }))
            continue;
        // "Der" and "der" share one key, so the list keeps the spelling that came first.
        const QString key = article.toCaseFolded();
        if (m_folded.contains(key))
            continue;
        m_folded.insert(key, true);
        m_articles << article;
    }
}

ArticleSplitter::Split ArticleSplitter::split(const QString &foreign) const
{
    if (m_folded.isEmpty())
        return {QString(), foreign};
    // An article has no blank, so it is the word's text up to its first
    // blank, or up to an apostrophe before that blank; the longest wins.
    qsizetype blank = 0;
    while (blank < foreign.size() && !foreign.at(blank).isSpace())
        ++blank;
    const auto known = [&](const QString &article) { return m_folded.contains(article.toCaseFolded()); };
    const auto found = [&](qsizetype length) {
        if (length <= 0)
            return false;
        const QStringView leading = QStringView(foreign).left(length);
        if (known(leading.toString()))
            return true;
        // Several articles of one noun ("der/das"), each one known.
        const QStringList pair = pairParts(leading);
        return !pair.isEmpty() && std::all_of(pair.cbegin(), pair.cend(), known);
    };
    // A word must follow the blank: "der" and "der " both fall through and stay whole.
    if (blank < foreign.size() && found(blank)) {
        const QString word = foreign.mid(blank).trimmed();
        if (!word.isEmpty())
            return {foreign.left(blank), word};
    }
    // Going down from the blank tries the longest prefix first. In "l'arbre" blank is 7, and at
    // end = 2 the prefix "l'" is found, which leaves "arbre".
    for (qsizetype end = blank; end > 0; --end) {
        if (!apostrophe(foreign.at(end - 1)) || !found(end))
            continue;
        const QString word = foreign.mid(end).trimmed();
        if (!word.isEmpty())
            return {foreign.left(end), word};
    }
    return {QString(), foreign};
}
