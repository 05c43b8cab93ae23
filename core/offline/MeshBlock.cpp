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
static_assert(sizeof(TPlaceSet) == 16 && sizeof(TKeptRow) == 16);

namespace {

constexpr std::int64_t CodesPerFirstMesh = 1000000;

template <typename T>
QByteArray BytesOf(const std::vector<T>& items)
{
    return QByteArray(reinterpret_cast<const char*>(items.data()), qsizetype(items.size() * sizeof(T)));
}

template <typename T>
bool ItemsOf(QByteArrayView bytes, std::vector<T>& items)
{
    if (bytes.size() % qsizetype(sizeof(T)) != 0)
        return false;
    items.resize(size_t(bytes.size()) / sizeof(T));
    if (!items.empty())
        std::memcpy(items.data(), bytes.data(), size_t(bytes.size()));
    return true;
}

} // namespace

std::optional<int> TMeshBlock::PlaceOf(std::int64_t meshCode)
{
    const auto rest = int(meshCode % CodesPerFirstMesh);
    const int second1 = rest / 100000, second2 = rest / 10000 % 10;
    const int third = rest / 100 % 100;
    const int half = rest / 10 % 10, quarter = rest % 10;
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
    return QStringLiteral("SELECT code, %1 FROM %2 WHERE code >= ?1 * %3 AND code < (?1 + 1) * %3 ORDER BY code")
        .arg(ValueColumns(model), SqlIdentifier(MeshTable(model)))
        .arg(CodesPerFirstMesh);
}

void TMeshBlock::Read(TSqliteStatement& range, int firstMesh, bool ground, TKeptTexts& texts)
{
    range.Bind(1, std::int64_t(firstMesh));
    Sets.assign(SetCount, {});
    Rows.clear();
    while (range.Step()) {
        const std::optional<int> place = PlaceOf(range.Integer(0));
        if (!place)
            continue; // no site is in it
        Sets[size_t(*place / PlacesPerSet)].Held |= std::uint64_t(1) << (*place % PlacesPerSet);
        if (ground)
            Rows.push_back({std::uint32_t(range.Integer(1)), 0, texts.Keep(range.Utf8(2)), texts.Keep(range.Utf8(3))});
        else
            Rows.push_back({texts.Keep(range.Utf8(1)), texts.Keep(range.Utf8(2)), texts.Keep(range.Utf8(3)),
                            texts.Keep(range.Utf8(4))});
    }
    range.Reset();
    std::uint32_t before = 0;
    for (TPlaceSet& set : Sets) {
        set.Before = before;
        before += std::uint32_t(std::popcount(set.Held));
    }
}

bool TMeshBlock::HasPooledText() const
{
    return std::any_of(Rows.cbegin(), Rows.cend(),
                       [](const TKeptRow& row) { return std::any_of(row.cbegin(), row.cend(), TKeptTexts::IsPooled); });
}

QByteArray TMeshBlock::SetBytes() const
{
    return BytesOf(Sets);
}

QByteArray TMeshBlock::RowBytes() const
{
    return BytesOf(Rows);
}

bool TMeshBlock::FromBytes(QByteArrayView sets, QByteArrayView rows, bool ground)
{
    const auto whole = [&] {
        // Sizes first, so that bytes too many for any block are never copied: a block holds a
        // row per place at most.
        if (sets.size() != qsizetype(SetCount * sizeof(TPlaceSet)) || rows.size() > qsizetype(Places * sizeof(TKeptRow))
            || !ItemsOf(sets, Sets) || !ItemsOf(rows, Rows))
            return false;
        std::uint64_t before = 0;
        for (const TPlaceSet& set : Sets) {
            if (set.Before != before || set.Padding != 0)
                return false;
            before += std::uint64_t(std::popcount(set.Held));
        }
        // A ground row's landform is a number, not a text.
        const bool unusedSecond = std::all_of(Rows.cbegin(), Rows.cend(),
                                              [&](const TKeptRow& row) { return !ground || row[1] == 0; });
        return before == Rows.size() && unusedSecond && !HasPooledText();
    };
    if (whole())
        return true;
    Sets.clear();
    Rows.clear();
    return false;
}
