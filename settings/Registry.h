#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The per-user settings store.  It keeps keys and typed values the way the
// Windows registry does and answers with the same error codes, so the
// procedures above it read like their Windows counterparts and a Windows
// build could put the real registry behind this interface.
//
// Here the store is one UTF-8 text file in REGEDIT4 syntax
// ($XDG_CONFIG_HOME/velko-SOFTWARE/velko-VOCABULARY.reg).  It also reads what
// the registry editor exports ("Windows Registry Editor Version 5.00" in
// UTF-16) and what a hand edit leaves (comments, blank lines, CRLF, a
// byte-order mark).  Every change rewrites it atomically; a write that fails
// leaves the old file as it was.  A file that cannot be parsed, and anything
// by its name that is no regular file, makes every open fail (ERROR_BADDB,
// ERROR_ACCESS_DENIED) and is never overwritten.  One value whose data cannot
// be read ("Sort"=dword: and 32 digits) spoils only itself: it reads as
// missing, its lines are written back as they were until the value is stored
// anew, and unreadableValues() names it.
//
// Opening a key reads the file only when it has changed since this object
// last read it (another instance, a hand edit): a start-up that opens the
// key a dozen times reads and parses it once.  Every write reads the file
// afresh just before it replaces it, so a change another instance made
// meanwhile is kept.
namespace Reg {
enum : long {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_WRITE_FAULT = 29,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_MORE_DATA = 234,
    ERROR_BADDB = 1009,
};
enum Type : quint32 {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
};
enum Disposition : quint32 {
    REG_CREATED_NEW_KEY = 1,
    REG_OPENED_EXISTING_KEY = 2,
};
} // namespace Reg

class Registry
{
public:
    using Key = quintptr;

    // Uses the store at `filePath`; an empty path means defaultFilePath().
    explicit Registry(QString filePath = QString());
    static QString defaultFilePath();
    QString filePath() const { return m_filePath; }

    // Creates or opens `subKey` under HKEY_CURRENT_USER; *disposition tells
    // which.  A new key is written to the file at once.  Fails with
    // ERROR_BADDB when the file cannot be parsed, ERROR_PATH_NOT_FOUND when
    // its folder cannot be made, ERROR_ACCESS_DENIED or ERROR_WRITE_FAULT when
    // it cannot be read or written.
    long CreateKeyEx(const QString &subKey, Key *key, quint32 *disposition);
    // Opens `subKey` only when the file holds it already: a missing key is
    // ERROR_FILE_NOT_FOUND, other failures as for CreateKeyEx.  Never
    // writes, for readers that must leave the settings as they found them.
    long OpenKeyEx(const QString &subKey, Key *key);
    // Reads a value into a buffer of *size bytes.  REG_SZ data is the text in
    // UTF-8 (the code page of this platform), followed by a terminating NUL
    // when the buffer has room for one; the text alone must fit.  Too small a
    // buffer: ERROR_MORE_DATA, *size set to what is needed, buffer contents
    // undefined.  A null buffer only reports the size.
    long QueryValueEx(Key key, const QString &name, quint32 *type, char *buffer, quint32 *size);
    // Stores `size` bytes of `data`.  Trailing NULs of REG_SZ data are not
    // kept: a string reads back the same whether or not it was stored with one.
    long SetValueEx(Key key, const QString &name, quint32 type, const char *data, quint32 size);
    long CloseKey(Key key);

    // A store file larger than this is taken as damaged rather than read.
    static constexpr qint64 MaximumFileSize = 16 * 1024 * 1024;

    // True when this object made `subKey` (CreateKeyEx found the file
    // without it): settings being begun now, as at a learner's first start.
    bool madeKey(const QString &subKey) const;

    // The values of `subKey` that this object's reads of the file left out
    // because their data could not be read, by name (empty for the key's
    // default value), in the order first met; kept after the value is stored
    // anew, so a start-up can still say which it replaced.
    QStringList unreadableValues(const QString &subKey) const;

    // How often this object has read the file.
    int fileReads() const { return m_fileReads; }
    // Why the last write of the file failed, in plain words ("No space left
    // on device"); empty when it did not.
    QString writeFailure() const { return m_writeFailure; }

private:
    struct Value
    {
        QString name; // empty for the key's default value
        quint32 type = Reg::REG_NONE;
        QByteArray data;
        // The value's lines as the file holds them, when its data cannot be
        // read; such a value is none to a query (type and data empty).
        QByteArray unreadable;
    };
    struct KeyEntry
    {
        QString path; // "HKEY_CURRENT_USER\Software\..."
        QList<Value> values;
    };
    using Store = QList<KeyEntry>;
    // Which version of the file was read: a replaced file is another inode,
    // an edit in place moves the times or the size.
    struct Stamp
    {
        bool valid = false;
        quint64 device = 0, inode = 0;
        qint64 size = 0, modifiedNs = 0, changedNs = 0;
        bool operator==(const Stamp &) const = default;
    };

    // Reads the whole file into `store`; a missing file is an empty store.
    // `stamp` is left invalid when the file's times cannot tell a later
    // change from this version.
    long load(Store &store, Stamp *stamp = nullptr);
    long save(const Store &store) const;
    // CreateKeyEx, or with `create` false OpenKeyEx.
    long openKey(const QString &subKey, Key *key, quint32 *disposition, bool create);
    // True when `store` holds `value` under `keyPath` exactly so.
    static bool holds(const Store &store, const QString &keyPath, const Value &value);
    Stamp currentStamp() const;

    QString m_filePath;
    Store m_store; // as read by the last CreateKeyEx, with this object's changes
    Stamp m_storeStamp; // the file m_store was read from, while it is unchanged
    int m_fileReads = 0;
    // The bytes the file held at the last parse, and what they were parsed as.
    QByteArray m_parsedRaw;
    Store m_parsedStore;
    bool m_parsedValid = false;
    QList<std::pair<QString, QString>> m_unreadable; // full key path, value name
    QList<QString> m_madeKeys; // full paths, as compared: without regard to case
    mutable QString m_writeFailure;
    QHash<Key, QString> m_open; // open handles and their full key paths
    Key m_nextKey = 0x100;
};
