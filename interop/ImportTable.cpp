/*
 * Reads a word list into an ImportTable and turns its records into the words to store.
 * readImportFile picks a reader by the kind of file; the readers here give each column a role
 * through roleOfName. defaultChoices turns those roles into column numbers, and forEachWord walks
 * the records with them, handing on each word or the reason its row is left out. ImportRecords
 * hides whether the records are a list or compact cells, so code that reads them must go through
 * its accessors. Refusals travel as Failure exceptions, and checkChoices runs before the first
 * word is handed on.
 */
#include "interop/ImportTable.h"

#include "app/Failure.h"
#include "interop/AnkiImport.h"
#include "interop/DelimitedText.h"
#include "interop/KnownLanguages.h"
#include "interop/KvtmlReader.h"
#include "interop/VocabularyFile.h"
#include "interop/TextDecoding.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Matches after trimming and without regard to case, so " english " is the English column. What
// matches nothing becomes Text, which looksLikeHeader, genericName and defaultChoices all take to
// mean "no special role": a new name added here changes all three.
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
    // Other names the language table has for English count too, as long as the entry's locale is
    // exactly "en".
    if (const KnownLanguage *language = knownLanguageByName(name); language && language->locale == QLatin1String("en"))
        return ColumnRole::English;
    return ColumnRole::Text;
}

// Names that say where a word sits on a card, not which language it is.
bool genericName(const QString &name)
{
    static const char *const words[] = {"foreign", "front", "back", "text", "word", "translation",
                                        "question", "answer", "term", "definition"};
    // The word list is in lower case, so the name must be lowered before it is compared.
    const QString lower = name.trimmed().toLower();
    if (lower.isEmpty() || lower.startsWith(QLatin1String("column")))
        return true;
    for (const char *word : words) {
        if (lower == QLatin1String(word))
            return true;
    }
    // A name with a role of its own, such as "Article" or "Tags", names no foreign language
    // either, and neither does "English".
    return roleOfName(name) != ColumnRole::Text;
}

// Takes a known article off the front of a text, ignoring case. With "der", "der Hund" leaves
// "Hund", but "derart" fails because no blank follows. The result is true only if a word remains;
// `rest` may have been overwritten with an empty string when it is false.
bool startsWithArticle(const QString &text, const QString &article, QString *rest)
{
    if (article.isEmpty() || !text.startsWith(article, Qt::CaseInsensitive))
        return false;
    const QString after = text.mid(article.size());
    // An elided article needs no blank after it: "l'" comes off "l'eau" and leaves "eau". Both the
    // straight and the typographic apostrophe count.
    const bool joined = article.endsWith(QLatin1Char('\'')) || article.endsWith(QChar(0x2019));
    if (!joined && (after.isEmpty() || !after.at(0).isSpace()))
        return false;
    *rest = after.trimmed();
    return !rest->isEmpty();
}

// Several articles of one noun written before it ("der/das Teil") with one
// of them as the noun's gender gives: the pair is the article.
bool startsWithArticlePair(const QString &text, const QString &gender, QString *pair, QString *rest)
{
    // Finds the end of the first blank-delimited piece. For "der/das Teil" this is 7, so the pair
    // is "der/das" and the rest "Teil". A text without a blank leaves no rest and is refused
    // below.
    qsizetype blank = 0;
    while (blank < text.size() && !text.at(blank).isSpace())
        ++blank;
    const QStringList parts = ArticleSplitter::pairParts(QStringView(text).left(blank));
    // The gender's own article must be one of the parts; otherwise a slash between two ordinary
    // words could pass for a pair of articles.
    if (!parts.contains(gender, Qt::CaseInsensitive))
        return false;
    *pair = text.left(blank);
    *rest = text.mid(blank).trimmed();
    return !rest->isEmpty();
}

} // namespace

// Walks the text once, cutting at separators outside parentheses. With ", ", the text "big, large
// (a, b)" is cut only at the first comma and becomes "big; large (a, b)".
QString mapAlternatives(const QString &text, const QString &separator)
{
    const bool comma = separator == QLatin1String(", ");
    const bool slash = separator == QLatin1String("/");
    if (!comma && !slash)
        return text;
    QStringList parts;
    QString part;
    // A closing parenthesis without an opening one is not counted, so the depth cannot fall below
    // zero and stop later separators from splitting.
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && depth > 0)
            --depth;
        const bool splits = depth == 0
                            && (slash ? c == QLatin1Char('/')
                                      : c == QLatin1Char(',') && i + 1 < text.size() && text.at(i + 1).isSpace());
        if (!splits) {
            part += c;
            continue;
        }
        parts << part.trimmed();
        part.clear();
    }
    // No separator was found, so the text goes back exactly as it came, its outer blanks included.
    if (parts.isEmpty())
        return text;
    parts << part.trimmed();
    // An empty QString equals a null one, so this drops every empty part. "a/" leaves the one part
    // "a", returned without a separator; "/" leaves none and comes back unchanged.
    parts.removeAll(QString());
    if (parts.size() < 2)
        return parts.isEmpty() ? text : parts.constFirst();
    return parts.join(QLatin1String("; "));
}

// One filled cell that is neither a role name nor a known language makes the whole row data. Names
// of ignored columns, such as "Tags", count as header words too.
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
    // Stays false for a row of blank cells only, which therefore is not taken for a header.
    return named;
}

// Returns a record by value. In compact form it is built on each call, with no gender articles and
// a source word of 0, so loops over many rows do better with cell() and the other part accessors.
ImportRecord ImportRecords::at(qsizetype row) const
{
    if (!m_compact)
        return m_list.at(row);
    ImportRecord record;
    const qsizetype count = cellCount(row);
    record.cells.reserve(count);
    for (qsizetype c = 0; c < count; ++c)
        record.cells << cell(row, c);
    record.lesson = m_lesson;
    record.line = line(row);
    return record;
}

QString ImportRecords::cell(qsizetype row, qsizetype column) const
{
    // A column outside the row gives an empty string in both forms. forEachWord relies on this for
    // short rows. The row itself must be valid.
    if (!m_compact) {
        const QStringList &cells = m_list.at(row).cells;
        return column >= 0 && column < cells.size() ? cells.at(column) : QString();
    }
    // Rows count from m_first, the first row after any header: with m_first 1, row 0 here is row 1
    // of m_cells.
    if (column < 0 || column >= m_cells.cellCount(m_first + row))
        return QString();
    // The cell is copied into a string of its own, so the deck rewriting below leaves the stored
    // text alone. The list form has the same rewriting done once, in tableFromDelimited; the two
    // must stay alike.
    QString text = m_cells.cell(m_first + row, column).toString();
    // A flash-card program's deck "Unit::Lesson" reads as nested lessons do.
    if (column == m_deckColumn)
        text.replace(QLatin1String("::"), QLatin1String(" / "));
    return text;
}

qsizetype ImportRecords::cellCount(qsizetype row) const
{
    return m_compact ? m_cells.cellCount(m_first + row) : m_list.at(row).cells.size();
}

int ImportRecords::line(qsizetype row) const
{
    return m_compact ? m_cells.line(m_first + row) : m_list.at(row).line;
}

QString ImportRecords::lesson(qsizetype row) const
{
    return m_compact ? m_lesson : m_list.at(row).lesson;
}

QString ImportRecords::genderArticle(qsizetype row, qsizetype column) const
{
    if (m_compact)
        return QString();
    const QStringList &articles = m_list.at(row).genderArticles;
    return column >= 0 && column < articles.size() ? articles.at(column) : QString();
}

// Switches the object to compact form. From here on the accessors read m_cells and no longer look
// at m_list, so records are not to be appended with operator<< afterwards.
void ImportRecords::setCells(const DelimitedCells &cells, qsizetype first, const QString &lesson, int deckColumn)
{
    m_list.clear();
    m_compact = true;
    m_cells = cells;
    m_first = first;
    m_lesson = lesson;
    m_deckColumn = deckColumn;
}

ImportTable tableFromDelimited(const DelimitedDocument &doc, const QString &fileName, HeaderRow header)
{
    ImportTable table;
    table.format = ImportFormat::Delimited;
    table.fileName = fileName;
    table.title = QFileInfo(fileName).completeBaseName();
    table.separator = doc.separator;
    // parseDelimitedCells's compact records, or parseDelimited's list.
    const bool compact = doc.records.isEmpty();
    // An empty doc.records is what selects the compact form; the two lambdas below let the header
    // and width steps work alike on both.
    const qsizetype rows = compact ? doc.cells.size() : doc.records.size();
    const auto cellsOf = [&](qsizetype r) { return compact ? doc.cells.cells(r) : doc.records.at(r).cells; };
    const auto countOf = [&](qsizetype r) { return compact ? doc.cells.cellCount(r) : doc.records.at(r).cells.size(); };

    QStringList names = doc.columnNames;
    qsizetype first = 0;
    // Column names the document already carries win: then no row is used up as a header, even with
    // HeaderRow::Yes. The test for rows comes before cellsOf(0) because an empty file has no row
    // 0.
    if (names.isEmpty() && rows > 0 &&
        (header == HeaderRow::Yes || (header == HeaderRow::Auto && looksLikeHeader(cellsOf(0))))) {
        names = cellsOf(0);
        table.headerRow = true;
        first = 1;
    }
    // The table is as wide as its widest row. With two names and one row of four cells there are
    // four columns, the last two without a name, so no cell is out of the user's reach.
    qsizetype width = names.size();
    for (qsizetype r = 0; r < rows; ++r)
        width = std::max(width, countOf(r));
    for (qsizetype c = 0; c < width; ++c) {
        ImportColumn column;
        column.name = c < names.size() ? names.at(c).trimmed() : QString();
        column.role = roleOfName(column.name);
        // What the document says about a column overrides the role its name suggests.
        if (c == doc.deckColumn)
            column.role = ColumnRole::Category;
        else if (doc.ignoredColumns.contains(int(c)))
            column.role = ColumnRole::Ignored;
        table.columns << column;
    }
    if (compact) {
        // `first` is 1 when row 0 was taken as the header, which keeps the names from being
        // imported as a word.
        table.records.setCells(doc.cells, first, doc.deck, doc.deckColumn);
    } else {
        table.records.reserve(doc.records.size());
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
    }
    // Only a deck given for the whole document counts as a lesson. A deck column reaches
    // defaultChoices through its Category role instead.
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
        // The locale decides only when the identifier has no name; a named one is judged by its
        // name alone.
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
        // Goes through the identifiers in the same order as the columns above, adding one cell and
        // one gender article each time, so that index c means the same language in all three
        // lists. A missing translation adds an empty cell.
        for (const KvtmlIdentifier &identifier : doc.identifiers) {
            record.cells << entry.texts.value(identifier.id);
            // -1 stands for an entry without a gender in this language; its article stays empty.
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
    // On success the QFile owns the descriptor and closes it however the function is left, so the
    // throws below need no close. When open fails, the descriptor is closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw refuse(file.errorString());
    }
    // Type and size are asked of the open descriptor, not of the path, so they describe the very
    // file that is read below.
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
    // Rounds up to whole megabytes. A file one byte over the 512 MB limit is reported as 513 MB,
    // not as 512, which would contradict the message.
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
    // Reads up to one byte more than the limit. At exactly the limit a last read of one byte is
    // tried: if it comes back empty the file fits, otherwise the size check after the loop refuses
    // it.
    while (bytes.size() <= maxImportFileSize) {
        const QByteArray chunk = file.read(std::min<qint64>(1 << 20, maxImportFileSize + 1 - bytes.size()));
        // read() returns an empty array both at the end and on an error, so the error must be
        // looked at first, or a failed read would pass for a shorter file.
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

ImportTable readImportFile(const QString &path, QChar separator, HeaderRow header, TextEncoding encoding,
                           const QString &openDatabase)
{
    // Vocabulary databases and Anki packages go first because their readers take the path. KVTML
    // and delimited text share the bytes read below, and delimited text is what remains when
    // nothing else matches.
    if (isVocabularyFile(path))
        return tableFromVocabularyFile(path, openDatabase);
    const QString name = QFileInfo(path).fileName();
    if (isAnkiPackageName(name))
        return tableFromAnki(readAnkiPackage(path), name);
    QByteArray bytes = readImportBytes(path);
    if (name.endsWith(QLatin1String(".kvtml"), Qt::CaseInsensitive))
        return tableFromKvtml(readKvtml(bytes), name);
    DecodedText decoded;
    try {
        // The decoder is given bytes only, so the path is put before its message here.
        decoded = decodeText(bytes, encoding);
    } catch (const Failure &failure) {
        throw Failure(QStringLiteral("%1: %2").arg(path, failure.message()));
    }
    // The text is all that is kept of the file: neither the bytes nor a
    // string per cell stay beside it.
    bytes = QByteArray();
    ImportTable table;
    {
        const DelimitedDocument doc = parseDelimitedCells(std::move(decoded.text), separator);
        // This assignment replaces the whole table, so the open quote line, the encoding and its
        // warning are filled in only afterwards.
        table = tableFromDelimited(doc, name, header);
        table.openQuoteLine = doc.openQuoteLine;
    }
    table.encoding = decoded.encoding;
    table.encodingWarning = decoded.warning();
    return table;
}

QString languageOfColumn(const ImportColumn &column)
{
    if (!genericName(column.name))
        return column.name.trimmed();
    // The locale helps only a column without any name. One called "Back" gives no language even if
    // it has a locale.
    if (column.name.trimmed().isEmpty() && !column.locale.isEmpty()) {
        if (const KnownLanguage *language = knownLanguageByLocale(column.locale))
            return language->names.first();
    }
    return QString();
}

ImportChoices defaultChoices(const ImportTable &table)
{
    ImportChoices choices;
    // Returns the first column with the role, or -1. `other` passes over a column already in use,
    // so the English and the foreign words do not both get the same Text column.
    const auto firstWith = [&table](ColumnRole role, int other = -1) {
        for (int c = 0; c < table.columns.size(); ++c) {
            if (table.columns.at(c).role == role && c != other)
                return c;
        }
        return -1;
    };
    // English is settled first, since the foreign column must avoid it. Two plain Text columns
    // give English 0 and foreign 1; with a Text column before an English one, English is 1 and
    // foreign 0.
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
    // A category column or lessons turn this on; the title set below then serves the words whose
    // own category is empty.
    choices.categoriesFromFile = table.hasLessons || choices.categoryColumn >= 0;
    choices.category = table.title;
    return choices;
}

// A foreign column that is not chosen or out of range gives an empty list instead of a Failure, so
// this can be called before checkChoices.
QStringList fileArticles(const ImportTable &table, const ImportChoices &choices)
{
    if (choices.foreignColumn < 0 || choices.foreignColumn >= table.columns.size())
        return {};
    return table.columns.at(choices.foreignColumn).articles;
}

// Checks only what would make every word fail. The article, language and category columns are not
// range-checked, as a cell outside the row reads as empty, and a missing category is dealt with
// row by row in forEachWord.
void checkChoices(const ImportTable &table, const ImportChoices &choices)
{
    const int columns = int(table.columns.size());
    if (choices.foreignColumn < 0 || choices.foreignColumn >= columns)
        throw Failure(QStringLiteral("The file has no column for the foreign words."));
    if (choices.englishColumn < 0 || choices.englishColumn >= columns)
        throw Failure(QStringLiteral("The file has no column for the English words."));
    if (choices.englishColumn == choices.foreignColumn)
        throw Failure(QStringLiteral("The English and the foreign words cannot come from the same column."));
    // A language column is enough here even if some of its cells are empty; rows that then have no
    // language at all are skipped with a reason.
    if (choices.languageColumn < 0 && choices.language.trimmed().isEmpty())
        throw Failure(QStringLiteral("The file names no language for its words: choose one."));
}

void forEachWord(const ImportTable &table, const ImportChoices &choices, const ArticleSplitter &splitter,
                 const std::function<void(ImportWord &)> &take, const std::function<void(SkippedRow &)> &skip,
                 int limit)
{
    checkChoices(table, choices);
    const ImportRecords &records = table.records;
    // The limit counts records looked at, not words delivered: with a limit of 10 and three rows
    // left out, `take` is called seven times.
    const qsizetype count = limit >= 0 ? std::min<qsizetype>(limit, records.size()) : records.size();
    const auto skipRow = [&skip](int line, const QString &reason) {
        SkippedRow row{line, reason, QString()};
        skip(row);
    };
    ImportWord word;
    for (qsizetype r = 0; r < count; ++r) {
        // One word object serves all rows and is reset here, so that an article or answers from
        // the row before do not carry over. `take` gets a reference to it and must copy or move
        // out what it wants to keep.
        word = ImportWord();
        word.line = records.line(r);
        word.english = records.cell(r, choices.englishColumn);
        word.foreign = records.cell(r, choices.foreignColumn);
        if (word.english.isEmpty() && word.foreign.isEmpty())
            continue; // an empty row: nothing to tell
        if (word.foreign.isEmpty()) {
            skipRow(word.line, QStringLiteral("no foreign word"));
            continue;
        }
        if (word.english.isEmpty()) {
            skipRow(word.line, QStringLiteral("no English word"));
            continue;
        }
        // The row's own language comes first, the chosen one fills in when the cell is empty or
        // there is no such column.
        word.language = choices.languageColumn >= 0 ? records.cell(r, choices.languageColumn) : QString();
        if (word.language.isEmpty())
            word.language = choices.language.trimmed();
        // A category column takes precedence over the record's lesson. Without categories from the
        // file the word's category is still empty at this point and gets the chosen one below.
        if (choices.categoriesFromFile)
            word.category = choices.categoryColumn >= 0 ? records.cell(r, choices.categoryColumn) : records.lesson(r);
        if (word.category.isEmpty())
            word.category = choices.category.trimmed();
        if (word.language.isEmpty() || word.category.isEmpty()) {
            skipRow(word.line, word.language.isEmpty() ? QStringLiteral("no language") : QStringLiteral("no category"));
            continue;
        }

        // The article is sought in three places, each tried only if the one before gave nothing:
        // the article column, the noun's gender, then the splitter.
        if (choices.articleColumn >= 0)
            word.article = records.cell(r, choices.articleColumn);
        const QString gender = records.genderArticle(r, choices.foreignColumn);
        if (word.article.isEmpty() && !gender.isEmpty()) {
            // The file may carry the article in the text as well as in the gender.
            QString rest, pair;
            if (startsWithArticle(word.foreign, gender, &rest)) {
                // Taken from the text and not from the gender, so the file's spelling is kept:
                // "Der Hund" with gender "der" gives "Der" and "Hund". A bare "Hund" ends in the
                // last branch and gets "der".
                word.article = word.foreign.left(gender.size());
                word.foreign = rest;
            } else if (startsWithArticlePair(word.foreign, gender, &pair, &rest)) {
                word.article = pair;
                word.foreign = rest;
            } else {
                word.article = gender;
            }
        }
        // Runs only when the choices ask for it and no article has been found, so a word whose
        // article is already off is not split a second time.
        if (word.article.isEmpty() && choices.splitArticles) {
            const ArticleSplitter::Split split = splitter.split(word.foreign);
            word.article = split.article;
            word.foreign = split.word;
        }
        // After the article is off, so that "der/das" stays one.
        word.english = mapAlternatives(word.english, choices.alternativesSeparator);
        word.foreign = mapAlternatives(word.foreign, choices.alternativesSeparator);
        // Answers are looked up by the word's ID in the source file; a word without recorded
        // answers gets an empty list.
        if (choices.withAnswers && !table.answers.isEmpty())
            word.answers = table.answers.value(records.sourceWord(r));
        take(word);
    }
}

// Collects what forEachWord hands out, copying each word because the next row reuses the object.
// Every word is held in memory, so for big files forEachWord is the one to call.
PreparedImport prepareWords(const ImportTable &table, const ImportChoices &choices, const ArticleSplitter &splitter,
                            int limit)
{
    PreparedImport out;
    forEachWord(
        table, choices, splitter, [&out](ImportWord &word) { out.words << word; },
        [&out](SkippedRow &row) { out.skipped << row; }, limit);
    return out;
}
