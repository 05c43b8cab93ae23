/*
 * Packs one first-level mesh's rows into a compact block. Read runs RangeQuery for one first mesh:
 * it marks each row's place in a bitmap of TPlaceSet entries and appends the row's values as
 * TKeptTexts codes in place order. SetBytes and RowBytes give the raw bytes to store. FromBytes
 * takes them back after checking the sizes, the running counts, and that every value is NULL or a
 * decimal, since pooled codes only mean something in the TKeptTexts that made them.
 */
#include "core/offline/MeshBlock.h"

#include "core/offline/KeptTexts.h"
#include "core/offline/OfflineStore.h"
#include "core/offline/SqliteDatabase.h"

#include <algorithm>
#include <bit>
#include <cstring>

// The store keeps the block's bytes as this machine holds them; every machine Sondrava is
// built for holds numbers with their lowest byte first.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(TPlaceSet) == 16);

namespace {

// A mesh code divided by this gives its first mesh; the remaining six digits place it inside the
// block.
constexpr std::int64_t CodesPerFirstMesh = 1000000;

template <typename T>
QByteArray BytesOf(const std::vector<T>& items)
{
    return QByteArray(reinterpret_cast<const char*>(items.data()), qsizetype(items.size() * sizeof(T)));
}

// The items whose bytes these are (a whole number of them).
template <typename T>
void CopyInto(QByteArrayView bytes, std::vector<T>& items)
{
    items.resize(size_t(bytes.size()) / sizeof(T));
    if (!items.empty())
        std::memcpy(items.data(), bytes.data(), items.size() * sizeof(T));
}

} // namespace

std::optional<int> TMeshBlock::PlaceOf(std::int64_t meshCode)
{
    // For 5339452932: rest 452932 gives second1 4, second2 5, third 29, half 3, quarter 2. The
    // place is then ((4*8+5)*100+29)*16 + 2*4 + 1 = 59673.
    const auto rest = int(meshCode % CodesPerFirstMesh);
    const int second1 = rest / 100000, second2 = rest / 10000 % 10;
    const int third = rest / 100 % 100;
    const int half = rest / 10 % 10, quarter = rest % 10;
    // Such a code names no place in the block. third is not checked, since any two digits fit its
    // 100 slots.
    if (second1 > 7 || second2 > 7 || half < 1 || half > 4 || quarter < 1 || quarter > 4)
        return std::nullopt;
    return ((second1 * 8 + second2) * 100 + third) * 16 + (half - 1) * 4 + quarter - 1;
}

QString TMeshBlock::ValueColumns(const TJshisModel& model)
{
    return model.Api == TJshisApi::ShallowStructure ? QStringLiteral("jcode, avs, arv")
                                                    : QStringLiteral("t30_i45_ps, t30_i50_ps, t30_i55_ps, t30_i60_ps");
}

QString TMeshBlock::RangeQuery(const TJshisModel& model)
{
    // ?1 is bound once and used twice: first mesh 5339 selects codes 5339000000 to 5339999999.
    // Ordering by code gives place order, because the place rises with the code.
    return QStringLiteral("SELECT code, %1 FROM %2 WHERE code >= ?1 * %3 AND code < (?1 + 1) * %3 ORDER BY code")
        .arg(ValueColumns(model), SqlIdentifier(MeshTable(model)))
        .arg(CodesPerFirstMesh);
}

void TMeshBlock::Read(TSqliteStatement& range, int firstMesh, TKeptTexts& texts)
{
    range.Bind(1, std::int64_t(firstMesh));
    Sets.assign(SetCount, {});
    Values.clear();
    while (range.Step()) {
        const std::optional<int> place = PlaceOf(range.Integer(0));
        if (!place)
            continue; // no site is in it
        // Each set holds the bits of PlacesPerSet consecutive places.
        Sets[size_t(*place / PlacesPerSet)].Held |= std::uint64_t(1) << (*place % PlacesPerSet);
        if (Ground) {
            // A ground row stores the landform number as an integer, then two texts.
            Values.insert(Values.end(),
                          {std::uint32_t(range.Integer(1)), texts.Keep(range.Utf8(2)), texts.Keep(range.Utf8(3))});
        } else {
            Values.insert(Values.end(),
                          {texts.Keep(range.Utf8(1)), texts.Keep(range.Utf8(2)), texts.Keep(range.Utf8(3)),
                           texts.Keep(range.Utf8(4))});
        }
    }
    // Reset lets the same statement be bound again for the next first mesh.
    range.Reset();
    std::uint32_t before = 0;
    // Before counts the rows of all earlier sets; with rows in place order, a place's row is
    // Before plus the held bits below its own.
    for (TPlaceSet& set : Sets) {
        set.Before = before;
        before += std::uint32_t(std::popcount(set.Held));
    }
}

bool TMeshBlock::HoldsDecimalsOnly() const
{
    // A ground row begins with the landform's number, not a text.
    for (std::size_t value = 0; value < Values.size(); ++value) {
        // In a ground block, every third value, starting from the first, is a landform number and
        // is not checked.
        if ((!Ground || value % 3 != 0) && !TKeptTexts::IsNullOrDecimal(Values[value]))
            return false;
    }
    return true;
}

QByteArray TMeshBlock::SetBytes() const
{
    return BytesOf(Sets);
}

QByteArray TMeshBlock::RowBytes() const
{
    return BytesOf(Values);
}

bool TMeshBlock::FromBytes(QByteArrayView sets, QByteArrayView rows)
{
    const auto whole = [&] {
        // Sizes first, so that bytes too many for any block are never copied: a block holds a
        // row per place at most.
        const auto rowSize = qsizetype(std::size_t(Width) * sizeof(std::uint32_t));
        // Sets must match SetCount exactly, and rows must be whole rows of Width values, no more
        // than one per place.
        if (sets.size() != qsizetype(SetCount * sizeof(TPlaceSet)) || rows.size() > Places * rowSize
            || rows.size() % rowSize != 0)
            return false;
        CopyInto(sets, Sets);
        CopyInto(rows, Values);
        std::uint64_t before = 0;
        for (const TPlaceSet& set : Sets) {
            // Each Before must equal the running count, and Padding must be zero, or the bytes are
            // refused.
            if (set.Before != before || set.Padding != 0)
                return false;
            before += std::uint64_t(std::popcount(set.Held));
        }
        // Pooled codes are refused, since this block's TKeptTexts cannot read them.
        return before == RowCount() && HoldsDecimalsOnly();
    };
    if (whole())
        return true;
    // Cleared on failure, so no half-read block remains.
    Sets.clear();
    Values.clear();
    return false;
}
