// The delimited-text reader: any text, with the separator given or found.
// No field holds a NUL, records come in line order and none is empty, an
// open quote is reported only where there is a quote, and the table and
// the words made from the records throw nothing but Failure.
#include "FuzzSupport.h"

#include "app/Failure.h"
#include "interop/DelimitedText.h"
#include "interop/ImportTable.h"

namespace {

bool hasNul(const QString &text)
{
    return text.contains(QChar(0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QChar separators[] = {QChar(), QLatin1Char('\t'), QLatin1Char(';'), QLatin1Char(',')};
    const QChar separator = separators[in.ConsumeIntegralInRange<int>(0, 3)];
    const HeaderRow header = HeaderRow(in.ConsumeIntegralInRange<int>(0, 2));
    const QString text = consumeText(in, 4096);

    const QChar found = detectSeparator(text);
    FUZZ_CHECK(found == QLatin1Char('\t') || found == QLatin1Char(';') || found == QLatin1Char(','));

    const DelimitedDocument doc = parseDelimited(text, separator);
    if (!separator.isNull())
        FUZZ_CHECK(doc.separator == separator);
    FUZZ_CHECK(doc.openQuoteLine >= 0);
    if (!text.contains(QLatin1Char('"')))
        FUZZ_CHECK(doc.openQuoteLine == 0);
    int line = 0;
    for (const DelimitedRecord &record : doc.records) {
        FUZZ_CHECK(record.line >= 1 && record.line >= line);
        line = record.line;
        bool filled = false;
        for (const QString &cell : record.cells) {
            FUZZ_CHECK(!hasNul(cell));
            filled = filled || !cell.isEmpty();
        }
        // HTML fields are made plain after the empty records are left out.
        FUZZ_CHECK(filled || doc.html);
    }
    for (const QString &name : doc.columnNames)
        FUZZ_CHECK(!hasNul(name));

    const ImportTable table = tableFromDelimited(doc, QStringLiteral("fuzz.txt"), header);
    for (const ImportRecord &record : table.records)
        FUZZ_CHECK(record.cells.size() <= table.columns.size());
    ImportChoices choices = defaultChoices(table);
    choices.language = QStringLiteral("German");
    choices.splitArticles = in.ConsumeBool();
    const QString alternativeSeparators[] = {QString(), QStringLiteral(", "), QStringLiteral("/")};
    choices.alternativesSeparator = alternativeSeparators[in.ConsumeIntegralInRange(0, 2)];
    ArticleSplitter splitter;
    splitter.addArticles(
        {QStringLiteral("der"), QStringLiteral("die"), QStringLiteral("l'"), QStringLiteral("two words")});
    try {
        const PreparedImport prepared = prepareWords(table, choices, splitter);
        for (const ImportWord &word : prepared.words) {
            FUZZ_CHECK(!word.english.isEmpty() && !word.foreign.isEmpty());
            FUZZ_CHECK(!hasNul(word.english) && !hasNul(word.foreign) && !hasNul(word.article) && !hasNul(word.category));
            if (choices.articleColumn < 0)
                FUZZ_CHECK(!word.article.contains(QLatin1Char(' '))); // the splitter's, never "two words"
            // The file's separators are all rewritten at once.
            FUZZ_CHECK(mapAlternatives(word.english, choices.alternativesSeparator) == word.english);
            FUZZ_CHECK(mapAlternatives(word.foreign, choices.alternativesSeparator) == word.foreign);
        }
    } catch (const Failure &) {
        // Choices that cannot work (one column only) are refused, nothing else.
    }
    return 0;
}
