#include "interop/KvtmlReader.h"

#include "app/Failure.h"

#include <QXmlStreamReader>

namespace {

class Reader
{
public:
    explicit Reader(const QByteArray &data) : xml(data) {}

    KvtmlDocument read()
    {
        if (!nextStart())
            fail(QStringLiteral("The file holds no XML element."));
        if (xml.name() != QLatin1String("kvtml"))
            fail(QStringLiteral("This is not a KVTML file: its first element is <%1>.").arg(xml.name()));
        const QString version = xml.attributes().value(QLatin1String("version")).toString();
        if (version != QLatin1String("2.0"))
            fail(QStringLiteral("Only KVTML 2.0 can be read; this file says version \"%1\".").arg(version));
        while (nextChild()) {
            const auto name = xml.name();
            if (name == QLatin1String("information"))
                readInformation();
            else if (name == QLatin1String("identifiers"))
                readIdentifiers();
            else if (name == QLatin1String("entries"))
                readEntries();
            else if (name == QLatin1String("lessons"))
                readContainers(QString(), true);
            else if (name == QLatin1String("wordtypes"))
                readContainers(QString(), false);
            else
                skip();
        }
        // Whatever follows the root must still be well-formed.
        while (!xml.atEnd())
            next();
        for (KvtmlEntry &entry : doc.entries) {
            entry.lesson = lessonOf.value(entry.id);
            const auto genders = genderOf.value(entry.id);
            for (auto it = genders.cbegin(); it != genders.cend(); ++it)
                entry.genders.insert(it.key(), it.value());
        }
        return doc;
    }

private:
    [[noreturn]] void fail(const QString &message)
    {
        throw Failure(QStringLiteral("Line %1, column %2: %3").arg(xml.lineNumber()).arg(xml.columnNumber()).arg(message));
    }

    QXmlStreamReader::TokenType next()
    {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::Invalid)
            fail(xml.errorString());
        if (token == QXmlStreamReader::DTD && !xml.entityDeclarations().isEmpty())
            fail(QStringLiteral("Entity declarations are not accepted."));
        if (token == QXmlStreamReader::EntityReference)
            fail(QStringLiteral("The entity \"%1\" is not defined in the file.").arg(xml.name()));
        return token;
    }

    bool nextStart()
    {
        while (!xml.atEnd()) {
            if (next() == QXmlStreamReader::StartElement)
                return true;
        }
        return false;
    }

    // The next child element of the current one; false at its end.
    bool nextChild()
    {
        while (true) {
            const auto token = next();
            if (token == QXmlStreamReader::StartElement)
                return true;
            if (token == QXmlStreamReader::EndElement || token == QXmlStreamReader::EndDocument)
                return false;
        }
    }

    // The next child element called `name`, skipping any other.
    bool nextChild(QLatin1String name)
    {
        while (nextChild()) {
            if (xml.name() == name)
                return true;
            skip();
        }
        return false;
    }

    void skip()
    {
        int depth = 1;
        while (depth > 0) {
            const auto token = next();
            if (token == QXmlStreamReader::StartElement)
                ++depth;
            else if (token == QXmlStreamReader::EndElement)
                --depth;
            else if (token == QXmlStreamReader::EndDocument)
                return;
        }
    }

    // The text of the current element, child elements skipped.
    QString text()
    {
        QString out;
        int depth = 1;
        while (depth > 0) {
            const auto token = next();
            if (token == QXmlStreamReader::StartElement)
                ++depth;
            else if (token == QXmlStreamReader::EndElement)
                --depth;
            else if (token == QXmlStreamReader::Characters && depth == 1)
                out += xml.text();
            else if (token == QXmlStreamReader::EndDocument)
                break;
        }
        return out.trimmed();
    }

    QString id() const { return xml.attributes().value(QLatin1String("id")).toString(); }

    void readInformation()
    {
        while (nextChild()) {
            if (xml.name() == QLatin1String("title"))
                doc.title = text();
            else
                skip();
        }
    }

    void readIdentifiers()
    {
        while (nextChild(QLatin1String("identifier"))) {
            KvtmlIdentifier identifier;
            identifier.id = id();
            while (nextChild()) {
                const auto name = xml.name();
                if (name == QLatin1String("name"))
                    identifier.name = text();
                else if (name == QLatin1String("locale"))
                    identifier.locale = text();
                else if (name == QLatin1String("article"))
                    readArticles(identifier);
                else
                    skip();
            }
            doc.identifiers << identifier;
        }
    }

    // <article><singular|plural|dual><definite|indefinite><male|female|neutral>
    void readArticles(KvtmlIdentifier &identifier)
    {
        QStringList others;
        while (nextChild()) {
            const bool singular = xml.name() == QLatin1String("singular");
            while (nextChild()) {
                const bool definite = xml.name() == QLatin1String("definite");
                while (nextChild()) {
                    const auto name = xml.name();
                    const int gender = name == QLatin1String("male")     ? 0
                                       : name == QLatin1String("female") ? 1
                                       : name == QLatin1String("neutral") ? 2
                                                                          : -1;
                    const QString article = text();
                    if (article.isEmpty() || gender < 0)
                        continue;
                    if (singular && definite)
                        identifier.definite[gender] = article;
                    else
                        others << article;
                }
            }
        }
        for (const QString &article : identifier.definite) {
            if (!article.isEmpty())
                identifier.articles << article;
        }
        identifier.articles << others;
    }

    void readEntries()
    {
        while (nextChild(QLatin1String("entry"))) {
            KvtmlEntry entry;
            entry.id = id();
            entry.line = int(xml.lineNumber());
            while (nextChild(QLatin1String("translation"))) {
                const QString translation = id();
                while (nextChild()) {
                    if (xml.name() == QLatin1String("text"))
                        entry.texts.insert(translation, text());
                    else
                        skip();
                }
            }
            doc.entries << entry;
        }
    }

    // Lessons and word types are both trees of <container>s holding
    // <entry id>s; a lesson's name is its path, a word type's meaning its
    // <specialwordtype>.
    void readContainers(const QString &path, bool lessons)
    {
        while (nextChild()) {
            if (xml.name() == QLatin1String("container"))
                readContainer(path, lessons);
            else
                skip();
        }
    }

    void readContainer(const QString &parentPath, bool lessons)
    {
        QString name;
        QString special;
        QStringList entries;
        QVector<QPair<QString, QString>> translations; // entry id, translation id
        const auto pathOf = [&] {
            return parentPath.isEmpty() ? name : parentPath + QStringLiteral(" / ") + name;
        };
        while (nextChild()) {
            const auto element = xml.name();
            if (element == QLatin1String("name")) {
                name = text();
            } else if (element == QLatin1String("specialwordtype")) {
                special = text();
            } else if (element == QLatin1String("entry")) {
                const QString entry = id();
                entries << entry;
                while (nextChild()) {
                    if (xml.name() == QLatin1String("translation"))
                        translations << qMakePair(entry, id());
                    skip();
                }
            } else if (element == QLatin1String("container")) {
                readContainer(lessons ? pathOf() : QString(), lessons);
            } else {
                skip();
            }
        }
        if (lessons) {
            const QString path = pathOf();
            for (const QString &entry : std::as_const(entries)) {
                if (!lessonOf.contains(entry))
                    lessonOf.insert(entry, path);
            }
            return;
        }
        const int gender = special == QLatin1String("noun/male")     ? 0
                           : special == QLatin1String("noun/female") ? 1
                           : special == QLatin1String("noun/neutral") ? 2
                                                                      : -1;
        if (gender < 0)
            return;
        for (const auto &[entry, translation] : std::as_const(translations))
            genderOf[entry].insert(translation, gender);
    }

    QXmlStreamReader xml;
    KvtmlDocument doc;
    QHash<QString, QString> lessonOf;
    QHash<QString, QHash<QString, int>> genderOf;
};

} // namespace

KvtmlDocument readKvtml(const QByteArray &data)
{
    return Reader(data).read();
}
