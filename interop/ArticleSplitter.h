#pragma once

#include <QString>
#include <QStringList>

// Takes a leading article off a foreign word ("der Hund" gives "der" and
// "Hund"), for the articles it was given: those the language's words
// already use and those a file declares.  An article ending in an
// apostrophe joins its word without a blank ("l'arbre").  A word that is
// nothing but an article stays whole.
class ArticleSplitter
{
public:
    void addArticles(const QStringList &articles);
    bool isEmpty() const { return m_articles.isEmpty(); }
    QStringList articles() const { return m_articles; }

    struct Split
    {
        QString article; // empty: none found
        QString word;
    };
    Split split(const QString &foreign) const;

    // An elided article ("l'") is written against its word, without a blank.
    static bool joinsWithoutBlank(const QString &article);

private:
    QStringList m_articles; // longest first, so "die" is tried before "di"
};
