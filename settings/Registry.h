#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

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
// ERROR_ACCESS_DENIED) and is never overwritten.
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

private:
    struct Value
    {
        QString name; // empty for the key's default value
        quint32 type = Reg::REG_NONE;
        QByteArray data;
    };
    struct KeyEntry
    {
        QString path; // "HKEY_CURRENT_USER\Software\..."
        QList<Value> values;
    };
    using Store = QList<KeyEntry>;

    // Reads the whole file into `store`; a missing file is an empty store.
    long load(Store &store) const;
    long save(const Store &store) const;

    QString m_filePath;
    Store m_store; // as read by the last CreateKeyEx, with this object's changes
    QHash<Key, QString> m_open; // open handles and their full key paths
    Key m_nextKey = 0x100;
};
