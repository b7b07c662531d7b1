#pragma once

#include <QString>
#include <QVariant>

class Database;
struct Platform;

namespace basPrograms {

// Removes every language that no category refers to.
void DeleteOldLanguages(Platform &platform, Database &db);

// The name of the language of category `categoryId`.  An unknown ID is
// reported; ignored, the result is empty.
QVariant GetLanguage(Platform &platform, Database &db, qint64 categoryId);

// A database Null becomes the empty string; anything else stays.
QVariant NullToEmpty(const QVariant &value);

} // namespace basPrograms
