#include "interop/KvtmlReader.h"

#include "app/Failure.h"

#include <QVarLengthArray>
#include <QXmlStreamReader>

namespace {

class Reader
{
public:
    explicit Reader(const QByteArray &data)
        : xml(data), fileSize(data.size()), cellBudget(fileSize + CellAllowance)
    {
    }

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
                readContainers(true);
            else if (name == QLatin1String("wordtypes"))
                readContainers(false);
            else
                skip();
        }
        // Whatever follows the root must still be well-formed.
        while (!xml.atEnd())
            next();
        checkCells();
        for (KvtmlEntry &entry : doc.entries) {
            entry.lesson = pathOf(lessonOf.value(entry.id, -1));
            const auto genders = genderOf.value(entry.id);
            for (auto it = genders.cbegin(); it != genders.cend(); ++it)
                entry.genders.insert(it.key(), it.value());
        }
        return doc;
    }

private:
    // Cells beyond one a byte of the file, for small files of many languages.
    static constexpr qint64 CellAllowance = 100000;
    static constexpr int MaxElementDepth = 256;

    [[noreturn]] void fail(const QString &message)
    {
        throw Failure(QStringLiteral("Line %1, column %2: %3").arg(xml.lineNumber()).arg(xml.columnNumber()).arg(message));
    }

    QXmlStreamReader::TokenType next()
    {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::Invalid)
            fail(xml.errorString());
        // The XML reader keeps a few hundred bytes for every open element:
        // a file of nothing but opening tags would take a hundred times its
        // size.  A KVTML file's deepest elements are a few below its
        // deepest lesson.
        if (token == QXmlStreamReader::StartElement && ++elementDepth > MaxElementDepth)
            fail(QStringLiteral("Elements are nested more than %1 levels deep.").arg(MaxElementDepth));
        if (token == QXmlStreamReader::EndElement)
            --elementDepth;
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
    // <specialwordtype>.  Real files nest a few levels; the bound keeps a
    // made-up nesting from running the stack out.
    static constexpr int MaxContainerDepth = 100;

    void readContainers(bool lessons)
    {
        while (nextChild()) {
            if (xml.name() == QLatin1String("container"))
                readContainer(-1, 1, lessons);
            else
                skip();
        }
    }

    void readContainer(qsizetype parent, int depth, bool lessons)
    {
        if (depth > MaxContainerDepth) {
            fail(QStringLiteral("The %1 are nested more than %2 levels deep.")
                     .arg(lessons ? QStringLiteral("lessons") : QStringLiteral("word types"))
                     .arg(MaxContainerDepth));
        }
        // A lesson keeps its own name and its parent's place only: its path
        // is made once, at the end, and only for a lesson that holds an entry.
        const qsizetype lesson = lessons ? lessonTree.size() : -1;
        if (lessons)
            lessonTree.append({parent, QString()});
        QString special;
        QVector<QPair<QString, QString>> translations; // entry id, translation id
        while (nextChild()) {
            const auto element = xml.name();
            if (element == QLatin1String("name")) {
                const QString name = text();
                if (lessons)
                    lessonTree[lesson].name = name;
            } else if (element == QLatin1String("specialwordtype")) {
                special = text();
            } else if (element == QLatin1String("entry")) {
                const QString entry = id();
                // An entry listed in several lessons goes to the first that lists it.
                if (lessons && !lessonOf.contains(entry))
                    lessonOf.insert(entry, lesson);
                while (nextChild()) {
                    if (!lessons && xml.name() == QLatin1String("translation"))
                        translations << qMakePair(entry, id());
                    skip();
                }
            } else if (element == QLatin1String("container")) {
                readContainer(lesson, depth + 1, lessons);
            } else {
                skip();
            }
        }
        if (lessons)
            return;
        const int gender = special == QLatin1String("noun/male")     ? 0
                           : special == QLatin1String("noun/female") ? 1
                           : special == QLatin1String("noun/neutral") ? 2
                                                                      : -1;
        if (gender < 0)
            return;
        for (const auto &[entry, translation] : std::as_const(translations))
            genderOf[entry].insert(translation, gender);
    }

    // "Unit / Lesson", made once a lesson and shared by its entries.
    QString pathOf(qsizetype lesson)
    {
        if (lesson < 0)
            return QString();
        if (const auto known = lessonPaths.constFind(lesson); known != lessonPaths.cend())
            return *known;
        QVarLengthArray<qsizetype, 16> chain;
        for (qsizetype at = lesson; at >= 0; at = lessonTree.at(at).parent)
            chain.append(at);
        QString path;
        for (qsizetype i = chain.size() - 1; i >= 0; --i) {
            const QString &name = lessonTree.at(chain.at(i)).name;
            if (path.isEmpty()) {
                path = name;
            } else {
                path += QLatin1String(" / ");
                path += name;
            }
        }
        lessonPaths.insert(lesson, path);
        return path;
    }

    // The table the import works on has a place for a word of every
    // identifier in every entry: a file may not declare more of the two
    // together than its own size could fill, or a few hundred kilobytes of
    // empty entries and identifiers would take gigabytes.
    void checkCells()
    {
        const qint64 cells = qint64(doc.identifiers.size()) * qint64(doc.entries.size());
        if (cells > cellBudget) {
            fail(QStringLiteral("%1 languages by %2 entries make %3 places for words, more than a file of %4 bytes "
                                "can fill.")
                     .arg(doc.identifiers.size())
                     .arg(doc.entries.size())
                     .arg(cells)
                     .arg(fileSize));
        }
    }

    QXmlStreamReader xml;
    int elementDepth = 0;
    qint64 fileSize = 0;
    qint64 cellBudget = 0;
    KvtmlDocument doc;
    struct Lesson
    {
        qsizetype parent = -1;
        QString name;
    };
    QVector<Lesson> lessonTree;
    QHash<QString, qsizetype> lessonOf;
    QHash<qsizetype, QString> lessonPaths;
    QHash<QString, QHash<QString, int>> genderOf;
};

} // namespace

KvtmlDocument readKvtml(const QByteArray &data)
{
    return Reader(data).read();
}
