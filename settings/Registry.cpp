#include "settings/Registry.h"

#include "app/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

using namespace Reg;

namespace {

const QString rootKey = QStringLiteral("HKEY_CURRENT_USER");
constexpr char header[] = "REGEDIT4";
// What the registry editor writes nowadays, in UTF-16 with a byte-order mark;
// its hex data of text types holds UTF-16 too.
constexpr char unicodeHeader[] = "Windows Registry Editor Version 5.00";
// regedit wraps long hex data before this column.
constexpr qsizetype hexLineWidth = 76;

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// True when `key` is `path` itself or one of the keys above it.
bool isKeyOf(const QString &key, const QString &path)
{
    if (sameName(key, path))
        return true;
    return path.size() > key.size() && path.at(key.size()) == QLatin1Char('\\') &&
           sameName(path.left(key.size()), key);
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Whole lines that readers of these files pass over.
bool isCommentLine(const QByteArray &trimmedLine)
{
    return trimmedLine.startsWith(';') || trimmedLine.startsWith('#');
}

// What is left of a line after a value: nothing, or a "; comment".
bool isEndOfLine(const QByteArray &rest)
{
    const QByteArray tail = rest.trimmed();
    return tail.isEmpty() || tail.startsWith(';');
}

// Where the key of a "[...]" line ends: at the first ']' that only blanks or
// a comment follow, or -1.  One pass: trying each ']' in turn against the
// rest of the line made a line of many of them take seconds.
qsizetype keyEnd(const QByteArray &line)
{
    // What QByteArray::trimmed() takes away, as isEndOfLine() sees it.
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    qsizetype at = 0;
    while ((at = line.indexOf(']', at)) >= 0) {
        const qsizetype close = at;
        for (++at; at < line.size() && isSpace(line.at(at)); ++at) {
        }
        if (at == line.size() || line.at(at) == ';')
            return close;
    }
    return -1;
}

// `chunk` without its "; comment", for data that holds no quotes.
QByteArray withoutComment(QByteArray chunk)
{
    if (const qsizetype semicolon = chunk.indexOf(';'); semicolon >= 0)
        chunk.truncate(semicolon);
    return chunk.trimmed();
}

// The file's text as UTF-8, whatever encoding its byte-order mark names.
QByteArray asUtf8(const QByteArray &raw, bool &ok)
{
    ok = true;
    const auto decode = [&](QStringDecoder::Encoding encoding) {
        QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(QByteArrayView(raw).sliced(2));
        ok = !decoder.hasError() && raw.size() % 2 == 0;
        return text.toUtf8();
    };
    if (raw.startsWith("\xFF\xFE"))
        return decode(QStringDecoder::Utf16LE);
    if (raw.startsWith("\xFE\xFF"))
        return decode(QStringDecoder::Utf16BE);
    if (raw.startsWith("\xEF\xBB\xBF"))
        return raw.mid(3);
    return raw;
}

// Text data the way the program's string reads expect it: UTF-8, with the
// NULs it had.  Data that is no UTF-16 is kept as it was.
QByteArray utf16ToUtf8(const QByteArray &data)
{
    if (data.size() % 2 != 0)
        return data;
    QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(data);
    return decoder.hasError() ? data : text.toUtf8();
}

// A string keeps no trailing NULs, so it reads back alike however it was stored.
QByteArray normalised(quint32 type, QByteArray data)
{
    if (type == REG_SZ) {
        while (!data.isEmpty() && data.back() == '\0')
            data.chop(1);
    }
    return data;
}

// Text that can stand between quotes on one line of the file.
bool isPlainText(const QByteArray &bytes)
{
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return false;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

QByteArray quoted(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// ---- reading the file

// One pass over the file's text (UTF-8, without a byte-order mark).  Every
// failure leaves `ok` false; the caller then treats the whole file as damaged.
// Blank lines, comment lines, CRLF line ends and a "; comment" after a value
// are read as the registry editor reads them.
class Parser
{
public:
    explicit Parser(const QByteArray &text) : m_text(text) {}

    template <typename Store, typename KeyEntry, typename Value>
    bool parse(Store &store)
    {
        bool seenHeader = false;
        KeyEntry *section = nullptr;
        // Keys and values are found again by their folded names: a search
        // through everything read so far per line made a file of a few
        // megabytes take minutes.
        // One table of values for all keys, by key and folded name: a table
        // per key made a file of many small keys cost three times a plain
        // one, most of it in making and freeing those tables.
        QHash<QString, qsizetype> sections;
        QHash<std::pair<qsizetype, QString>, qsizetype> values;
        qsizetype sectionIndex = -1;
        while (nextLine()) {
            const QByteArray line = m_line.trimmed();
            if (line.isEmpty() || isCommentLine(line))
                continue;
            if (!seenHeader) {
                if (line == unicodeHeader)
                    m_unicode = true;
                else if (line != header)
                    return false;
                seenHeader = true;
                continue;
            }
            if (line.startsWith('[')) {
                const qsizetype close = keyEnd(line);
                if (close < 2 || line.at(1) == '-')
                    return false;
                const QString path = QString::fromUtf8(line.mid(1, close - 1));
                const QString folded = path.toCaseFolded();
                auto known = sections.constFind(folded);
                if (known == sections.cend()) {
                    store.append(KeyEntry{path, {}});
                    known = sections.insert(folded, store.size() - 1);
                }
                sectionIndex = *known;
                section = &store[sectionIndex];
                continue;
            }
            if (!section)
                return false;
            Value value;
            const qsizetype lineStart = m_lineStart;
            if (!parseValue(line, value.name, value.type, value.data)) {
                // One value a hand edit got wrong leaves the rest of the file
                // as good as it was: that value alone is left out, and its
                // lines are kept as written.  A line whose name cannot be
                // read is no value at all, and the file is damaged.
                qsizetype dataStart = 0;
                if (!readName(line, value.name, dataStart))
                    return false;
                skipContinuation(line.mid(dataStart));
                value = Value{value.name, REG_NONE, {}, {}};
                value.unreadable = m_text.mid(lineStart, m_lineEnd - lineStart);
            } else {
                value.data = normalised(value.type, value.data);
            }
            auto named = std::make_pair(sectionIndex, value.name.toCaseFolded());
            if (const auto old = values.constFind(named); old != values.cend()) {
                section->values[*old] = value;
            } else {
                values.insert(std::move(named), section->values.size());
                section->values.append(value);
            }
        }
        return true;
    }

private:
    bool nextLine()
    {
        if (m_pos >= m_text.size())
            return false;
        qsizetype end = m_text.indexOf('\n', m_pos);
        if (end < 0)
            end = m_text.size();
        m_lineStart = m_pos;
        m_line = m_text.mid(m_pos, end - m_pos);
        if (m_line.endsWith('\r'))
            m_line.chop(1);
        m_lineEnd = m_lineStart + m_line.size();
        m_pos = end + 1;
        return true;
    }

    // The line a backslash continues, unless it begins a key: a key is
    // never part of a value, and is left for the next line read.
    bool nextContinuation()
    {
        const qsizetype pos = m_pos, lineStart = m_lineStart, lineEnd = m_lineEnd;
        const QByteArray line = m_line;
        if (!nextLine())
            return false;
        if (!m_line.trimmed().startsWith('['))
            return true;
        m_pos = pos;
        m_lineStart = lineStart;
        m_lineEnd = lineEnd;
        m_line = line;
        return false;
    }

    // The name a value line begins with (`"Name"=` or `@=`), and where the
    // data after the equals sign begins.
    static bool readName(const QByteArray &line, QString &name, qsizetype &dataStart)
    {
        name.clear();
        qsizetype pos = 0;
        QByteArray rawName;
        if (line.at(0) == '@')
            pos = 1;
        else if (unquote(line, pos, rawName))
            name = QString::fromUtf8(rawName);
        else
            return false;
        while (pos < line.size() && isBlank(line.at(pos)))
            ++pos;
        dataStart = pos + 1;
        return pos < line.size() && line.at(pos) == '=';
    }

    // After hex data that could not be read: the lines that a backslash at
    // the end of the one before continues belong to it, up to the first
    // that ends without one.
    void skipContinuation(const QByteArray &data)
    {
        if (!data.trimmed().startsWith("hex"))
            return;
        while (withoutComment(m_line).endsWith('\\') && nextContinuation()) {
        }
    }

    // A quoted text from `pos` on, with \\ and \" undone.
    static bool unquote(const QByteArray &line, qsizetype &pos, QByteArray &out)
    {
        if (pos >= line.size() || line.at(pos) != '"')
            return false;
        for (++pos; pos < line.size(); ++pos) {
            const char c = line.at(pos);
            if (c == '"') {
                ++pos;
                return true;
            }
            if (c == '\\') {
                if (++pos >= line.size())
                    return false;
                const char escaped = line.at(pos);
                if (escaped != '\\' && escaped != '"')
                    return false;
                out += escaped;
            } else {
                out += c;
            }
        }
        return false;
    }

    bool parseValue(const QByteArray &line, QString &name, quint32 &type, QByteArray &data)
    {
        qsizetype pos = 0;
        if (line.at(0) == '@') {
            pos = 1;
        } else {
            QByteArray rawName;
            if (!unquote(line, pos, rawName))
                return false;
            name = QString::fromUtf8(rawName);
        }
        while (pos < line.size() && isBlank(line.at(pos)))
            ++pos;
        if (pos >= line.size() || line.at(pos) != '=')
            return false;
        const QByteArray rest = line.mid(pos + 1).trimmed();
        if (rest.startsWith('"')) {
            qsizetype at = 0;
            if (!unquote(rest, at, data) || !isEndOfLine(rest.mid(at)))
                return false;
            type = REG_SZ;
            return true;
        }
        if (rest.startsWith("dword:")) {
            const QByteArray digits = withoutComment(rest.mid(6));
            if (digits.isEmpty() || digits.size() > 8)
                return false;
            quint32 number = 0;
            for (const char c : digits) {
                if (!isHexDigit(c))
                    return false;
                number = number << 4 | quint32(hexValue(c));
            }
            type = REG_DWORD;
            data.resize(4);
            for (int i = 0; i < 4; ++i)
                data[i] = char(number >> (8 * i) & 0xFF);
            return true;
        }
        qsizetype at = 0;
        if (rest.startsWith("hex:")) {
            type = REG_BINARY;
            at = 4;
        } else if (rest.startsWith("hex(")) {
            const qsizetype close = rest.indexOf("):");
            if (close < 5 || close > 12)
                return false;
            quint32 number = 0;
            for (qsizetype i = 4; i < close; ++i) {
                if (!isHexDigit(rest.at(i)))
                    return false;
                number = number << 4 | quint32(hexValue(rest.at(i)));
            }
            type = number;
            at = close + 2;
        } else {
            return false;
        }
        if (!parseHex(rest.mid(at), data))
            return false;
        // Text types hold UTF-16 in the newer format; the program reads text
        // in this platform's encoding, as the registry gives it to programs
        // that ask for narrow strings.
        if (m_unicode && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ))
            data = utf16ToUtf8(data);
        return true;
    }

    // "aa,bb,..." that may go on over lines ending in a backslash.
    bool parseHex(QByteArray chunk, QByteArray &data)
    {
        bool expectByte = true;
        for (;;) {
            chunk = withoutComment(chunk);
            const bool continues = chunk.endsWith('\\');
            if (continues)
                chunk.chop(1);
            qsizetype i = 0;
            while (i < chunk.size()) {
                const char c = chunk.at(i);
                if (isBlank(c)) {
                    ++i;
                } else if (c == ',') {
                    if (expectByte)
                        return false;
                    expectByte = true;
                    ++i;
                } else if (isHexDigit(c)) {
                    if (!expectByte)
                        return false;
                    int byte = hexValue(c);
                    ++i;
                    if (i < chunk.size() && isHexDigit(chunk.at(i)))
                        byte = byte << 4 | hexValue(chunk.at(i++));
                    data += char(byte);
                    expectByte = false;
                } else {
                    return false;
                }
            }
            if (!continues)
                return !expectByte || data.isEmpty();
            if (!nextContinuation())
                return false;
            chunk = m_line;
        }
    }

    const QByteArray &m_text;
    qsizetype m_pos = 0;
    QByteArray m_line;
    qsizetype m_lineStart = 0, m_lineEnd = 0; // of m_line in m_text, without its line end
    bool m_unicode = false;
};

// A file changed less than this long ago may change again without its times
// moving: they advance in ticks of the file system's clock (a jiffy here,
// two seconds on a FAT stick).
constexpr qint64 settlingNs = 2'000'000'000;

qint64 nanosecondsOf(const timespec &time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

template <typename Stamp>
Stamp stampOf(const struct stat &info)
{
    Stamp stamp;
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    stamp.modifiedNs = nanosecondsOf(info.st_mtim);
    stamp.changedNs = nanosecondsOf(info.st_ctim);
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Any later change of the content then moves the modification time.
    stamp.valid = nanosecondsOf(now) - stamp.modifiedNs >= settlingNs;
    return stamp;
}

// ---- writing the file

void appendHex(QByteArray &out, qsizetype lineStart, const QByteArray &data)
{
    static const char digits[] = "0123456789abcdef";
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(data.at(i));
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
        if (i + 1 < data.size()) {
            out += ',';
            if (out.size() - lineStart > hexLineWidth) {
                out += "\\\n  ";
                lineStart = out.size() - 2;
            }
        }
    }
}

} // namespace

Registry::Registry(QString filePath) : m_filePath(std::move(filePath))
{
    if (m_filePath.isEmpty())
        m_filePath = defaultFilePath();
}

QString Registry::defaultFilePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.config");
    return folder + QStringLiteral("/velko-SOFTWARE/velko-VOCABULARY.reg");
}

Registry::Stamp Registry::currentStamp() const
{
    struct stat info = {};
    if (::stat(QFile::encodeName(m_filePath).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return Stamp();
    return stampOf<Stamp>(info);
}

long Registry::load(Store &store, Stamp *stamp)
{
    store.clear();
    if (stamp)
        *stamp = Stamp();
    // Opened without waiting and checked on the open file: a pipe or a
    // device by the file's name must neither block start-up nor be read
    // without end, and what was checked is what is read.
    const QByteArray nativePath = QFile::encodeName(m_filePath);
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // No file yet (nor, perhaps, its folder): an empty store, made on
        // the first write.
        if (errno == ENOENT || errno == ENOTDIR)
            return ERROR_SUCCESS;
        return ERROR_ACCESS_DENIED;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return ERROR_ACCESS_DENIED;
    }
    if (info.st_size > MaximumFileSize) {
        ::close(fd);
        return ERROR_BADDB;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return ERROR_ACCESS_DENIED;
    }
    ++m_fileReads;
    // Read what the opened file holds (and one byte more, to notice a file
    // growing meanwhile), not the largest size allowed: that buffer would be
    // 16 MB for every read of a file of a few hundred bytes.
    const QByteArray raw = file.read(qMin(qint64(info.st_size), MaximumFileSize) + 1);
    if (raw.size() > MaximumFileSize)
        return ERROR_BADDB;
    // A file just written changes its times for a while yet, so its stamp
    // cannot vouch for it and each open reads it again; the same bytes need
    // not be parsed again, which for a large file is most of start-up.
    if (m_parsedValid && raw == m_parsedRaw) {
        store = m_parsedStore;
    } else {
        m_parsedValid = false;
        m_parsedRaw.clear();
        m_parsedStore.clear();
        bool decoded = false;
        const QByteArray text = asUtf8(raw, decoded);
        Parser parser(text);
        if (!decoded || !parser.parse<Store, KeyEntry, Value>(store)) {
            store.clear();
            return ERROR_BADDB;
        }
        m_parsedRaw = raw;
        m_parsedStore = store;
        m_parsedValid = true;
    }
    for (const KeyEntry &entry : std::as_const(store)) {
        for (const Value &value : entry.values) {
            if (value.unreadable.isEmpty())
                continue;
            const bool known = std::any_of(m_unreadable.cbegin(), m_unreadable.cend(), [&](const auto &noted) {
                return sameName(noted.first, entry.path) && sameName(noted.second, value.name);
            });
            if (!known)
                m_unreadable.append({entry.path, value.name});
        }
    }
    // Taken from the file that was read, so a replacement that came after
    // the open is told apart; one that grew meanwhile is read again.
    if (stamp && qint64(raw.size()) == qint64(info.st_size))
        *stamp = stampOf<Stamp>(info);
    return ERROR_SUCCESS;
}

long Registry::save(const Store &store) const
{
    QByteArray out = QByteArray(header) + "\n";
    for (const KeyEntry &entry : store) {
        out += "\n[" + entry.path.toUtf8() + "]\n";
        for (const Value &value : entry.values) {
            if (!value.unreadable.isEmpty()) {
                out += value.unreadable + '\n';
                // Lines that end in a backslash would take the next value
                // in: a blank line ends them.
                if (withoutComment(value.unreadable.mid(value.unreadable.lastIndexOf('\n') + 1)).endsWith('\\'))
                    out += '\n';
                continue;
            }
            const qsizetype lineStart = out.size();
            out += value.name.isEmpty() ? QByteArray("@") : quoted(value.name.toUtf8());
            out += '=';
            if (value.type == REG_SZ && isPlainText(value.data)) {
                out += quoted(value.data);
            } else if (value.type == REG_DWORD && value.data.size() == 4) {
                quint32 number = 0;
                for (int i = 3; i >= 0; --i)
                    number = number << 8 | static_cast<unsigned char>(value.data.at(i));
                out += "dword:" + QByteArray::number(number, 16).rightJustified(8, '0');
            } else {
                out += value.type == REG_BINARY ? QByteArray("hex:")
                                                : "hex(" + QByteArray::number(value.type, 16) + "):";
                appendHex(out, lineStart, value.data);
            }
            out += '\n';
        }
    }

    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath())) {
        m_writeFailure = QStringLiteral("its folder cannot be made");
        return ERROR_PATH_NOT_FOUND;
    }
    m_writeFailure = writeWholeFile(m_filePath, out);
    return m_writeFailure.isEmpty() ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

long Registry::CreateKeyEx(const QString &subKey, Key *key, quint32 *disposition)
{
    return openKey(subKey, key, disposition, true);
}

bool Registry::madeKey(const QString &subKey) const
{
    const QString path = subKey.isEmpty() ? rootKey : rootKey + QLatin1Char('\\') + subKey;
    return std::any_of(m_madeKeys.cbegin(), m_madeKeys.cend(),
                       [&](const QString &made) { return made.compare(path, Qt::CaseInsensitive) == 0; });
}

QStringList Registry::unreadableValues(const QString &subKey) const
{
    const QString path = subKey.isEmpty() ? rootKey : rootKey + QLatin1Char('\\') + subKey;
    QStringList names;
    for (const auto &[key, name] : m_unreadable) {
        if (sameName(key, path))
            names << name;
    }
    return names;
}

long Registry::OpenKeyEx(const QString &subKey, Key *key)
{
    return openKey(subKey, key, nullptr, false);
}

long Registry::openKey(const QString &subKey, Key *key, quint32 *disposition, bool create)
{
    if (!key)
        return ERROR_INVALID_PARAMETER;
    *key = 0;
    QString path = rootKey;
    if (!subKey.isEmpty()) {
        for (const QString &part : subKey.split(QLatin1Char('\\'))) {
            if (part.isEmpty())
                return ERROR_INVALID_PARAMETER;
            for (const QChar c : part) {
                if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                    return ERROR_INVALID_PARAMETER;
            }
        }
        path += QLatin1Char('\\') + subKey;
    }

    const auto hasKey = [&path](const Store &store) {
        return std::any_of(store.cbegin(), store.cend(),
                           [&](const KeyEntry &entry) { return isKeyOf(path, entry.path); });
    };
    // Unchanged since the last read: what was read then still holds.  A key
    // that must be made is written into what the file holds just now.
    Store store;
    Stamp stamp = currentStamp();
    const bool remembered = stamp.valid && stamp == m_storeStamp;
    if (remembered)
        store = m_store;
    if (!remembered || !hasKey(store)) {
        if (const long result = load(store, &stamp); result != ERROR_SUCCESS)
            return result;
    }
    const bool exists = hasKey(store);
    if (!exists) {
        // Only opening: nothing is written, a missing key stays missing.
        if (!create)
            return ERROR_FILE_NOT_FOUND;
        store.append(KeyEntry{path, {}});
        m_storeStamp = Stamp();
        if (const long result = save(store); result != ERROR_SUCCESS)
            return result;
        stamp = Stamp();
        m_madeKeys.append(path);
    }
    m_store = std::move(store);
    m_storeStamp = stamp;
    *key = m_nextKey++;
    m_open.insert(*key, path);
    if (disposition)
        *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
}

long Registry::QueryValueEx(Key key, const QString &name, quint32 *type, char *buffer, quint32 *size)
{
    const auto open = m_open.constFind(key);
    if (open == m_open.cend())
        return ERROR_INVALID_HANDLE;
    if (buffer && !size)
        return ERROR_INVALID_PARAMETER;
    const Value *found = nullptr;
    for (const KeyEntry &entry : std::as_const(m_store)) {
        if (!sameName(entry.path, *open))
            continue;
        for (const Value &value : entry.values) {
            if (sameName(value.name, name))
                found = value.unreadable.isEmpty() ? &value : nullptr;
        }
    }
    if (!found)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = found->type;
    if (!size)
        return ERROR_SUCCESS;

    const auto length = quint32(found->data.size());
    const quint32 withNul = found->type == REG_SZ ? length + 1 : length;
    if (!buffer) {
        *size = withNul;
        return ERROR_SUCCESS;
    }
    if (*size < length) {
        *size = withNul;
        return ERROR_MORE_DATA;
    }
    if (length > 0)
        std::memcpy(buffer, found->data.constData(), length);
    if (withNul > length && *size >= withNul) {
        buffer[length] = '\0';
        *size = withNul;
    } else {
        *size = length;
    }
    return ERROR_SUCCESS;
}

long Registry::SetValueEx(Key key, const QString &name, quint32 type, const char *data, quint32 size)
{
    const auto open = m_open.constFind(key);
    if (open == m_open.cend())
        return ERROR_INVALID_HANDLE;
    if ((!data && size > 0) || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
        return ERROR_INVALID_PARAMETER;

    const Value value{name, type, normalised(type, QByteArray(data, qsizetype(size))), {}};
    // Each option is stored again as start-up restores it.  When the file is
    // unchanged since it was read and holds the value already, there is
    // nothing to write (nor to sync to the disk), nor to read again.
    if (const Stamp stamp = currentStamp(); stamp.valid && stamp == m_storeStamp && holds(m_store, *open, value))
        return ERROR_SUCCESS;

    // Changes made by another instance since the key was opened are kept:
    // the file is read again just before it is replaced.
    Store store;
    Stamp stamp;
    if (const long result = load(store, &stamp); result != ERROR_SUCCESS)
        return result;
    if (holds(store, *open, value)) {
        m_store = std::move(store);
        m_storeStamp = stamp;
        return ERROR_SUCCESS;
    }
    KeyEntry *section = nullptr;
    for (KeyEntry &entry : store) {
        if (sameName(entry.path, *open))
            section = &entry;
    }
    if (!section) {
        store.append(KeyEntry{*open, {}});
        section = &store.last();
    }
    bool replaced = false;
    for (Value &old : section->values) {
        if (sameName(old.name, name)) {
            old = value;
            replaced = true;
        }
    }
    if (!replaced)
        section->values.append(value);
    m_storeStamp = Stamp();
    if (const long result = save(store); result != ERROR_SUCCESS)
        return result;
    m_store = std::move(store);
    return ERROR_SUCCESS;
}

bool Registry::holds(const Store &store, const QString &keyPath, const Value &value)
{
    // Only the one value by that name, spelt alike: a write would change
    // what the file holds otherwise.
    int named = 0;
    bool alike = false;
    for (const KeyEntry &entry : store) {
        if (!sameName(entry.path, keyPath))
            continue;
        for (const Value &old : entry.values) {
            if (!sameName(old.name, value.name))
                continue;
            ++named;
            alike = old.name == value.name && old.type == value.type && old.data == value.data &&
                    old.unreadable.isEmpty();
        }
    }
    return named == 1 && alike;
}

long Registry::CloseKey(Key key)
{
    return m_open.remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
