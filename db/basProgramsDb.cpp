#include "db/basProgramsDb.h"

#include "app/ErrorHandling.h"
#include "db/Database.h"
#include "db/Statements.h"

#include <memory>

namespace basPrograms {

void DeleteOldLanguages(Platform &platform, Database &db)
{
    Handler on(platform, QStringLiteral("basPrograms"), QStringLiteral("DeleteOldLanguages"));
    on([&] { db.Execute(Statements::deleteOldLanguages()); });
}

QVariant GetLanguage(Platform &platform, Database &db, qint64 categoryId)
{
    Handler on(platform, QStringLiteral("basPrograms"), QStringLiteral("GetLanguage"));
    std::unique_ptr<Recordset> rsLanguage;
    QVariant result;
    // A record set that failed to open and was passed over is no object:
    // the statements that use it fail in their turn.
    auto recordset = [&]() -> Recordset & {
        if (!rsLanguage)
            throw Failure(QStringLiteral("Object variable or With block variable not set"));
        return *rsLanguage;
    };
    on([&] {
        rsLanguage = db.OpenRecordset(Statements::languageOfCategory(QString::number(categoryId)), Db::dbOpenSnapshot);
    });
    // No test for an empty result: an unknown category fails right here.
    on([&] { result = recordset().Field(QStringLiteral("Language")); });
    on([&] { recordset().Close(); });
    return result;
}

QVariant NullToEmpty(const QVariant &value)
{
    return value.isNull() ? QVariant(QString()) : value;
}

} // namespace basPrograms
