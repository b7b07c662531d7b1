// Build tool: turns resources/schema.sql into the empty template database.
#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

// Gathers the schema's lines into statements and runs each in turn on a SQLite file beside the
// target, which takes the target's name only once all have succeeded. A failure before that swap
// leaves an earlier output untouched.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        QTextStream(stderr) << "usage: velko-maketemplate SCHEMA.sql OUT\n";
        return 2;
    }
    QFile schema(QString::fromLocal8Bit(argv[1]));
    if (!schema.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << schema.fileName() << ": " << schema.errorString() << "\n";
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString tmp = out + QStringLiteral(".part");
    // A failed run can leave its partial file, whose tables would clash with the same statements.
    QFile::remove(tmp);
    {
        // The handle stays inside this block because removeDatabase needs every user of the
        // connection gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("template"));
        db.setDatabaseName(tmp);
        if (!db.open()) {
            QTextStream(stderr) << db.lastError().text() << "\n";
            return 1;
        }
        const QString text = QString::fromUtf8(schema.readAll());
        QString statement;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            // Otherwise a comment ending in a semicolon would cut a statement short.
            if (line.trimmed().startsWith(QLatin1String("--")))
                continue;
            statement += line + QLatin1Char('\n');
            // "CREATE TABLE t (", "id INTEGER" and ");" run together at the third line.
            if (line.trimmed().endsWith(QLatin1Char(';'))) {
                QSqlQuery q(db);
                if (!q.exec(statement)) {
                    QTextStream(stderr) << q.lastError().text() << "\n" << statement;
                    return 1;
                }
                statement.clear();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("template"));
    // QFile::rename does not overwrite an existing file.
    QFile::remove(out);
    if (!QFile::rename(tmp, out)) {
        QTextStream(stderr) << "cannot write " << out << "\n";
        return 1;
    }
    return 0;
}
