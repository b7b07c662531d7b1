#include "interop/ArticleSplitter.h"

#include <algorithm>

bool ArticleSplitter::joinsWithoutBlank(const QString &article)
{
    return article.endsWith(QLatin1Char('\'')) || article.endsWith(QChar(0x2019));
}

void ArticleSplitter::addArticles(const QStringList &articles)
{
    for (const QString &raw : articles) {
        const QString article = raw.trimmed();
        if (article.isEmpty() || article.contains(QLatin1Char(' ')))
            continue;
        if (!m_articles.contains(article, Qt::CaseInsensitive))
            m_articles << article;
    }
    std::stable_sort(m_articles.begin(), m_articles.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
}

ArticleSplitter::Split ArticleSplitter::split(const QString &foreign) const
{
    for (const QString &article : m_articles) {
        if (!foreign.startsWith(article, Qt::CaseInsensitive))
            continue;
        const qsizetype length = article.size();
        if (joinsWithoutBlank(article)) {
            const QString word = foreign.mid(length).trimmed();
            if (!word.isEmpty())
                return {foreign.left(length), word};
            continue;
        }
        if (foreign.size() > length && foreign.at(length).isSpace()) {
            const QString word = foreign.mid(length).trimmed();
            if (!word.isEmpty())
                return {foreign.left(length), word};
        }
    }
    return {QString(), foreign};
}
