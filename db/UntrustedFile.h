#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>

class RowReader;
struct sqlite3;

// A database file the program did not make (another learner's vocabulary,
// a collection from elsewhere), opened as SQLite advises for files that may
// have been made to do harm:
// - the file is read once, by the descriptor that was checked (a regular
//   file, not empty, not too big, not the open vocabulary database nor a
//   file SQLite keeps beside it), into a private copy in a private
//   temporary folder; its -journal and -wal never come along, and a file in
//   write-ahead mode is read as the main file holds it;
// - the copy is opened read-only and immutable, with every setting of
//   ConnectionSafety (trusted_schema off, defensive, no fts3_tokenizer
//   pointer, the statement bound), triggers and views switched off on the
//   connection, cell_size_check on, no memory mapping, and limits on the
//   length of values, statements, expressions and joins;
// - PRAGMA quick_check runs first, and a file it finds fault with is
//   refused with the check's own words.
// Nothing of the file's schema can then run: reading its tables runs no
// trigger, no view and no function of its making.  The copy goes with the
// object.
class UntrustedFile
{
public:
    // `openDatabase`: the vocabulary database open now, refused as a source
    // however it is reached (a link, another name).  Throws Failure naming
    // `path` and why.
    static std::unique_ptr<UntrustedFile> open(const QString &path, const QString &openDatabase = QString());
    ~UntrustedFile();
    UntrustedFile(const UntrustedFile &) = delete;
    UntrustedFile &operator=(const UntrustedFile &) = delete;

    // Reads a SELECT's rows, as Database::ReadRows does.
    void ReadRows(const QString &sql, const QVariantList &parameters,
                  const std::function<void(const RowReader &)> &visit);
    // The file's tables (views are off: they read as missing).
    QStringList tables();
    // The columns of one of its tables, lower case.
    QStringList columns(const QString &table);

    // The settings above, and the check, made on a connection to a private
    // copy opened read-only by another reader of files from elsewhere (an
    // Anki collection): `beforeCheck` registers what the file's schema needs
    // to be checked (a collation).  Throws Failure with the reason, naming
    // `what`.
    static void makeSafe(sqlite3 *handle, const QString &what, int longestValue = maxValueLength,
                         const std::function<void(sqlite3 *)> &beforeCheck = {});

    // The private folders an earlier run left behind when it was killed
    // while it read a file (their process is gone): removed.  Each open does
    // it first; the start-up may call it too.
    static void removeLeftovers();
    // The same for folders named `prefix` + pid + "-" + anything in the
    // temporary folder, which other readers of files from elsewhere make.
    static void removeLeftoverFolders(const QString &prefix);

    // Larger files are refused before they are copied.
    static constexpr qint64 maxFileSize = 512LL * 1024 * 1024;
    // The longest text or blob a value may hold.
    static constexpr int maxValueLength = 1'000'000;

private:
    UntrustedFile() = default;
    QString m_path;
    std::unique_ptr<QTemporaryDir> m_folder;
    sqlite3 *m_handle = nullptr;
};
