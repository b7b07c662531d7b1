#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Takes a leading article off a foreign word ("der Hund" gives "der" and
// "Hund"), for the articles it was given: those the language's words
// already use and those a file declares.  An article ending in an
// apostrophe joins its word without a blank ("l'arbre").  A word that is
// nothing but an article stays whole.  An article is one word: one with a
// blank in it is never split off.  Several articles of one noun, joined by
// "/" ("der/das Teil"), are split off together when each is an article.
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
    // Looks up only the word's own beginnings (up to its first blank, or to
    // an apostrophe): a database with tens of thousands of articles costs
    // no more per word than one with three.
    Split split(const QString &foreign) const;

    // An elided article ("l'") is written against its word, without a blank.
    static bool joinsWithoutBlank(const QString &article);

    // The articles of a pair ("der/das": "der", "das"), or none when the
    // text is not one: no "/", an empty part, or a blank.
    static QStringList pairParts(QStringView text);

private:
    QStringList m_articles;         // in the order given, each once (letter case aside)
    QHash<QString, bool> m_folded;  // case-folded article -> present
};
