#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The texts of the mesh values that a long run keeps in memory, 32 bits each. Nearly every
// value is a plain decimal of a few digits (AVS30 297.6, ARV 1.29, a probability 0.958712):
// such a text is held as its digits and its number of decimals, so that a million distinct
// probabilities cost nothing beyond their rows. Any other text is kept once, in a pool. 0 is
// no text (NULL). Used from one thread.
class TKeptTexts {
public:
    std::uint32_t Keep(std::optional<std::string_view> utf8);
    // The text kept as kept, exactly as it was; a null QString for 0. A decimal's text is
    // written again on each call unless it was among the recent ones, which are shared: a
    // model's few common values then cost no memory of their own in every answer.
    QString Text(std::uint32_t kept);
    // Whether kept is NULL or a decimal as Keep codes one: such a code means the same text
    // anywhere, where a pooled one means a text of this object's pool only.
    static bool IsNullOrDecimal(std::uint32_t kept);

private:
    struct TUtf8Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    struct TRecent {
        std::uint32_t Kept = 0;
        QString Text;
    };
    static constexpr int RecentBits = 10;

    std::vector<QString> FPooled;
    std::array<TRecent, 1 << RecentBits> FRecent;
    std::unordered_map<std::string, std::uint32_t, TUtf8Hash, std::equal_to<>> FPoolIndex;
};
