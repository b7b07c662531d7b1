#pragma once

#include "Fakes.h"
#include "app/SystemPlatform.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class Database;

// Each test gets a fresh current folder and a fresh configuration folder,
// fakes for the dialogs, clock, end of the program and speech, and a real
// generator with a fixed start.  Make one per test function (init()/cleanup()
// or on the stack); it restores the current folder when it goes.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    FakeDialogs dialogs;
    FakeClock clock;
    MixingRandom random{12345};
    FakeExit exit;
    FakeSpeech speech;
    Platform platform{&dialogs, &clock, &random, &exit, &speech};

    // The fresh current folder.
    QString folder() const { return m_dir.path(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // The configuration folder ($XDG_CONFIG_HOME).
    QString configFolder() const { return m_config.path(); }
    QString settingsFile() const;

    // Copies the empty template to `name` in the current folder and returns its path.
    QString makeDatabase(const QString &name = QStringLiteral("vkVocabulary.mdb")) const;
    // The path of the built template.
    static QString templatePath();

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    QString m_oldCurrent;
    QByteArray m_oldConfig;
};

// Puts rows into an open database for a test: returns the new ID.
qint64 addLanguage(Database &db, const QString &name);
qint64 addCategory(Database &db, const QString &name, qint64 languageId);
qint64 addWord(Database &db, qint64 categoryId, const QString &english, const QVariant &article,
               const QString &foreign);
