/*
 * Fuzzes percent decoding, call parsing and argument cleaning, and checks the shape of every call
 * that parses.
 */
#include "FuzzText.h"
#include "bridge/InboundCallText.h"

// The worker's text pipeline: decode, split, clean.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString url = PercentDecodeUrl(FuzzText(data, size));
    // Each decoded text is parsed with three scheme lengths, zero included, and any attempt that
    // does not parse is skipped.
    for (qsizetype schemeLength : {0, 6, 40}) {
        const std::optional<TInboundCallText> call = ParseInboundCall(url, schemeLength);
        if (!call)
            continue;
        FUZZ_ASSERT(!call->Name.contains(u'('));
        for (const QString& argument : call->Arguments) {
            // Every argument is non-empty and free of commas and closing parentheses, and cleaning
            // never makes it longer.
            FUZZ_ASSERT(!argument.isEmpty() && !argument.contains(u',') && !argument.contains(u')'));
            const QString cleaned = CleanArgument(argument);
            FUZZ_ASSERT(cleaned.size() <= argument.size());
        }
    }
    return 0;
}
