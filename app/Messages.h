#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

class Dialogs;

namespace basPrograms {

// Text `number` of the message table with "%1", "%2", ... filled in order from
// `parameters`.  Any failure shows an informing box titled
// "basPrograms: ResStrings" and gives "(Error)".
QString ResStrings(Dialogs &dialogs, qint32 number, const QVariantList &parameters = {});

// Replaces the first "%n" of `text` by `value`.
QString ReplaceParameter(const QString &text, const QString &value, qint16 number);

// The raw table entry, or a null QString when there is none.
QString messageText(int number);

} // namespace basPrograms
