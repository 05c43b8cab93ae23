/*
 * Fuzzes SplitCommaText and SplitScriptCall on texts from FuzzText, aborting through FUZZ_ASSERT
 * when a size bound or the quoting round trip fails.
 */
#include "FuzzText.h"
#include "bridge/CommaText.h"

#include <QStringList>

namespace {

// Every item quoted, so that splitting gives the items back whatever they hold.
QString Quoted(const QStringList& iItems)
{
    QStringList quoted;
    // item is taken by value, so replace changes a copy and the input list stays as it is.
    for (QString item : iItems)
        quoted += u'"' + item.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return quoted.join(u',');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = FuzzText(data, size);
    const QStringList items = SplitCommaText(text);
    // A split gives at most one more item than the text has characters, and no item is longer than
    // the text.
    FUZZ_ASSERT(items.size() <= text.size() + 1);
    for (const QString& item : items)
        FUZZ_ASSERT(item.size() <= text.size());
    // Quoting every item and splitting again must give the same list back.
    FUZZ_ASSERT(SplitCommaText(Quoted(items)) == items);
    const TScriptCall call = SplitScriptCall(text);
    FUZZ_ASSERT(call.Name.size() <= text.size() && !call.Name.contains(u'('));
    return 0;
}
