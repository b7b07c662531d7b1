#include "interop/ImportTable.h"

#include "app/Failure.h"
#include "interop/DelimitedText.h"
#include "interop/KnownLanguages.h"
#include "interop/KvtmlReader.h"
#include "interop/TextDecoding.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

ColumnRole roleOfName(const QString &raw)
{
    const QString name = raw.trimmed();
    const auto is = [&name](const char *word) { return name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; };
    if (is("English"))
        return ColumnRole::English;
    if (is("Foreign"))
        return ColumnRole::Foreign;
    if (is("Article"))
        return ColumnRole::Article;
    if (is("Language"))
        return ColumnRole::Language;
    if (is("Category") || is("Lesson") || is("Deck"))
        return ColumnRole::Category;
    if (is("Tags") || is("GUID") || is("Notetype"))
        return ColumnRole::Ignored;
    if (const KnownLanguage *language = knownLanguageByName(name); language && language->locale == QLatin1String("en"))
        return ColumnRole::English;
    return ColumnRole::Text;
}

// Names that say where a word sits on a card, not which language it is.
bool genericName(const QString &name)
{
    static const char *const words[] = {"foreign", "front", "back", "text", "word", "translation",
                                        "question", "answer", "term", "definition"};
    const QString lower = name.trimmed().toLower();
    if (lower.isEmpty() || lower.startsWith(QLatin1String("column")))
        return true;
    for (const char *word : words) {
        if (lower == QLatin1String(word))
            return true;
    }
    return roleOfName(name) != ColumnRole::Text;
}

QString cell(const ImportRecord &record, int column)
{
    return column >= 0 && column < record.cells.size() ? record.cells.at(column) : QString();
}

bool startsWithArticle(const QString &text, const QString &article, QString *rest)
{
    if (article.isEmpty() || !text.startsWith(article, Qt::CaseInsensitive))
        return false;
    const QString after = text.mid(article.size());
    const bool joined = article.endsWith(QLatin1Char('\'')) || article.endsWith(QChar(0x2019));
    if (!joined && (after.isEmpty() || !after.at(0).isSpace()))
        return false;
    *rest = after.trimmed();
    return !rest->isEmpty();
}

} // namespace

bool looksLikeHeader(const QStringList &cells)
{
    bool named = false;
    for (const QString &cell : cells) {
        if (cell.trimmed().isEmpty())
            continue;
        const ColumnRole role = roleOfName(cell);
        if (role == ColumnRole::Text && !knownLanguageByName(cell))
            return false;
        named = true;
    }
    return named;
}

ImportTable tableFromDelimited(const DelimitedDocument &doc, const QString &fileName, HeaderRow header)
{
    ImportTable table;
    table.format = ImportFormat::Delimited;
    table.fileName = fileName;
    table.title = QFileInfo(fileName).completeBaseName();
    table.separator = doc.separator;
    table.records.reserve(doc.records.size());

    QStringList names = doc.columnNames;
    qsizetype first = 0;
    if (names.isEmpty() && !doc.records.isEmpty() &&
        (header == HeaderRow::Yes || (header == HeaderRow::Auto && looksLikeHeader(doc.records.first().cells)))) {
        names = doc.records.first().cells;
        table.headerRow = true;
        first = 1;
    }
    qsizetype width = names.size();
    for (const DelimitedRecord &record : doc.records)
        width = std::max(width, record.cells.size());
    for (qsizetype c = 0; c < width; ++c) {
        ImportColumn column;
        column.name = c < names.size() ? names.at(c).trimmed() : QString();
        column.role = roleOfName(column.name);
        if (c == doc.deckColumn)
            column.role = ColumnRole::Category;
        else if (doc.ignoredColumns.contains(int(c)))
            column.role = ColumnRole::Ignored;
        table.columns << column;
    }
    for (qsizetype r = first; r < doc.records.size(); ++r) {
        ImportRecord record;
        record.cells = doc.records.at(r).cells;
        record.line = doc.records.at(r).line;
        // A flash-card program's deck "Unit::Lesson" reads as nested lessons do.
        if (doc.deckColumn >= 0 && doc.deckColumn < record.cells.size())
            record.cells[doc.deckColumn].replace(QLatin1String("::"), QLatin1String(" / "));
        record.lesson = doc.deck;
        table.records << record;
    }
    table.hasLessons = !doc.deck.isEmpty();
    return table;
}

ImportTable tableFromKvtml(const KvtmlDocument &doc, const QString &fileName)
{
    ImportTable table;
    table.format = ImportFormat::Kvtml;
    table.fileName = fileName;
    table.title = doc.title.isEmpty() ? QFileInfo(fileName).completeBaseName() : doc.title;
    for (const KvtmlIdentifier &identifier : doc.identifiers) {
        ImportColumn column;
        column.name = identifier.name;
        column.locale = identifier.locale;
        column.articles = identifier.articles;
        const bool english = roleOfName(identifier.name) == ColumnRole::English ||
                             (identifier.name.isEmpty() && isEnglishLocale(identifier.locale));
        column.role = english ? ColumnRole::English : ColumnRole::Text;
        table.columns << column;
    }
    table.records.reserve(doc.entries.size());
    for (const KvtmlEntry &entry : doc.entries) {
        ImportRecord record;
        record.line = entry.line;
        record.lesson = entry.lesson;
        table.hasLessons = table.hasLessons || !entry.lesson.isEmpty();
        for (const KvtmlIdentifier &identifier : doc.identifiers) {
            record.cells << entry.texts.value(identifier.id);
            const int gender = entry.genders.value(identifier.id, -1);
            record.genderArticles << (gender >= 0 ? identifier.definite[gender] : QString());
        }
        table.records << record;
    }
    return table;
}

QByteArray readImportBytes(const QString &path)
{
    const auto refuse = [&path](const QString &why) { return Failure(QStringLiteral("%1: %2").arg(path, why)); };
    // Opened without waiting: a pipe with no writer would block the open
    // itself, and then the read, for ever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw refuse(QString::fromLocal8Bit(std::strerror(errno)));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw refuse(file.errorString());
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        throw refuse(QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISDIR(info.st_mode))
        throw refuse(QStringLiteral("this is a folder, not a word list."));
    if (S_ISFIFO(info.st_mode))
        throw refuse(QStringLiteral("this is a pipe, not a file: only regular files are imported."));
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        throw refuse(QStringLiteral("this is a device, not a file: only regular files are imported."));
    if (!S_ISREG(info.st_mode))
        throw refuse(QStringLiteral("not a regular file: only regular files are imported."));
    const auto tooBig = [&](qint64 size) {
        return refuse(QStringLiteral("the file is %1 MB; files over %2 MB are not imported.")
                          .arg((size + (1 << 20) - 1) >> 20)
                          .arg(maxImportFileSize >> 20));
    };
    if (info.st_size > maxImportFileSize)
        throw tooBig(info.st_size);
    // The file may grow while it is read: no more than the limit is taken.
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size) + 1);
    while (bytes.size() <= maxImportFileSize) {
        const QByteArray chunk = file.read(std::min<qint64>(1 << 20, maxImportFileSize + 1 - bytes.size()));
        if (file.error() != QFileDevice::NoError)
            throw refuse(file.errorString());
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (bytes.size() > maxImportFileSize)
        throw tooBig(bytes.size());
    return bytes;
}

ImportTable readImportFile(const QString &path, QChar separator, HeaderRow header, TextEncoding encoding)
{
    const QByteArray bytes = readImportBytes(path);
    const QString name = QFileInfo(path).fileName();
    if (name.endsWith(QLatin1String(".kvtml"), Qt::CaseInsensitive))
        return tableFromKvtml(readKvtml(bytes), name);
    DecodedText decoded;
    try {
        decoded = decodeText(bytes, encoding);
    } catch (const Failure &failure) {
        throw Failure(QStringLiteral("%1: %2").arg(path, failure.message()));
    }
    const DelimitedDocument doc = parseDelimited(decoded.text, separator);
    ImportTable table = tableFromDelimited(doc, name, header);
    table.encoding = decoded.encoding;
    table.encodingWarning = decoded.warning();
    table.openQuoteLine = doc.openQuoteLine;
    return table;
}

QString languageOfColumn(const ImportColumn &column)
{
    if (!genericName(column.name))
        return column.name.trimmed();
    if (column.name.trimmed().isEmpty() && !column.locale.isEmpty()) {
        if (const KnownLanguage *language = knownLanguageByLocale(column.locale))
            return language->names.first();
    }
    return QString();
}

ImportChoices defaultChoices(const ImportTable &table)
{
    ImportChoices choices;
    const auto firstWith = [&table](ColumnRole role, int other = -1) {
        for (int c = 0; c < table.columns.size(); ++c) {
            if (table.columns.at(c).role == role && c != other)
                return c;
        }
        return -1;
    };
    choices.englishColumn = firstWith(ColumnRole::English);
    if (choices.englishColumn < 0)
        choices.englishColumn = firstWith(ColumnRole::Text);
    choices.foreignColumn = firstWith(ColumnRole::Foreign, choices.englishColumn);
    if (choices.foreignColumn < 0)
        choices.foreignColumn = firstWith(ColumnRole::Text, choices.englishColumn);
    choices.articleColumn = firstWith(ColumnRole::Article);
    choices.languageColumn = firstWith(ColumnRole::Language);
    choices.categoryColumn = firstWith(ColumnRole::Category);
    if (choices.foreignColumn >= 0)
        choices.language = languageOfColumn(table.columns.at(choices.foreignColumn));
    choices.categoriesFromFile = table.hasLessons || choices.categoryColumn >= 0;
    choices.category = table.title;
    return choices;
}

QStringList fileArticles(const ImportTable &table, const ImportChoices &choices)
{
    if (choices.foreignColumn < 0 || choices.foreignColumn >= table.columns.size())
        return {};
    return table.columns.at(choices.foreignColumn).articles;
}

PreparedImport prepareWords(const ImportTable &table, const ImportChoices &choices, const ArticleSplitter &splitter,
                            int limit)
{
    const int columns = int(table.columns.size());
    if (choices.foreignColumn < 0 || choices.foreignColumn >= columns)
        throw Failure(QStringLiteral("The file has no column for the foreign words."));
    if (choices.englishColumn < 0 || choices.englishColumn >= columns)
        throw Failure(QStringLiteral("The file has no column for the English words."));
    if (choices.englishColumn == choices.foreignColumn)
        throw Failure(QStringLiteral("The English and the foreign words cannot come from the same column."));
    if (choices.languageColumn < 0 && choices.language.trimmed().isEmpty())
        throw Failure(QStringLiteral("The file names no language for its words: choose one."));

    PreparedImport out;
    const qsizetype count = limit >= 0 ? std::min<qsizetype>(limit, table.records.size()) : table.records.size();
    out.words.reserve(count);
    for (qsizetype r = 0; r < count; ++r) {
        const ImportRecord &record = table.records.at(r);
        ImportWord word;
        word.line = record.line;
        word.english = cell(record, choices.englishColumn);
        word.foreign = cell(record, choices.foreignColumn);
        if (word.english.isEmpty() && word.foreign.isEmpty())
            continue; // an empty row: nothing to tell
        if (word.foreign.isEmpty()) {
            out.skipped.append({record.line, QStringLiteral("no foreign word"), QString()});
            continue;
        }
        if (word.english.isEmpty()) {
            out.skipped.append({record.line, QStringLiteral("no English word"), QString()});
            continue;
        }
        word.language = choices.languageColumn >= 0 ? cell(record, choices.languageColumn) : QString();
        if (word.language.isEmpty())
            word.language = choices.language.trimmed();
        if (choices.categoriesFromFile)
            word.category = choices.categoryColumn >= 0 ? cell(record, choices.categoryColumn) : record.lesson;
        if (word.category.isEmpty())
            word.category = choices.category.trimmed();
        if (word.language.isEmpty() || word.category.isEmpty()) {
            out.skipped.append({record.line, word.language.isEmpty() ? QStringLiteral("no language")
                                                                       : QStringLiteral("no category"),
                                QString()});
            continue;
        }

        if (choices.articleColumn >= 0)
            word.article = cell(record, choices.articleColumn);
        const QString gender = choices.foreignColumn < record.genderArticles.size()
                                   ? record.genderArticles.at(choices.foreignColumn)
                                   : QString();
        if (word.article.isEmpty() && !gender.isEmpty()) {
            // The file may carry the article in the text as well as in the gender.
            QString rest;
            if (startsWithArticle(word.foreign, gender, &rest)) {
                word.article = word.foreign.left(gender.size());
                word.foreign = rest;
            } else {
                word.article = gender;
            }
        }
        if (word.article.isEmpty() && choices.splitArticles) {
            const ArticleSplitter::Split split = splitter.split(word.foreign);
            word.article = split.article;
            word.foreign = split.word;
        }
        out.words << word;
    }
    return out;
}
