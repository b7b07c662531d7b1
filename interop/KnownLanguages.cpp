/*
 * Keeps one fixed table of languages and looks entries up by language name or by locale code. Both
 * lookups walk the table in order, take the first entry that matches and hand out a pointer into
 * the table, or null when none does. The English test is the locale lookup followed by a look at
 * the code of the entry found.
 */
#include "interop/KnownLanguages.h"

#include <QVector>

namespace {

const QVector<KnownLanguage> &languages()
{
    // Built on the first call and kept until the program ends, which is what lets the lookups
    // return plain pointers that callers must not delete. The values follow the field order of
    // KnownLanguage. Codes must be lower case, since they are compared exactly, and a name listed
    // under two languages would find the earlier one.
    static const QVector<KnownLanguage> list{
        {QStringLiteral("en"), {QStringLiteral("English"), QStringLiteral("Englisch"), QStringLiteral("Anglais")},
         {QStringLiteral("the"), QStringLiteral("the"), QStringLiteral("the")},
         {QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("a")},
         {}},
        {QStringLiteral("de"), {QStringLiteral("German"), QStringLiteral("Deutsch"), QStringLiteral("Allemand")},
         {QStringLiteral("der"), QStringLiteral("die"), QStringLiteral("das")},
         {QStringLiteral("ein"), QStringLiteral("eine"), QStringLiteral("ein")},
         {}},
        {QStringLiteral("fr"),
         {QStringLiteral("French"), QStringLiteral("Français"), QStringLiteral("Französisch")},
         {QStringLiteral("le"), QStringLiteral("la"), QString()},
         {QStringLiteral("un"), QStringLiteral("une"), QString()},
         {QStringLiteral("l'"), QStringLiteral("l’"), QStringLiteral("les")}},
        {QStringLiteral("es"),
         {QStringLiteral("Spanish"), QStringLiteral("Español"), QStringLiteral("Spanisch")},
         {QStringLiteral("el"), QStringLiteral("la"), QString()},
         {QStringLiteral("un"), QStringLiteral("una"), QString()},
         {QStringLiteral("los"), QStringLiteral("las")}},
        {QStringLiteral("it"),
         {QStringLiteral("Italian"), QStringLiteral("Italiano"), QStringLiteral("Italienisch")},
         {QStringLiteral("il"), QStringLiteral("la"), QString()},
         {QStringLiteral("un"), QStringLiteral("una"), QString()},
         {QStringLiteral("lo"), QStringLiteral("l'"), QStringLiteral("l’"), QStringLiteral("i"), QStringLiteral("gli"),
          QStringLiteral("le"), QStringLiteral("uno"), QStringLiteral("un'")}},
        {QStringLiteral("pt"),
         {QStringLiteral("Portuguese"), QStringLiteral("Português"), QStringLiteral("Portugiesisch")},
         {QStringLiteral("o"), QStringLiteral("a"), QString()},
         {QStringLiteral("um"), QStringLiteral("uma"), QString()},
         {QStringLiteral("os"), QStringLiteral("as")}},
        {QStringLiteral("nl"),
         {QStringLiteral("Dutch"), QStringLiteral("Nederlands"), QStringLiteral("Niederländisch")},
         {QStringLiteral("de"), QStringLiteral("de"), QStringLiteral("het")},
         {QStringLiteral("een"), QStringLiteral("een"), QStringLiteral("een")},
         {}},
        {QStringLiteral("sv"), {QStringLiteral("Swedish"), QStringLiteral("Svenska"), QStringLiteral("Schwedisch")},
         {}, {QStringLiteral("en"), QStringLiteral("en"), QStringLiteral("ett")}, {}},
        {QStringLiteral("ru"), {QStringLiteral("Russian"), QStringLiteral("Русский"), QStringLiteral("Russisch")}, {}, {}, {}},
        {QStringLiteral("pl"), {QStringLiteral("Polish"), QStringLiteral("Polski"), QStringLiteral("Polnisch")}, {}, {}, {}},
        {QStringLiteral("la"), {QStringLiteral("Latin"), QStringLiteral("Latina"), QStringLiteral("Latein")}, {}, {}, {}},
    };
    return list;
}

} // namespace

const KnownLanguage *knownLanguageByName(const QString &name)
{
    // Surrounding blanks are dropped and letter case is ignored, but accents count: " deutsch "
    // finds the "de" entry, while "Francais" does not match "Français". An empty name finds
    // nothing, as no listed name is empty.
    const QString wanted = name.trimmed();
    for (const KnownLanguage &language : languages()) {
        for (const QString &known : language.names) {
            if (known.compare(wanted, Qt::CaseInsensitive) == 0)
                return &language;
        }
    }
    return nullptr;
}

const KnownLanguage *knownLanguageByLocale(const QString &locale)
{
    // Cuts at the first underscore, then at the first hyphen: "de_AT" and "de-CH" both become
    // "de". A three-letter code such as "deu" stays whole and finds nothing.
    const QString code = locale.trimmed().section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0).toLower();
    for (const KnownLanguage &language : languages()) {
        if (language.locale == code)
            return &language;
    }
    return nullptr;
}

bool isEnglishLocale(const QString &locale)
{
    // An unknown or empty locale gives null and so counts as not English; "en_GB" is cut to "en"
    // and does count.
    const KnownLanguage *language = knownLanguageByLocale(locale);
    return language && language->locale == QLatin1String("en");
}
