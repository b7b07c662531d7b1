/*
 * Isolates a test by pointing the current folder and XDG_CONFIG_HOME at temporary folders, and
 * puts both back on destruction. Both belong to the whole process, so environments that overlap
 * must end in reverse order. The free functions insert a row and read the highest ID back as the
 * new one.
 */
#include "TestEnvironment.h"

#include "db/Database.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

TestEnvironment::TestEnvironment()
{
    m_oldCurrent = QDir::currentPath();
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    QDir::setCurrent(m_dir.path());
}

TestEnvironment::~TestEnvironment()
{
    // Done before the members are destroyed, so the process has left the temporary folder when it
    // is removed.
    QDir::setCurrent(m_oldCurrent);
    // A null value means the variable was not set at all; one that was set but empty is put back
    // as empty.
    if (m_oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
}

QString TestEnvironment::settingsFile() const
{
    return m_config.filePath(QStringLiteral("velko-SOFTWARE/velko-VOCABULARY.reg"));
}

QString TestEnvironment::templatePath()
{
    return QStringLiteral(VELKO_TEMPLATE);
}

QString TestEnvironment::makeDatabase(const QString &name) const
{
    const QString target = m_dir.filePath(name);
    // QFile::copy() refuses to overwrite an existing file.
    QFile::remove(target);
    QFile::copy(templatePath(), target);
    // The copy takes over the template's permissions, which may be read-only; the tests need to
    // write.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return target;
}

qint64 addLanguage(Database &db, const QString &name)
{
    db.Execute(QStringLiteral("INSERT INTO Languages (Language) VALUES (?)"), 128, {name});
    auto rs = db.OpenRecordset(QStringLiteral("SELECT max(ID) AS ID FROM Languages"), 4);
    return rs->Field(QStringLiteral("ID")).toLongLong();
}

qint64 addCategory(Database &db, const QString &name, qint64 languageId)
{
    db.Execute(QStringLiteral("INSERT INTO Categories (Category, Language) VALUES (?, ?)"), 128, {name, qlonglong(languageId)});
    auto rs = db.OpenRecordset(QStringLiteral("SELECT max(ID) AS ID FROM Categories"), 4);
    return rs->Field(QStringLiteral("ID")).toLongLong();
}

qint64 addWord(Database &db, qint64 categoryId, const QString &english, const QVariant &article, const QString &foreign)
{
    db.Execute(QStringLiteral("INSERT INTO Words (Category, WordEnglish, Article, WordForeign) VALUES (?, ?, ?, ?)"),
               128, {qlonglong(categoryId), english, article, foreign});
    auto rs = db.OpenRecordset(QStringLiteral("SELECT max(ID) AS ID FROM Words"), 4);
    return rs->Field(QStringLiteral("ID")).toLongLong();
}
