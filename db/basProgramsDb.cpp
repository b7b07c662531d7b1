#include "db/basProgramsDb.h"

#include "app/ErrorHandling.h"
#include "db/Database.h"
#include "db/Statements.h"

#include <optional>

namespace basPrograms {

void DeleteOldLanguages(Platform &platform, Database &db)
{
    Handler on(platform, QStringLiteral("basPrograms"), QStringLiteral("DeleteOldLanguages"));
    on([&] { db.Execute(Statements::deleteOldLanguages()); });
}

QVariant GetLanguage(Platform &platform, Database &db, qint64 categoryId)
{
    Handler on(platform, QStringLiteral("basPrograms"), QStringLiteral("GetLanguage"));
    // The steps stay apart, each with its own report, as the record set's
    // open, read and close were: a read that failed and was passed over
    // leaves nothing to take the language from, and that fails in its turn.
    std::optional<std::optional<QVariant>> rsLanguage; // read; and its first row's language
    QVariant result;
    auto firstRow = [&]() -> const std::optional<QVariant> & {
        if (!rsLanguage)
            throw Failure(QStringLiteral("Object variable or With block variable not set"));
        return *rsLanguage;
    };
    on([&] {
        std::optional<QVariant> language;
        db.ReadRows(Statements::languageOfCategory(QString::number(categoryId)), [&](const RowReader &row) {
            if (!language)
                language = row.value(QStringLiteral("Language"));
        });
        rsLanguage = language;
    });
    // No test for an empty result: an unknown category fails right here.
    on([&] {
        if (!firstRow())
            throw Failure(QStringLiteral("No current record."));
        result = *firstRow();
    });
    on([&] { firstRow(); });
    return result;
}

QVariant NullToEmpty(const QVariant &value)
{
    return value.isNull() ? QVariant(QString()) : value;
}

} // namespace basPrograms
