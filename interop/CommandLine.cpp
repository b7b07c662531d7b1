/*
 * Runs the program's work from command-line arguments, without a window. The arguments are turned
 * into one Options value, a database is opened, and a single command (import, export, print or
 * sync) works on it, writing its report to one stream and its complaints to another. The stages
 * share no changing state: options, database and streams are handed on as parameters. Trouble
 * travels as an exception, Usage for wrong arguments and Failure for work that could not be done,
 * and run turns each into a message and an exit code. Two small tests let a caller ask beforehand
 * whether the arguments call for any of this.
 */
#include "interop/CommandLine.h"

#include "app/Failure.h"
#include "app/WholeFile.h"
#include "db/Database.h"
#include "interop/AnkiImport.h"
#include "interop/Exporter.h"
#include "interop/ImportTable.h"
#include "interop/Importer.h"
#include "settings/DatabaseLocation.h"
#include "settings/Registry.h"
#include "settings/basRegistry.h"
#include "sync/SyncRun.h"

#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QTextStream>
#include <optional>

namespace {

// Every option name that parse accepts stands here as well, because requested compares against
// this list and not against parse. An option added only to parse would not be noticed by requested
// when it stands alone on the line.
const QStringList ownOptions{QStringLiteral("--import"),         QStringLiteral("--export"),
                             QStringLiteral("--database"),       QStringLiteral("--language"),
                             QStringLiteral("--category"),       QStringLiteral("--split-articles"),
                             QStringLiteral("--skip-duplicates"), QStringLiteral("--keep-duplicates"),
                             QStringLiteral("--encoding"),
                             QStringLiteral("--alternatives"),   QStringLiteral("--with-answers"),
                             QStringLiteral("--help"),
                             QStringLiteral("-h"),               QStringLiteral("--print-pdf"),
                             QStringLiteral("--layout"),         QStringLiteral("--direction"),
                             QStringLiteral("--sync"),           QStringLiteral("--new-sync-id")};
// Lower case on purpose: parse lowers the given value before it looks here. The first name is also
// the default that runPrint fills in.
const QStringList layoutNames{QStringLiteral("list"), QStringLiteral("test"), QStringLiteral("cards")};
const QStringList directionNames{QStringLiteral("english"), QStringLiteral("foreign"), QStringLiteral("mixed")};

// Thrown when the learner can put things right by changing the arguments. Besides parse, runImport
// and runExport throw it for a missing --language, which shows only once the file or the database
// has been read.
struct Usage
{
    QString message;
};

// The optional members tell "not given" from "given but empty". parse needs that to refuse a
// repeated option, to refuse blank names and to see which options were combined.
struct Options
{
    QStringList importFiles;
    QString exportFile;
    QString printFile;
    bool importing = false;
    bool exporting = false;
    bool printing = false;
    bool syncing = false;
    bool newSyncId = false;
    QString syncFolder; // empty: the one the settings name
    std::optional<QString> layout;
    std::optional<QString> direction;
    std::optional<QString> language;
    std::optional<QString> category;
    std::optional<QString> database;
    // Kept beside the encoding itself so that parse can see a repeated --encoding, or one given
    // with --export or --print-pdf. The import reads only the encoding.
    std::optional<QString> encodingName;
    TextEncoding encoding = TextEncoding::Auto;
    std::optional<QString> alternatives; // the file's separator between a word's alternatives
    bool splitArticles = false;
    bool skipDuplicates = false; // said; skipping is the default
    bool keepDuplicates = false;
    bool withAnswers = false;
    bool help = false;
};

// The text before the first "=", or the whole argument when it has none: "--category=a=b" gives
// "--category".
QString optionName(const QString &argument)
{
    return argument.section(QLatin1Char('='), 0, 0);
}

// Works in two steps: one pass from left to right fills the options, then the combinations are
// checked, so the order in which options are given does not matter. Throws Usage at the first
// thing that does not fit.
Options parse(const QStringList &arguments)
{
    Options options;
    // Takes the value from behind the first "=" ("--category=a=b" gives "a=b"), or else from the
    // next argument. The index is passed by reference, so a value taken from the next argument is
    // not read again as an option.
    const auto valueOf = [&arguments](qsizetype &i, const QString &name) {
        const QString argument = arguments.at(i);
        if (argument.contains(QLatin1Char('=')))
            return argument.section(QLatin1Char('='), 1);
        // A next argument that begins with "--" counts as an option, so "--language --export
        // x.tsv" is refused instead of taking "--export" for a language. A value that really
        // begins so can be given with "=".
        if (i + 1 >= arguments.size() || arguments.at(i + 1).startsWith(QLatin1String("--")))
            throw Usage{QStringLiteral("%1 needs a value.").arg(name)};
        return arguments.at(++i);
    };
    // Tests whether the slot is filled, not what it holds, so an empty first value also counts as
    // given. The value is worked out before the call, so a repeated option without a value is
    // reported as lacking one.
    const auto once = [](std::optional<QString> &slot, const QString &name, const QString &value) {
        if (slot)
            throw Usage{QStringLiteral("%1 is given twice.").arg(name)};
        slot = value;
    };
    // Starts at 1 because the first argument is the program's own name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString argument = arguments.at(i);
        const QString name = optionName(argument);
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            options.help = true;
        } else if (name == QLatin1String("--import")) {
            if (options.importing)
                throw Usage{QStringLiteral("--import is given twice: name all files after one --import.")};
            options.importing = true;
            if (argument.contains(QLatin1Char('=')))
                options.importFiles << argument.section(QLatin1Char('='), 1);
            // Takes every argument up to the next one beginning with "--", so a pattern expanded
            // by the shell works: "--import a.tsv b.tsv --language German" gives two files. Files
            // may also follow the form with "=".
            while (i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1String("--")))
                options.importFiles << arguments.at(++i);
            if (options.importFiles.isEmpty())
                throw Usage{QStringLiteral("--import needs at least one file.")};
        } else if (name == QLatin1String("--export")) {
            if (options.exporting)
                throw Usage{QStringLiteral("--export is given twice.")};
            options.exporting = true;
            options.exportFile = valueOf(i, name);
        } else if (name == QLatin1String("--print-pdf")) {
            if (options.printing)
                throw Usage{QStringLiteral("--print-pdf is given twice.")};
            options.printing = true;
            options.printFile = valueOf(i, name);
        } else if (name == QLatin1String("--sync")) {
            if (options.syncing)
                throw Usage{QStringLiteral("--sync is given twice.")};
            options.syncing = true;
            // The folder may be left out. In "--sync --new-sync-id" the next argument is an
            // option, so the folder stays empty and runSync takes the one from the settings.
            if (argument.contains(QLatin1Char('=')))
                options.syncFolder = argument.section(QLatin1Char('='), 1);
            else if (i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1String("--")))
                options.syncFolder = arguments.at(++i);
        } else if (name == QLatin1String("--new-sync-id")) {
            options.newSyncId = true;
        } else if (name == QLatin1String("--layout")) {
            // Trimmed and lowered before it is stored, so "Cards" is accepted and the PDF maker
            // receives exactly one of the listed names.
            once(options.layout, name, valueOf(i, name).trimmed().toLower());
            if (!layoutNames.contains(*options.layout))
                throw Usage{QStringLiteral("--layout: give list, test or cards.")};
        } else if (name == QLatin1String("--direction")) {
            once(options.direction, name, valueOf(i, name).trimmed().toLower());
            if (!directionNames.contains(*options.direction))
                throw Usage{QStringLiteral("--direction: give english, foreign or mixed.")};
        } else if (name == QLatin1String("--language")) {
            once(options.language, name, valueOf(i, name));
        } else if (name == QLatin1String("--category")) {
            once(options.category, name, valueOf(i, name));
        } else if (name == QLatin1String("--database")) {
            once(options.database, name, valueOf(i, name));
        } else if (name == QLatin1String("--encoding")) {
            once(options.encodingName, name, valueOf(i, name));
            // Fills in the encoding as well as testing the name, so nothing further has to be
            // looked up after parsing.
            if (!encodingNamed(*options.encodingName, &options.encoding))
                throw Usage{QStringLiteral("--encoding: unknown encoding \"%1\"; give UTF-8, UTF-16LE, UTF-16BE or "
                                           "Windows-1252.")
                                .arg(*options.encodingName)};
        } else if (name == QLatin1String("--alternatives")) {
            // Whatever blanks were typed, one of two exact separators is stored: "," and " , "
            // both become ", ", and " / " becomes "/".
            once(options.alternatives, name, valueOf(i, name));
            // A comma is read with the blank after it, as the words have it.
            if (options.alternatives->trimmed() == QLatin1String(","))
                options.alternatives = QStringLiteral(", ");
            else if (options.alternatives->trimmed() == QLatin1String("/"))
                options.alternatives = QStringLiteral("/");
            else
                throw Usage{QStringLiteral("--alternatives: give \", \" or \"/\", the separator between a word's "
                                           "alternatives in the file.")};
        } else if (name == QLatin1String("--split-articles")) {
            options.splitArticles = true;
        } else if (name == QLatin1String("--skip-duplicates")) {
            options.skipDuplicates = true;
        } else if (name == QLatin1String("--keep-duplicates")) {
            options.keepDuplicates = true;
        } else if (name == QLatin1String("--with-answers")) {
            options.withAnswers = true;
        } else {
            // Also reached by a stray word, such as a file name that follows an option taking no
            // value.
            throw Usage{QStringLiteral("Unknown argument \"%1\".").arg(argument)};
        }
    }
    // Help skips the checks of combinations below, so it can stand beside any known options.
    // Mistakes found in the pass above still win: "--help --nonsense" is refused.
    if (options.help)
        return options;
    const int commands = int(options.importing) + int(options.exporting) + int(options.printing) + int(options.syncing);
    // Tested before the count of commands, so that --new-sync-id alone gets this message and not
    // the general one about a missing command.
    if (options.newSyncId && !options.syncing)
        throw Usage{QStringLiteral("--new-sync-id goes with --sync.")};
    // From here on exactly one command is set. run relies on it: its last branch takes export for
    // granted.
    if (commands != 1)
        throw Usage{commands > 1 ? QStringLiteral("--import, --export, --print-pdf and --sync cannot be used together.")
                                 : QStringLiteral("Give --import or --export. To print, give --print-pdf.")};
    if (!options.printing && (options.layout || options.direction))
        throw Usage{QStringLiteral("--layout and --direction go with --print-pdf.")};
    if (options.printing
        && (options.splitArticles || options.skipDuplicates || options.keepDuplicates || options.encodingName
            || options.alternatives || options.withAnswers))
        throw Usage{QStringLiteral("--split-articles, --skip-duplicates, --keep-duplicates, --encoding, --alternatives "
                                   "and --with-answers go with --import.")};
    // A category is looked up among the categories of one language, so its name alone does not
    // settle which one is meant. Import has no such check, since there the language may come from
    // the file.
    if (options.printing && options.category && !options.language)
        throw Usage{QStringLiteral("--category needs --language to name the category to print.")};
    if (options.exporting
        && (options.splitArticles || options.skipDuplicates || options.keepDuplicates || options.encodingName
            || options.alternatives || options.withAnswers))
        throw Usage{QStringLiteral("--split-articles, --skip-duplicates, --keep-duplicates, --encoding, --alternatives "
                                   "and --with-answers go with --import.")};
    if (options.skipDuplicates && options.keepDuplicates)
        throw Usage{QStringLiteral("--skip-duplicates and --keep-duplicates cannot be used together.")};
    if (options.exporting && options.category && !options.language)
        throw Usage{QStringLiteral("--category needs --language to name the category to export.")};
    // The commands trim these names before using them, so a name of nothing but blanks would
    // arrive there as an empty one.
    if (options.language && options.language->trimmed().isEmpty())
        throw Usage{QStringLiteral("--language needs a name.")};
    if (options.category && options.category->trimmed().isEmpty())
        throw Usage{QStringLiteral("--category needs a name.")};
    return options;
}

// The database the settings name, read without writing anything: a run for
// a script leaves no settings file behind, and a missing key stays missing.
QString settingsDatabase()
{
    // Each step that fails (no key, no value, bytes that are not UTF-8, an empty path) falls
    // through to the default path at the end; none of them is reported.
    Registry registry;
    Registry::Key key = 0;
    if (registry.OpenKeyEx(settingsKey(), &key) == Reg::ERROR_SUCCESS) {
        // UTF-8 takes at most four bytes for a character, hence the factor; the extra byte leaves
        // room for a closing zero.
        QByteArray buffer(4 * basPrograms::DatabasePathCapacity + 1, '\0');
        // Goes in as the room in the buffer and is used afterwards as the number of bytes the
        // value has.
        quint32 size = quint32(buffer.size());
        const long result = registry.QueryValueEx(key, QStringLiteral("Database"), nullptr, buffer.data(), &size);
        // Closed before the result is looked at, so the key is released whether or not the value
        // was found.
        registry.CloseKey(key);
        if (result == Reg::ERROR_SUCCESS) {
            // Cut to the stored size and then at the first zero byte, because a stored text may
            // carry its terminator: "a.mdb" with a closing zero is six bytes and becomes five.
            QByteArray bytes = buffer.left(size);
            if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
                bytes.truncate(nul);
            QStringDecoder decoder(QStringDecoder::Utf8);
            const QString path = decoder.decode(bytes);
            // The decoder knows of an error only after it has decoded, so this test has to follow
            // the line above.
            if (!decoder.hasError() && !path.isEmpty())
                return path;
        }
    }
    return basPrograms::defaultDatabasePath();
}

// A tab would not be visible in the report, so the usual separators are named in words. Any other
// one is shown in quotes, a bar as "|".
QString separatorName(QChar separator)
{
    if (separator == QLatin1Char('\t'))
        return QStringLiteral("tab");
    if (separator == QLatin1Char(';'))
        return QStringLiteral("semicolon");
    if (separator == QLatin1Char(','))
        return QStringLiteral("comma");
    return QStringLiteral("\"%1\"").arg(separator);
}

// Goes over the files several times: read all, collect the articles, check all choices, and only
// then write, with one writer for all files. Success is returned even when rows were skipped or an
// encoding drew a warning; both are told in the output.
int runImport(const Options &options, Database &db, QTextStream &out, QTextStream &err)
{
    // The languages whose articles may be needed. Being a set, it has the database asked once for
    // each name, however many rows or files use it.
    QSet<QString> languages;
    struct Read
    {
        QString file;
        ImportTable table;
        ImportChoices choices;
    };
    QVector<Read> files;
    // Every file is read and checked before anything is stored.
    for (const QString &file : options.importFiles) {
        // The null separator and the automatic header leave both to be found in the file; the
        // separator found is reported at the end.
        Read read{file, readImportFile(file, QChar(), HeaderRow::Auto, options.encoding, db.fileName()), {}};
        if (read.table.records.isEmpty())
            throw Failure(QStringLiteral("%1: the file holds no words.").arg(file));
        // The rest of the file would be one word, or rows that are not
        // what the file meant: nothing is stored.
        if (read.table.openQuoteLine > 0) {
            throw Failure(QStringLiteral("%1: the quote that begins on line %2 is never closed; nothing was imported.")
                              .arg(file)
                              .arg(read.table.openQuoteLine));
        }
        ImportChoices &choices = read.choices;
        // The choices drawn from the table come first and the options are laid over them. The
        // other way round, this assignment would wipe out what the learner asked for.
        choices = defaultChoices(read.table);
        if (options.language) {
            choices.language = options.language->trimmed();
            // With -1 a language column in the file is ignored, and all its words go to the
            // language given on the command line.
            choices.languageColumn = -1;
        }
        if (options.category) {
            choices.categoriesFromFile = false;
            choices.category = options.category->trimmed();
        }
        choices.splitArticles = options.splitArticles;
        // Follows --keep-duplicates alone; --skip-duplicates only says aloud what happens anyway.
        choices.skipDuplicates = !options.keepDuplicates;
        choices.withAnswers = options.withAnswers;
        choices.alternativesSeparator = options.alternatives.value_or(QString());
        // A Usage, because --language can supply what is missing. The missing foreign column below
        // is a Failure, since no option can make up for it.
        if (choices.languageColumn < 0 && choices.language.isEmpty())
            throw Usage{QStringLiteral("%1 names no language for its words: give --language NAME.").arg(file)};
        if (choices.foreignColumn < 0)
            throw Failure(QStringLiteral("%1: the file has no column for the foreign words.").arg(file));
        if (choices.languageColumn >= 0) {
            const ImportRecords &records = read.table.records;
            for (qsizetype r = 0; r < records.size(); ++r) {
                // Rows may be shorter than the header: with the language in column 3, counted from
                // 0, a row needs at least four cells to have one.
                if (choices.languageColumn < records.cellCount(r))
                    languages.insert(records.cell(r, choices.languageColumn));
            }
        }
        // May add an empty name when the language comes from a column; the loop that fetches the
        // articles passes over it.
        languages.insert(choices.language);
        files << read;
    }
    // Holds only the articles found in the database. Each file later works on its own copy, so
    // articles declared in one file do not split words in the next.
    ArticleSplitter known;
    if (options.splitArticles) {
        for (const QString &language : std::as_const(languages)) {
            if (!language.isEmpty())
                known.addArticles(articlesOfLanguage(db, language));
        }
    }
    // Done for all files before the writer exists, so that a refusal of the last file's choices
    // comes before the first file's words are written.
    for (const Read &read : std::as_const(files))
        checkChoices(read.table, read.choices);
    // Each word goes into the transaction as it is made: a list of every
    // word of a million-row file cost more than the file itself.
    WordWriter writer(db, !options.keepDuplicates);
    QVector<SkippedRow> skipped;
    QStringList notices;
    for (const Read &read : std::as_const(files)) {
        ArticleSplitter splitter = known;
        splitter.addArticles(fileArticles(read.table, read.choices));
        // Left empty for a single file. With several, words, skipped rows and notices carry the
        // file's name so that the report can tell them apart.
        const QString name = options.importFiles.size() > 1 ? QFileInfo(read.file).fileName() : QString();
        // An Anki package's notes keep their GUIDs and bring their reviews.
        std::optional<AnkiNoteWriter> anki;
        // Works on top of the common writer instead of replacing it, so packages and word lists
        // can be mixed in one import.
        if (read.table.format == ImportFormat::Anki)
            anki.emplace(writer, read.table, read.choices);
        // Passes each word to the first function and each row left out to the second. The file's
        // name is set before the word is handed on, because the writer receives it at that moment.
        forEachWord(
            read.table, read.choices, splitter,
            [&](ImportWord &word) {
                word.file = name;
                if (anki)
                    anki->add(word);
                else
                    writer.add(word);
            },
            [&](SkippedRow &row) {
                row.file = name;
                skipped << row;
            });
        // The notices are collected and the note writer closed within the loop, while the common
        // writer is still in use; finish comes only after the last file.
        if (anki) {
            for (const QString &notice : anki->notices())
                notices << (name.isEmpty() ? notice : name + QStringLiteral(": ") + notice);
            anki->close();
        }
    }
    ImportResult result = writer.finish(skipped);
    // Has to be set before details is called, which makes the text of the report.
    result.notices = notices;
    out << result.details() << Qt::endl;
    for (const Read &read : std::as_const(files)) {
        // Only delimited text has a separator to report, so Anki packages and other formats get no
        // such line.
        if (read.table.format != ImportFormat::Delimited)
            continue;
        out << QStringLiteral("%1: read as %2, separated by %3.")
                   .arg(QFileInfo(read.file).fileName(), read.table.encoding, separatorName(read.table.separator))
            << Qt::endl;
        // Warnings go to the error stream, so a script that reads the output gets only the report.
        if (!read.table.encodingWarning.isEmpty())
            err << "velko-vocabulary: warning: " << QFileInfo(read.file).fileName() << ": " << read.table.encodingWarning
                << Qt::endl;
    }
    return CommandLine::Success;
}

int runExport(const Options &options, Database &db, QTextStream &out)
{
    // Stays as it was made when no language is given and the file is not KVTML. The id is a
    // language's or a category's according to the scope, so the two are always set together.
    ExportSelection selection;
    // The ending alone picks the format, in either letter case: "words.KVTML" is KVTML, any other
    // name is written as TSV.
    const bool kvtml = options.exportFile.endsWith(QLatin1String(".kvtml"), Qt::CaseInsensitive);
    const QList<LanguageName> languages = languageNames(db);
    if (options.language) {
        const QString wanted = options.language->trimmed();
        const auto found = std::find_if(languages.cbegin(), languages.cend(), [&wanted](const LanguageName &l) {
            return l.name.compare(wanted, Qt::CaseInsensitive) == 0;
        });
        if (found == languages.cend())
            throw Failure(QStringLiteral("There is no language named \"%1\".").arg(wanted));
        selection.scope = ExportSelection::Language;
        selection.id = found->id;
        if (options.category) {
            const QString category = options.category->trimmed();
            bool matched = false;
            db.ReadRows(QStringLiteral("SELECT ID, Category FROM Categories WHERE Language = ? ORDER BY ID"),
                        {QVariant(found->id)}, [&](const RowReader &row) {
                            // The function is called for every row, so the flag keeps the first
                            // match. If "Food" has ID 4 and "food" has ID 9, ID 4 is exported.
                            if (!matched &&
                                row.text(QStringLiteral("Category")).compare(category, Qt::CaseInsensitive) == 0) {
                                selection.scope = ExportSelection::Category;
                                selection.id = row.integer(QStringLiteral("ID"));
                                matched = true;
                            }
                        });
            if (!matched)
                throw Failure(QStringLiteral("\"%1\" has no category named \"%2\".").arg(found->name, category));
        }
    } else if (kvtml) {
        // Without --language the choice is clear only when the database holds exactly one
        // language. None at all is refused too, which keeps first() below from being called on an
        // empty list.
        if (languages.size() != 1)
            throw Usage{QStringLiteral("A KVTML file holds one language: give --language NAME.")};
        selection.scope = ExportSelection::Language;
        selection.id = languages.first().id;
    }
    const int words = kvtml ? exportKvtml(db, options.exportFile, selection)
                            : exportTsv(db, options.exportFile, selection);
    // The word and the file name go in together in one call, so a "%3" within the file name is not
    // taken for a place to fill.
    out << QStringLiteral("%1 %2 exported to %3")
               .arg(words)
               .arg(words == 1 ? QStringLiteral("word") : QStringLiteral("words"), options.exportFile)
        << Qt::endl;
    return CommandLine::Success;
}

// Finds the language and category the options name, as export does.
void printScope(const Options &options, Database &db, QChar *kind, qint64 *id)
{
    *kind = QLatin1Char('R');
    *id = 0;
    // Leaves the kind R with ID 0, which prints every word. No category is lost here, because
    // parse refuses --category without --language when printing.
    if (!options.language)
        return;
    const QString wanted = options.language->trimmed();
    const QList<LanguageName> languages = languageNames(db);
    const auto found = std::find_if(languages.cbegin(), languages.cend(), [&wanted](const LanguageName &l) {
        return l.name.compare(wanted, Qt::CaseInsensitive) == 0;
    });
    if (found == languages.cend())
        throw Failure(QStringLiteral("There is no language named \"%1\".").arg(wanted));
    *kind = QLatin1Char('S');
    *id = found->id;
    if (!options.category)
        return;
    const QString category = options.category->trimmed();
    bool matched = false;
    db.ReadRows(QStringLiteral("SELECT ID, Category FROM Categories WHERE Language = ? ORDER BY ID"),
                {QVariant(found->id)}, [&](const RowReader &row) {
                    // Keeps the lowest ID when several names differ only in letter case, since the
                    // rows come ordered by ID.
                    if (!matched && row.text(QStringLiteral("Category")).compare(category, Qt::CaseInsensitive) == 0) {
                        *kind = QLatin1Char('T');
                        *id = row.integer(QStringLiteral("ID"));
                        matched = true;
                    }
                });
    if (!matched)
        throw Failure(QStringLiteral("\"%1\" has no category named \"%2\".").arg(found->name, category));
}

// Merges the other computers' snapshots and writes this one's, in one line.
int runSync(const Options &options, Database &db, QTextStream &out, QTextStream &err)
{
    Registry registry;
    // Settled before the run, so that with --new-sync-id the merge and this computer's snapshot
    // already go under the new id.
    const Sync::Identity me = options.newSyncId ? Sync::renewId(registry) : Sync::identity(registry);
    // A folder from the command line goes before the one in the settings and is not stored here.
    const QString folder = options.syncFolder.isEmpty() ? Sync::folder(registry) : options.syncFolder;
    const Sync::Outcome outcome = Sync::run(db, folder, me);
    out << outcome.summary << Qt::endl;
    for (const QString &problem : outcome.problems)
        err << "velko-vocabulary: " << problem << Qt::endl;
    if (outcome.sameId)
        err << "velko-vocabulary: run --sync --new-sync-id on one of the two computers." << Qt::endl;
    // The summary is printed in either case, but a single problem is enough to make the exit code
    // Failed, so a script notices it.
    return outcome.problems.isEmpty() ? CommandLine::Success : CommandLine::Failed;
}

// Builds the whole PDF in memory and writes it at the end, so a failure while it is being made
// comes before the target file is written.
int runPrint(const Options &options, Database &db, QTextStream &out, const CommandLine::PdfMaker &makePdf)
{
    // The maker is handed in by the caller and may be empty; this is asked first, before the
    // target or the database is looked at.
    if (!makePdf)
        throw Failure(QStringLiteral("Printing is not available in this program."));
    // A target that cannot take the file is refused before the work.
    if (const QString why = unfitTarget(options.printFile, db.fileName()); !why.isEmpty())
        throw Failure(QStringLiteral("%1: %2").arg(options.printFile, why));
    QChar kind;
    qint64 id = 0;
    printScope(options, db, &kind, &id);
    const QByteArray bytes = makePdf(db, kind, id, options.layout.value_or(QStringLiteral("list")),
                                     options.direction.value_or(QStringLiteral("english")));
    // Gives the reason for a failure, or an empty text when all went well. The earlier look at the
    // target does not replace this, as writing itself can still fail.
    if (const QString why = writeWholeFile(options.printFile, bytes, db.fileName()); !why.isEmpty())
        throw Failure(QStringLiteral("%1: %2").arg(options.printFile, why));
    out << QStringLiteral("Printed to %1").arg(options.printFile) << Qt::endl;
    return CommandLine::Success;
}

} // namespace

namespace CommandLine {

// Looks only at option names and does not parse, so it throws no Usage and can be asked before
// run. It finds "--print-pdf=x.pdf" as well as the form with a blank.
bool printRequested(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (optionName(arguments.at(i)) == QLatin1String("--print-pdf"))
            return true;
    }
    return false;
}

// One known option is enough, wherever it stands. An unknown one alone gives false; beside a known
// one it gives true, and parse then refuses it.
bool requested(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (ownOptions.contains(optionName(arguments.at(i))))
            return true;
    }
    return false;
}

// Written by hand, so it has to be kept in step with parse, with the defaults in runPrint and with
// the exit codes that run returns.
QString helpText()
{
    return QStringLiteral(
        "Usage: velko-vocabulary [options]\n"
        "Without options the program starts its window.\n"
        "\n"
        "  --import FILE...      Import word lists (.tsv, .txt, .csv or .kvtml), Anki\n"
        "                        packages (.apkg, .colpkg) with their review history, or\n"
        "                        another learner's vocabulary database (.mdb).\n"
        "  --export FILE         Export words to FILE (.tsv, or .kvtml for one language).\n"
        "  --language NAME       Import: the words' language (needed when the file names none).\n"
        "                        Export: only this language.\n"
        "  --category NAME       Import: put every word into this category\n"
        "                        (default: the file's lessons, else one named after the file).\n"
        "                        Export: only this category of --language.\n"
        "  --split-articles      Import: take a leading article off each foreign word.\n"
        "  --keep-duplicates     Import: store words already in their category again\n"
        "                        (by default they are skipped; --skip-duplicates says so).\n"
        "  --encoding NAME       Import: read text files as UTF-8, UTF-16LE, UTF-16BE or\n"
        "                        Windows-1252 (default: found in each file).\n"
        "  --with-answers        Import from a .mdb: its words' recorded answers come too.\n"
        "  --alternatives SEP    Import: the file separates a word's alternatives with SEP,\n"
        "                        \", \" or \"/\"; they are stored separated by \"; \".\n"
        "  --print-pdf FILE      Print words to a PDF file: every word, or only --language\n"
        "                        NAME, or only --category NAME of --language.\n"
        "  --layout NAME         Print: list (the default), test (a test sheet with the\n"
        "                        answers at the end) or cards (flash cards, front and back).\n"
        "  --direction NAME      Print: the side a test sheet asks: english (the default),\n"
        "                        foreign or mixed.\n"
        "  --sync [FOLDER]       Merge the other computers' snapshots in FOLDER (default: the\n"
        "                        sync folder of Options) and write this computer's own.\n"
        "  --new-sync-id         Sync: give this computer a new id first (after a copied disk).\n"
        "  --database PATH       Work on this database instead of the one in the settings.\n"
        "  --help                Show this text.\n"
        "\n"
        "Exit codes: 0 done, 1 failed, 2 wrong arguments.\n");
}

// The only place where Usage and Failure are caught; exceptions of other types pass through to the
// caller.
int run(const QStringList &arguments, QTextStream &out, QTextStream &err, const PdfMaker &makePdf)
{
    Options options;
    try {
        removeAnkiLeftovers();
        options = parse(arguments);
        // Returns before a database is opened, so help also works where there is none. The help
        // text ends without Qt::endl, hence the flush.
        if (options.help) {
            out << helpText();
            out.flush();
            return Success;
        }
        // The settings are read only when --database is not given.
        const QString path = options.database ? *options.database : settingsDatabase();
        std::unique_ptr<Database> db = Database::open(path);
        // Goes to the error stream and does not stop the command.
        if (!db->schemaNote().isEmpty())
            err << "velko-vocabulary: " << db->schemaNote() << Qt::endl;
        const int code = options.syncing   ? runSync(options, *db, out, err)
                         : options.importing ? runImport(options, *db, out, err)
                         : options.printing ? runPrint(options, *db, out, makePdf)
                                            : runExport(options, *db, out);
        // Stands inside the try, so a Failure thrown while closing would be reported as Failed and
        // the command's own code would not be returned.
        db->Close();
        return code;
    } catch (const Usage &usage) {
        err << "velko-vocabulary: " << usage.message << Qt::endl << "Try --help." << Qt::endl;
        return UsageError;
    } catch (const Failure &failure) {
        err << "velko-vocabulary: " << failure.message() << Qt::endl;
        return Failed;
    }
}

} // namespace CommandLine
