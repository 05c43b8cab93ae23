#pragma once

#include "core/jshis/JshisApi.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class TKeptTexts;
class TSqliteStatement;

// The rows of one model in one first mesh, laid out to be found by their place: per 64
// places the set of those that have a row and the number of rows before them, then the rows
// in the order of their codes, as kept texts (see TKeptTexts): a ground row the landform's
// number, AVS30 and ARV; a hazard row the four probabilities. A lookup reads 16 bytes of the
// sets, then its row, where a search of the codes reads some fifteen places. An import writes
// each block beside its rows, so that a long run reads a first mesh in one piece instead of
// row by row.
struct TPlaceSet {
    std::uint64_t Held = 0;
    std::uint32_t Before = 0;
    std::uint32_t Padding = 0; // 0: the store keeps the block's bytes as they are
};

struct TMeshBlock {
    // A first mesh's 6,400 third (1 km) meshes hold 16 quarter meshes each: 102,400 places,
    // numbered in the order of their codes.
    static constexpr int Places = 6400 * 16;
    static constexpr int PlacesPerSet = 64;
    static constexpr int SetCount = Places / PlacesPerSet;

    explicit TMeshBlock(bool ground) : Ground(ground), Width(ground ? 3 : 4) {}

    const bool Ground;
    const int Width; // values a row
    std::vector<TPlaceSet> Sets;
    std::vector<std::uint32_t> Values;

    std::size_t RowCount() const { return Values.size() / std::size_t(Width); }

    // The place of a mesh code in its first mesh, from its digits after the first mesh's
    // four: second mesh (2), third mesh (2), half, quarter; nothing for a code that is no
    // 250 m mesh.
    static std::optional<int> PlaceOf(std::int64_t meshCode);

    // The model's value columns, in the order rows are read: jcode, avs, arv (ground) or the
    // four probabilities; and a statement over the rows of the first mesh bound as its 1.
    static QString ValueColumns(const TJshisModel& model);
    static QString RangeQuery(const TJshisModel& model);

    // The rows of a first mesh, read by a statement of RangeQuery, in place of those held.
    void Read(TSqliteStatement& range, int firstMesh, TKeptTexts& texts);

    // Whether every text is NULL or a decimal (TKeptTexts::IsNullOrDecimal): only such a
    // block means the same to another run, and is stored.
    bool HoldsDecimalsOnly() const;

    // The bytes the store keeps, and the block from them: false, holding nothing, for bytes
    // that are not a whole block of this kind (sizes, counts that do not add up, a text that
    // is no decimal).
    QByteArray SetBytes() const;
    QByteArray RowBytes() const;
    bool FromBytes(QByteArrayView sets, QByteArrayView rows);
};
