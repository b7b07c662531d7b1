/*
 * Checks the basPrograms helpers that work on the database: clearing out unused languages, finding
 * a category's language, and turning Null into empty text. Each test function gets its own
 * environment and a new copy of the template from init(), so rows and recorded dialog boxes do not
 * carry over. Failures are checked through the fake dialogs, whose answers must be queued before
 * the call that asks for them.
 */
#include "app/Dialogs.h"
#include "common/TestEnvironment.h"
#include "db/Database.h"
#include "db/basProgramsDb.h"
#include "common/TestMain.h"

#include <QTest>

#include <optional>

class tst_basProgramsDb : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env.emplace();
        m_db = Database::open(m_env->makeDatabase());
    }
    void cleanup()
    {
        // The database goes first, because its file lies in the folder that the environment
        // removes.
        m_db.reset();
        m_env.reset();
    }

    void deleteOldLanguagesKeepsThoseInUse()
    {
        // German is used by a category and French by none, so one record has to remain.
        const qint32 german = addLanguage(*m_db, "German");
        addLanguage(*m_db, "French");
        addCategory(*m_db, "Lesson", german);
        basPrograms::DeleteOldLanguages(m_env->platform, *m_db);
        auto rs = m_db->OpenRecordset("Languages", Db::dbOpenSnapshot);
        QCOMPARE(rs->RecordCount(), 1);
        QCOMPARE(rs->Field("Language").toString(), "German");
        QVERIFY(m_env->dialogs.boxes.isEmpty());
    }

    void deleteOldLanguagesReportsFailures()
    {
        // Without this table the search for languages in use fails, which brings up the report
        // checked below.
        m_db->Execute("DROP TABLE Categories");
        m_env->dialogs.answer({MsgBox::Ignore});
        basPrograms::DeleteOldLanguages(m_env->platform, *m_db);
        QCOMPARE(m_env->dialogs.boxes.size(), 1);
        QCOMPARE(m_env->dialogs.last().title, "basPrograms: DeleteOldLanguages");
        QVERIFY2(m_env->dialogs.last().prompt.contains("no such table: Categories"),
                 qPrintable(m_env->dialogs.last().prompt));
    }

    void getLanguageOfACategory()
    {
        addLanguage(*m_db, "German");
        // The name holds both kinds of quote, to show that they come through unchanged. German is
        // added first so that the IDs differ: counting from 1, the category has ID 1 and its
        // language ID 2, and a lookup that confused the two would return German.
        const qint32 lesson = addCategory(*m_db, "Lesson", addLanguage(*m_db, "O'Brien \"Irish\""));
        QCOMPARE(basPrograms::GetLanguage(m_env->platform, *m_db, lesson).toString(), "O'Brien \"Irish\"");
        QVERIFY(m_env->dialogs.boxes.isEmpty());
    }

    // An unknown category fails on reading the first row; going on past the
    // report gives an empty result, retrying asks again.
    void getLanguageOfAnUnknownCategory_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addRow("ignore") << QList<int>{MsgBox::Ignore};
        QTest::addRow("retry, then ignore") << QList<int>{MsgBox::Retry, MsgBox::Ignore};
    }

    void getLanguageOfAnUnknownCategory()
    {
        QFETCH(QList<int>, answers);
        addLanguage(*m_db, "German");
        // One answer is queued for each box expected: Retry runs the lookup again and brings a
        // second box, Ignore ends it.
        for (int answer : answers)
            m_env->dialogs.answer({answer});
        // The database has no categories here, so 42 matches none.
        const QVariant language = basPrograms::GetLanguage(m_env->platform, *m_db, 42);
        QVERIFY(!language.isValid());
        QCOMPARE(m_env->dialogs.boxes.size(), answers.size());
        for (const ShownBox &box : std::as_const(m_env->dialogs.boxes)) {
            QCOMPARE(box.title, "basPrograms: GetLanguage");
            QVERIFY2(box.prompt.contains("No current record."), qPrintable(box.prompt));
        }
    }

    void nullToEmpty_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::addRow("Null") << QVariant() << QVariant(QString());
        QTest::addRow("empty text") << QVariant(QString("")) << QVariant(QString(""));
        QTest::addRow("text") << QVariant(QString("der")) << QVariant(QString("der"));
        // Zero is a value and not Null, so it must come back as the number it was.
        QTest::addRow("zero") << QVariant(0) << QVariant(0);
    }

    void nullToEmpty()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        const QVariant result = basPrograms::NullToEmpty(value);
        QCOMPARE(result, expected);
        // Compared separately because QVariant treats equal numbers of different types as equal,
        // such as 0 as an int and as a qlonglong.
        QCOMPARE(result.typeId(), expected.typeId());
    }

    // The test reads every word field through NullToEmpty: a Null article
    // comes out as an empty text.
    void nullFieldBecomesEmptyText()
    {
        const qint32 lesson = addCategory(*m_db, "Lesson", addLanguage(*m_db, "German"));
        // The invalid QVariant stores a Null article. This is the only word, so the recordset's
        // first record is the one read.
        addWord(*m_db, lesson, "cat", QVariant(), "Katze");
        auto rs = m_db->OpenRecordset("Words", Db::dbOpenSnapshot);
        const QVariant article = basPrograms::NullToEmpty(rs->Field("Article"));
        QCOMPARE(article.typeId(), QMetaType::QString);
        QCOMPARE(article.toString(), QString(""));
    }

private:
    // Optional so that init() can build it anew for each test function. It is declared before
    // m_db, which is therefore destroyed first even without cleanup().
    std::optional<TestEnvironment> m_env;
    std::unique_ptr<Database> m_db;
};

// The dialogs are fakes, so a QCoreApplication is enough. The test is started by its file's name,
// tst_basprogramsdb, not by the class name with its capitals.
VELKO_TEST_GUILESS_MAIN(tst_basProgramsDb)
#include "tst_basprogramsdb.moc"
