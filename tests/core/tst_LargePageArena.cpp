/*
 * Fills a TLargePageArena with arrays of bytes and of 64-bit numbers, one data row at a time,
 * keeping each source vector alive for the later checks. For each array it checks that the
 * returned span has the same count, and that each 64-bit span is 8-byte aligned. After every array
 * is placed, it checks that each earlier span still matches its source. Finally it sorts the
 * non-empty spans by address and checks that no two overlap. The data rows size arrays against
 * LargeBlockSize so that they meet, fill or go past a block's edge.
 */
#include "core/system/LargePageArena.h"
#include "core/system/Platform.h"

#include <QTest>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

// An array of bytes (width 1) or of 64-bit numbers (width 8), of count items.
struct TArray {
    // Only 1 selects bytes; any other width is taken as 64-bit numbers.
    int Width;
    std::size_t Count;
};
Q_DECLARE_METATYPE(TArray)

// Arrays kept side by side in large blocks must each keep their content and alignment, and
// none may reach into another, however their sizes fall against the blocks' edges.
class TestLargePageArena : public QObject {
    Q_OBJECT

    template <typename T>
    static std::vector<T> Numbered(std::size_t count, std::size_t seed)
    {
        std::vector<T> items(count);
        // Each array counts up from seed * 7919, so arrays of different seeds differ; for bytes
        // the start wraps, e.g. seed 1 gives 7919 mod 256 = 239.
        std::iota(items.begin(), items.end(), T(seed * 7919));
        return items;
    }

private Q_SLOTS:
    void arraysKeepTheirContent_data()
    {
        QTest::addColumn<std::vector<TArray>>("arrays");
        constexpr std::size_t Block = LargeBlockSize;
        QTest::newRow("small arrays fill a block and go on in the next")
            << std::vector<TArray>(25, TArray{8, 100'000 / 8});
        QTest::newRow("odd byte counts before numbers") << std::vector<TArray>{{1, 3}, {8, 5}, {1, 1}, {8, 1}, {1, 7}};
        QTest::newRow("an array exactly a block") << std::vector<TArray>{{1, 10}, {8, Block / 8}, {1, 10}};
        QTest::newRow("an array larger than a block, between small ones")
            << std::vector<TArray>{{8, 3}, {8, 3 * Block / 8 + 1}, {8, 3}};
        QTest::newRow("the last bytes of a block") << std::vector<TArray>{{1, Block - 9}, {8, 1}, {1, 1}};
        // Empty arrays must still report size 0; they are skipped by both checks below.
        QTest::newRow("nothing") << std::vector<TArray>{{8, 0}, {1, 0}, {8, 2}};
    }
    void arraysKeepTheirContent()
    {
        QFETCH(std::vector<TArray>, arrays);
        TLargePageArena arena;
        // Start and byte size of each span, in the order placed, for the content and overlap
        // checks.
        std::vector<std::pair<const std::byte*, std::size_t>> kept;
        // Growing these outer vectors moves the inner vectors, but a moved vector keeps its heap
        // buffer, so the source data() pointers used later stay valid.
        std::vector<std::vector<std::uint8_t>> bytes;
        std::vector<std::vector<std::uint64_t>> numbers;
        for (std::size_t i = 0; i < arrays.size(); ++i) {
            if (arrays[i].Width == 1) {
                bytes.push_back(Numbered<std::uint8_t>(arrays[i].Count, i));
                const std::span<const std::uint8_t> span = arena.Kept(std::span<const std::uint8_t>(bytes.back()));
                QCOMPARE(span.size(), arrays[i].Count);
                kept.emplace_back(reinterpret_cast<const std::byte*>(span.data()), span.size_bytes());
            } else {
                numbers.push_back(Numbered<std::uint64_t>(arrays[i].Count, i));
                const std::span<const std::uint64_t> span = arena.Kept(std::span<const std::uint64_t>(numbers.back()));
                QCOMPARE(span.size(), arrays[i].Count);
                QCOMPARE(reinterpret_cast<std::uintptr_t>(span.data()) % alignof(std::uint64_t), 0U);
                kept.emplace_back(reinterpret_cast<const std::byte*>(span.data()), span.size_bytes());
            }
        }
        // Each array still holds what was written, after every later one was placed.
        std::size_t nextBytes = 0, nextNumbers = 0;
        for (std::size_t i = 0; i < arrays.size(); ++i) {
            const auto& [data, size] = kept[i];
            // The bytes and numbers lists were filled in the same order as arrays, so two counters
            // find each array's source.
            const void* original = arrays[i].Width == 1 ? static_cast<const void*>(bytes[nextBytes++].data())
                                                        : static_cast<const void*>(numbers[nextNumbers++].data());
            // A size of 0 skips memcmp, whose pointers could then be null.
            QVERIFY2(size == 0 || std::memcmp(data, original, size) == 0, qPrintable(QStringLiteral("array %1").arg(i)));
        }
        std::vector<std::pair<const std::byte*, std::size_t>> placed;
        std::copy_if(kept.begin(), kept.end(), std::back_inserter(placed), [](const auto& each) { return each.second > 0; });
        // Pairs sort by start address first, so each span must end at or before the next one
        // starts.
        std::sort(placed.begin(), placed.end());
        for (std::size_t i = 1; i < placed.size(); ++i)
            QVERIFY(placed[i - 1].first + placed[i - 1].second <= placed[i].first);
    }
};

QTEST_GUILESS_MAIN(TestLargePageArena)
#include "tst_LargePageArena.moc"
