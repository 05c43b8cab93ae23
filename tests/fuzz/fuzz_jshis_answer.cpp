#include "FuzzText.h"
#include "core/base/Exception.h"
#include "core/jshis/JshisAnswer.h"

#include <initializer_list>

namespace {

// A value is either usable text or a reason, never both, and usable text never holds a
// character that could act where it is written.
void CheckValues(std::initializer_list<const TJshisValue*> values)
{
    for (const TJshisValue* value : values) {
        FUZZ_ASSERT(value->Text.isEmpty() || value->Problem.isEmpty());
        for (const QChar c : value->Text)
            FUZZ_ASSERT(c.unicode() >= 0x20 && c.unicode() != 0x7f && c != u'\u2028' && c != u'\u202e');
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray answer(reinterpret_cast<const char*>(data), qsizetype(size));
    // The mesh of the seeds' answers: an answer that names another mesh is refused, so the
    // reading of the values behind that check is reached with this one.
    const QString meshCode = QStringLiteral("5339461132");
    try {
        if (const std::optional<TGroundProfile> ground = GroundProfileOf(answer, meshCode)) {
            CheckValues(
                {&ground->Amplification, &ground->AverageVelocity, &ground->LandformCode, &ground->LandformName});
            FUZZ_ASSERT(ground->Amplification.Text.isEmpty() || ground->Amplification.Text.toDouble() > 0);
        }
    } catch (const TException&) {
    }
    try {
        if (const std::optional<THazardProfile> hazard = HazardProfileOf(answer, meshCode)) {
            CheckValues({&hazard->Intensity5Lower, &hazard->Intensity5Upper, &hazard->Intensity6Lower,
                         &hazard->Intensity6Upper});
            for (const TJshisValue* value : {&hazard->Intensity5Lower, &hazard->Intensity6Upper}) {
                if (!value->Text.isEmpty()) {
                    bool number = false;
                    const double probability = value->Text.toDouble(&number);
                    FUZZ_ASSERT(number && probability >= 0 && probability <= 1);
                }
            }
        }
    } catch (const TException&) {
    }
    return 0;
}
