// A note's field as Anki stores it (HTML) reduced to the text of a word.
#include "interop/AnkiPackage.h"

#include <QHash>
#include <QStringList>

// Walks the HTML once with i. Each turn drops a sound marker or a tag, decodes one entity or
// copies one character; a second pass then tidies the lines. "Hund", a br tag and "dog  house"
// with two spaces give "Hund; dog house". The two counters are added to, not reset, and either may
// be null.
QString ankiFieldText(const QString &html, int *sounds, int *images)
{
    QString text;
    text.reserve(html.size());
    const qsizetype n = html.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('[') && QStringView(html).mid(i).startsWith(QLatin1String("[sound:"))) {
            // Without a closing bracket the marker is not counted and falls through to the end of
            // the loop, where it is copied as ordinary text.
            const qsizetype end = html.indexOf(QLatin1Char(']'), i);
            if (end > 0) {
                if (sounds)
                    ++*sounds;
                i = end + 1;
                continue;
            }
        }
        // Only a letter, a slash or an exclamation mark after the bracket starts a tag, so "3 < 5"
        // and a bracket at the very end stay as text.
        if (c == QLatin1Char('<') && i + 1 < n
            && (html.at(i + 1).isLetter() || html.at(i + 1) == QLatin1Char('/') || html.at(i + 1) == QLatin1Char('!'))) {
            // If nothing closes the tag, it takes the rest of the field: end becomes n - 1, i
            // becomes n and the loop stops.
            qsizetype end = html.indexOf(QLatin1Char('>'), i);
            if (end < 0)
                end = n - 1;
            QStringView tag = QStringView(html).mid(i + 1, end - i - 1);
            const bool closing = tag.startsWith(QLatin1Char('/'));
            if (closing)
                tag = tag.mid(1);
            // The name stops at the first character that is neither letter nor digit, so
            // attributes and the slash of a self-closing br do not hide it. A comment or doctype
            // has an empty name and is simply dropped.
            qsizetype nameEnd = 0;
            while (nameEnd < tag.size() && tag.at(nameEnd).isLetterOrNumber())
                ++nameEnd;
            const QString name = tag.left(nameEnd).toString().toLower();
            i = end + 1;
            if (name == QLatin1String("img")) {
                if (images)
                    ++*images;
            } else if (!closing && (name == QLatin1String("script") || name == QLatin1String("style"))) {
                // The content of a script or style is no text of the word. i stops at the closing
                // tag, which the next turn drops like any other; without one the rest of the field
                // goes.
                const qsizetype close = html.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
                i = close < 0 ? n : close;
            } else if (name == QLatin1String("br") || name == QLatin1String("div") || name == QLatin1String("p")
                       || name == QLatin1String("li") || name == QLatin1String("tr")) {
                // Opening and closing tags both break the line. Two div blocks in a row therefore
                // leave empty lines, which the last pass removes.
                text += QLatin1Char('\n');
            }
            continue;
        }
        if (c == QLatin1Char('&')) {
            const qsizetype end = html.indexOf(QLatin1Char(';'), i);
            // At least one and at most nine characters may stand between the ampersand and the
            // semicolon, so an ampersand in running text is not paired with a distant semicolon.
            if (end > i + 1 && end - i <= 10) {
                const QString entity = html.mid(i + 1, end - i - 1);
                char32_t code = 0;
                if (entity.startsWith(QLatin1Char('#'))) {
                    bool ok = false;
                    const uint value = entity.startsWith(QLatin1String("#x"), Qt::CaseInsensitive)
                                           ? entity.mid(2).toUInt(&ok, 16)
                                           : entity.mid(1).toUInt(&ok, 10);
                    // Zero, surrogates and values past the end of Unicode leave code at 0, and the
                    // entity then stays in the text as it was typed.
                    if (ok && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF))
                        code = value;
                } else {
                    // HTML's named entities of Latin-1 (from 160 on, in order) and the few others fields use.
                    static const QHash<QString, char32_t> named = [] {
                        static const char *const latin1 =
                            "nbsp iexcl cent pound curren yen brvbar sect uml copy ordf laquo not shy reg macr deg plusmn sup2 sup3 acute micro para middot cedil sup1 ordm raquo frac14 frac12 frac34 iquest Agrave Aacute Acirc Atilde Auml Aring AElig Ccedil Egrave Eacute Ecirc Euml Igrave Iacute Icirc Iuml ETH Ntilde Ograve Oacute Ocirc Otilde Ouml times Oslash Ugrave Uacute Ucirc Uuml Yacute THORN szlig agrave aacute acirc atilde auml aring aelig ccedil egrave eacute ecirc euml igrave iacute icirc iuml eth ntilde ograve oacute ocirc otilde ouml divide oslash ugrave uacute ucirc uuml yacute thorn yuml";
                        QHash<QString, char32_t> table{
                            {QStringLiteral("amp"), U'&'},          {QStringLiteral("lt"), U'<'},
                            {QStringLiteral("gt"), U'>'},           {QStringLiteral("quot"), U'"'},
                            {QStringLiteral("apos"), U'\''},        {QStringLiteral("ndash"), U'\u2013'},
                            {QStringLiteral("mdash"), U'\u2014'},   {QStringLiteral("hellip"), U'\u2026'},
                            {QStringLiteral("lsquo"), U'\u2018'},   {QStringLiteral("rsquo"), U'\u2019'},
                            {QStringLiteral("ldquo"), U'\u201C'},   {QStringLiteral("rdquo"), U'\u201D'},
                            {QStringLiteral("bdquo"), U'\u201E'},   {QStringLiteral("euro"), U'\u20AC'},
                            {QStringLiteral("OElig"), U'\u0152'},   {QStringLiteral("oelig"), U'\u0153'},
                            {QStringLiteral("Scaron"), U'\u0160'},  {QStringLiteral("scaron"), U'\u0161'},
                            {QStringLiteral("zwnj"), U'\u200C'},    {QStringLiteral("zwj"), U'\u200D'},
                        };
                        // The code comes from the position in the list: iexcl is 161 and yuml, the
                        // last, 255. A name added or removed in the middle would shift all those
                        // after it.
                        char32_t code = 160;
                        for (const QString &name : QString::fromLatin1(latin1).split(QLatin1Char(' ')))
                            table.insert(name, code++);
                        // Has to follow the loop, which has just stored 160 under this name; a
                        // plain space replaces it.
                        table.insert(QStringLiteral("nbsp"), U' ');
                        return table;
                    }();
                    code = named.value(entity, 0);
                }
                if (code != 0) {
                    // A soft hyphen written as an entity is consumed without output, so a word
                    // split by it comes out whole.
                    if (code != U'\u00AD')
                        text += QString::fromUcs4(&code, 1);
                    i = end + 1;
                    continue;
                }
            }
        }
        text += c;
        ++i;
    }
    QStringList lines;
    // Raw line breaks of the field count here as well as those made from tags. Each line has its
    // white space trimmed and collapsed, and lines left empty add no separator.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            lines << simple;
    }
    return lines.join(QLatin1String("; "));
}
