#pragma once

#include <QString>
#include <QStringList>

// The Answers table's shape, for every part that writes it: the recorder of
// a test's verdicts (progress/AnswerLog) and the importers that bring
// answers from elsewhere (interop/).  Plain statements any SQLite tool can
// read; IF NOT EXISTS and ADD COLUMN give an older file only what it lacks.
namespace AnswersTable {

// The table, its indexes and the trigger that takes a word's answers with
// it, as the template has them.
QStringList statements();

// The columns the practice modes record beside a verdict: the mode, and a
// self-rating (Flip, a review from elsewhere), both nullable.
inline const QStringList practiceColumns{QStringLiteral("Mode"), QStringLiteral("Rating")};
QString addColumnStatement(const QString &column);

} // namespace AnswersTable
