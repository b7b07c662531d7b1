/*
 * Checks, on real folders, where the program works and where it finds a file shipped with it. Each
 * row lists the files that exist; the test writes them into a fresh temporary Tree and passes that
 * tree's folders to InstalledFiles, so the machine's own folders play no part. `userDataFolder`
 * gives the data folder, with a template placed in it if needed, or an empty string to stay in the
 * current folder. `programFile` gives one path, whether or not the file exists.
 */
#include "app/InstalledFiles.h"
#include "common/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An installed tree under a temporary folder: <root>/prefix/bin for the
// program, <root>/prefix/share/velko-vocabulary for what it ships, a home
// folder to start in and a data home.
class Tree
{
public:
    // QVERIFY leaves the function with a plain `return`, so it fits constructors and void
    // functions such as `put`, but not `read`, which returns a value.
    Tree() { QVERIFY(m_root.isValid()); }
    QString path(const QString &relative) const { return m_root.filePath(relative); }
    QString bin() const { return path(QStringLiteral("prefix/bin")); }
    QString shared() const { return path(QStringLiteral("prefix/share/velko-vocabulary")); }
    QString home() const { return path(QStringLiteral("home")); }
    QString dataHome() const { return path(QStringLiteral("data")); }
    // Differs from the shared folder's name in upper and lower case, which matters on a
    // case-sensitive file system.
    QString dataFolder() const { return path(QStringLiteral("data/velko-VOCABULARY")); }

    // Writes `content` to `relative`, making its folders; a content of "/" makes a folder.
    void put(const QString &relative, const QByteArray &content = "x") const
    {
        const QString file = path(relative);
        if (content == "/") {
            QVERIFY(QDir().mkpath(file));
            return;
        }
        // Opening a file for writing does not create its folders, so they are made first. The file
        // is closed, and so fully written, when `out` goes out of scope.
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }

    // Gives "<missing>" for whatever cannot be opened: an absent file, or a folder of that name.
    // An existing empty file gives empty bytes instead, so the two stay distinguishable.
    QByteArray read(const QString &file) const
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }

private:
    // Deletes the whole tree when the Tree is destroyed, so rows cannot see each other's files.
    QTemporaryDir m_root;
};

} // namespace

class tst_InstalledFiles : public QObject
{
    Q_OBJECT

private slots:
    void userDataFolder_data();
    void userDataFolder();
    void programFile_data();
    void programFile();
};

void tst_InstalledFiles::userDataFolder_data()
{
    QTest::addColumn<QStringList>("files");   // relative path=content; content "/" makes a folder
    QTest::addColumn<bool>("moves");          // works in data/velko-VOCABULARY
    QTest::addColumn<QByteArray>("placed"); // the data folder's template afterwards

    // The word after "=" is the file's content. Different contents for the shipped template and a
    // user's own show afterwards which of them ended up in the data folder.
    const QString shipped = QStringLiteral("prefix/share/velko-vocabulary/vkVocabulary.tem=shipped");
    QTest::addRow("installed, started in an empty home: template placed")
        << QStringList{shipped, QStringLiteral("home=/")} << true << QByteArray("shipped");
    QTest::addRow("data folder holds the user's own template: kept")
        << QStringList{shipped, QStringLiteral("home=/"), QStringLiteral("data/velko-VOCABULARY/vkVocabulary.tem=mine")}
        << true << QByteArray("mine");
    QTest::addRow("data folder holds only a database: template placed beside it")
        << QStringList{shipped, QStringLiteral("home=/"), QStringLiteral("data/velko-VOCABULARY/vkVocabulary.mdb=words")}
        << true << QByteArray("shipped");
    // In the rows that stay, the template must also be absent from the data folder: deciding to
    // stay may not leave a copy behind.
    QTest::addRow("current folder holds a database: stays")
        << QStringList{shipped, QStringLiteral("home/vkVocabulary.mdb=words")} << false << QByteArray("<missing>");
    QTest::addRow("current folder holds a template: stays")
        << QStringList{shipped, QStringLiteral("home/vkVocabulary.tem=own")} << false << QByteArray("<missing>");
    QTest::addRow("build tree, template beside the program: stays")
        << QStringList{shipped, QStringLiteral("prefix/bin/vkVocabulary.tem=built"), QStringLiteral("home=/")} << false
        << QByteArray("<missing>");
    QTest::addRow("shared folder without a template: stays")
        << QStringList{QStringLiteral("prefix/share/velko-vocabulary/readme.txt=guide"), QStringLiteral("home=/")}
        << false << QByteArray("<missing>");
    // The data folder's name is taken by a plain file, so no folder can be made there and nothing
    // can be read below it.
    QTest::addRow("a file where the data folder must be: stays")
        << QStringList{shipped, QStringLiteral("home=/"), QStringLiteral("data/velko-VOCABULARY=not a folder")}
        << false << QByteArray("<missing>");
    // The content "/" turns the template's name into a folder. It cannot be read as a file, hence
    // "<missing>", although something of that name exists.
    QTest::addRow("a folder where the template must be placed, no database: stays")
        << QStringList{shipped, QStringLiteral("home=/"), QStringLiteral("data/velko-VOCABULARY/vkVocabulary.tem=/")}
        << false << QByteArray("<missing>");
}

void tst_InstalledFiles::userDataFolder()
{
    QFETCH(QStringList, files);
    QFETCH(bool, moves);
    QFETCH(QByteArray, placed);

    Tree tree;
    // The program's file is written first so that the bin folder exists in every row.
    tree.put(QStringLiteral("prefix/bin/velko-vocabulary"));
    for (const QString &file : files) {
        // Splits at the first "=": "home=/" gives the path "home" and the content "/", which makes
        // `put` create a folder.
        const qsizetype equals = file.indexOf(u'=');
        tree.put(file.left(equals), file.mid(equals + 1).toUtf8());
    }

    const QString folder = InstalledFiles::userDataFolder(tree.bin(), tree.home(), tree.dataHome());
    // An empty and a null QString compare equal, so either may be returned for "stay".
    QCOMPARE(folder, moves ? tree.dataFolder() : QString());
    // Checked for rows that stay as well, and read straight from the disk rather than inferred
    // from the returned folder.
    QCOMPARE(tree.read(QDir(tree.dataFolder()).filePath(QStringLiteral("vkVocabulary.tem"))), placed);
    // The shipped template is copied, never moved or changed.
    if (files.contains(QStringLiteral("prefix/share/velko-vocabulary/vkVocabulary.tem=shipped")))
        QCOMPARE(tree.read(QDir(tree.shared()).filePath(QStringLiteral("vkVocabulary.tem"))), QByteArray("shipped"));
}

void tst_InstalledFiles::programFile_data()
{
    QTest::addColumn<QStringList>("present");
    // Relative to the tree's root, since the temporary folder's name is not known until the test
    // runs.
    QTest::addColumn<QString>("expected");

    const QString beside = QStringLiteral("prefix/bin/readme.txt");
    const QString shared = QStringLiteral("prefix/share/velko-vocabulary/readme.txt");
    QTest::addRow("beside the program") << QStringList{beside} << beside;
    QTest::addRow("installed only") << QStringList{shared} << shared;
    QTest::addRow("both: the build's own copy wins") << QStringList{beside, shared} << beside;
    // With no file anywhere the path beside the program is still returned, so a caller gets a
    // usable name and not an empty one.
    QTest::addRow("neither: the usual place") << QStringList{} << beside;
    QTest::addRow("shared folder without the file") << QStringList{QStringLiteral("prefix/share/velko-vocabulary/other.txt")}
                                                    << beside;
}

void tst_InstalledFiles::programFile()
{
    QFETCH(QStringList, present);
    QFETCH(QString, expected);

    Tree tree;
    tree.put(QStringLiteral("prefix/bin/velko-vocabulary"));
    for (const QString &file : present)
        tree.put(file);
    // The result uses the platform's separators, so the expected path, built with "/", is
    // converted before comparing.
    QCOMPARE(InstalledFiles::programFile(tree.bin(), QStringLiteral("readme.txt")),
             QDir::toNativeSeparators(tree.path(expected)));
}

// Only files and paths are used, so no GUI application is needed.
VELKO_TEST_GUILESS_MAIN(tst_InstalledFiles)
#include "tst_installedfiles.moc"
