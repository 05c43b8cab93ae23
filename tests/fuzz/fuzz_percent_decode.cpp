#include "FuzzText.h"
#include "bridge/InboundCallText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString url = FuzzText(data, size);
    const QString decoded = PercentDecodeUrl(url);
    // Every character gives at most one byte, an escape never more code units than it is long.
    FUZZ_ASSERT(decoded.size() <= url.size());
    bool plainAscii = !url.contains(u'%');
    for (const QChar c : url)
        plainAscii = plainAscii && c.unicode() < 0x80;
    if (plainAscii)
        FUZZ_ASSERT(decoded == url);
    return 0;
}
