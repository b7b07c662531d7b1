// KVTML files made to hurt the reader: nesting that once ran the stack out,
// lesson paths and identifier tables that grew with the square of the file,
// entity declarations, and files that are cut short or are not XML.  Each
// file is read in a child process, as the import reads it (the reader, then
// the table the preview and the importer use), so that a crash or a run on
// memory fails the row instead of the whole program, and the child's peak
// memory can be held against the file's size.
#include "app/Failure.h"
#include "interop/ImportTable.h"
#include "interop/KvtmlReader.h"
#include "common/TestMain.h"

#include <QFile>
#include <QtTest>

#include <csignal>
#include <new>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// This process's resident and virtual size, in KiB.
qint64 statusKB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

struct Outcome
{
    QString result;      // what the reader said, or how the child ended
    qint64 growthKB = 0; // the child's peak resident memory above its own at the start
};

void writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

// Reads `xml` in a child process with its address space capped 2 GiB above
// the parent's, so that a file that would take many gigabytes ends the
// child, not the machine.
Outcome readInChild(const QByteArray &xml)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {QStringLiteral("no pipe"), 0};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // A forked child's resident size starts below its parent's (pages of
        // the libraries not yet touched): its growth counts from its own.
        writeAll(fds[1], QByteArray::number(statusKB("VmRSS:")) + '\n');
        // A crash here is the row's answer, not the test program's: no
        // stack trace from QtTest's handler, the child just ends.
        for (const int crash : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE})
            std::signal(crash, SIG_DFL);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = rlim_t(statusKB("VmSize:") + 2 * 1024 * 1024) * 1024;
        ::setrlimit(RLIMIT_AS, &limit);
        QString said;
        try {
            const ImportTable table = tableFromKvtml(readKvtml(xml), QStringLiteral("hostile.kvtml"));
            qsizetype longest = 0;
            for (const ImportRecord &record : table.records)
                longest = std::max(longest, record.lesson.size());
            said = QStringLiteral("read %1 entries, %2 languages, longest lesson %3 letters")
                       .arg(table.records.size())
                       .arg(table.columns.size())
                       .arg(longest);
        } catch (const Failure &failure) {
            said = QStringLiteral("refused: ") + failure.message();
        } catch (const std::bad_alloc &) {
            said = QStringLiteral("ran out of memory");
        }
        writeAll(fds[1], said.toUtf8());
        ::_exit(0);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        return {QStringLiteral("no child"), 0};
    }
    QByteArray said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            said.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    Outcome outcome;
    const qsizetype newline = said.indexOf('\n');
    outcome.growthKB = qint64(usage.ru_maxrss) - said.left(newline).toLongLong();
    said = said.mid(newline + 1);
    if (WIFSIGNALED(status))
        outcome.result = QStringLiteral("died of signal %1 (%2)").arg(WTERMSIG(status)).arg(strsignal(WTERMSIG(status)));
    else
        outcome.result = QString::fromUtf8(said);
    return outcome;
}

QByteArray repeated(const QByteArray &piece, int times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Lesson containers nested `depth` deep, one opening tag a line (the
// root and <lessons> on line 1, container n on line n + 1), each named
// `name`; the deepest lists the one entry.
QByteArray nestedLessons(int depth, const QByteArray &name, const char *tree = "lessons")
{
    const QByteArray open = "<container>" + (name.isEmpty() ? QByteArray() : "<name>" + name + "</name>") + "\n";
    return "<kvtml version=\"2.0\"><" + QByteArray(tree) + ">\n" + repeated(open, depth) + "<entry id=\"0\"/>" +
           repeated("</container>", depth) + "</" + QByteArray(tree) +
           "><entries><entry id=\"0\"><translation id=\"0\"><text>dog</text></translation></entry></entries></kvtml>";
}

QByteArray identifiersByEntries(int identifiers, int entries, bool entriesFirst = false)
{
    QByteArray declared = "<identifiers>";
    for (int i = 0; i < identifiers; ++i)
        declared += "<identifier id=\"" + QByteArray::number(i) + "\"/>\n";
    declared += "</identifiers>";
    QByteArray listed = "<entries>";
    for (int i = 0; i < entries; ++i)
        listed += "<entry id=\"" + QByteArray::number(i) + "\"/>\n";
    listed += "</entries>";
    return "<kvtml version=\"2.0\">" + (entriesFirst ? listed + declared : declared + listed) + "</kvtml>";
}

const QByteArray small = "<?xml version=\"1.0\"?>\n<kvtml version=\"2.0\">\n<identifiers><identifier id=\"0\"><name>English</name>"
                         "</identifier></identifiers>\n<entries>\n<entry id=\"0\"><translation id=\"0\"><text>dog</text>"
                         "</translation></entry>\n</entries>\n</kvtml>\n";

} // namespace

class tst_KvtmlHostile : public QObject
{
    Q_OBJECT
private slots:
    void hostile_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("result");

        // The nesting a file may have is bounded; the refusal names where it went too deep.
        QTest::addRow("50,000 nested lesson containers")
            << nestedLessons(50000, QByteArray())
            << "refused: Line 102, column 11: The lessons are nested more than 100 levels deep.";
        QTest::addRow("10,000 nested lessons with 100-letter names")
            << nestedLessons(10000, QByteArray(100, 'x'))
            << "refused: Line 102, column 11: The lessons are nested more than 100 levels deep.";
        QTest::addRow("50,000 nested word types") << nestedLessons(50000, QByteArray(), "wordtypes")
                                                  << "refused: Line 102, column 11: The word types are nested more "
                                                     "than 100 levels deep.";
        // At the bound, with long names: the lesson's path is made once, for
        // the lesson that holds a word, not once for every level above it.
        QTest::addRow("100 nested lessons with 100,000-letter names")
            << nestedLessons(100, QByteArray(100000, 'x'))
            << "read 1 entries, 0 languages, longest lesson 10000297 letters";
        // The XML reader's own memory for open elements is bounded as well.
        QTest::addRow("100,000 nested unknown elements")
            << "<kvtml version=\"2.0\"><information>" + repeated("<x>", 100000) + repeated("</x>", 100000) +
                   "</information></kvtml>"
            << "refused: Line 1, column 799: Elements are nested more than 256 levels deep.";

        // Every entry has a cell for every language in the table the import
        // works on: the two together may not outgrow the file.
        QTest::addRow("5,000 identifiers by 5,000 entries")
            << identifiersByEntries(5000, 5000)
            << "refused: Line 10001, column 18: 5000 languages by 5000 entries make 25000000 places for words, "
               "more than a file of 212855 bytes can fill.";
        QTest::addRow("5,000 entries before 5,000 identifiers")
            << identifiersByEntries(5000, 5000, true)
            << "refused: Line 10001, column 22: 5000 languages by 5000 entries make 25000000 places for words, "
               "more than a file of 212855 bytes can fill.";
        QTest::addRow("20 identifiers by 1,000 entries")
            << identifiersByEntries(20, 1000) << "read 1000 entries, 20 languages, longest lesson 0 letters";

        QTest::addRow("billion laughs")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE kvtml [\n <!ENTITY a \"lol\">\n"
                          " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                          " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
                          " <!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n <!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n"
                          " <!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\n <!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">\n"
                          "]>\n<kvtml version=\"2.0\"><information><title>&i;</title></information></kvtml>")
            << "refused: Line 12, column 2: Entity declarations are not accepted.";
        QTest::addRow("parameter entity")
            << QByteArray("<!DOCTYPE kvtml [<!ENTITY % p \"<!ENTITY x 'lol'>\"> %p;]>\n"
                          "<kvtml version=\"2.0\"><information><title>&x;</title></information></kvtml>")
            << "refused: Line 1, column 56: Entity declarations are not accepted.";

        QTest::addRow("cut short") << small.left(small.size() - 30)
                                   << "refused: Line 5, column 63: Premature end of document.";
        QTest::addRow("not XML") << QByteArray("dog\tHund\ncat\tKatze\n")
                                 << "refused: Line 1, column 1: Start tag expected.";
        QTest::addRow("binary") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10)
                                << "refused: Line 1, column 1: Start tag expected.";
    }
    void hostile()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, result);
        const Outcome outcome = readInChild(xml);
        QCOMPARE(outcome.result, result);
        // Generous: a few times the file for the reader's and the table's
        // copies, and room for the allocator.  The quadratic shapes took
        // hundreds of times the file, gigabytes.
        const qint64 boundKB = 64 * 1024 + 20 * xml.size() / 1024;
        QVERIFY2(outcome.growthKB <= boundKB,
                 qPrintable(QStringLiteral("%1 KiB for a file of %2 KiB").arg(outcome.growthKB).arg(xml.size() / 1024)));
    }
};

VELKO_TEST_GUILESS_MAIN(tst_KvtmlHostile)
#include "tst_kvtmlhostile.moc"
