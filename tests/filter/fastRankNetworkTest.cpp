/*
 * Checks the networks from columnSortNetwork and windowRankNetwork against std::sort. Column
 * networks are tried on each 0-1 column first, since the window tests use them to sort their
 * random columns before a window network merges these. Both kinds run through runNetwork on plain
 * integers, and results are read through rankWire, which tells the wire a rank ends on. A last
 * test compares step counts between rank ranges.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "filter/fastRankNetwork.h"

namespace {

// A vector of one lane, so that a network runs on single integers and a failure points to the
// network rather than to SIMD code.
struct IntLanes {
    using Vector = int32_t;
    static Vector lower(Vector a, Vector b) { return std::min(a, b); }
    static Vector upper(Vector a, Vector b) { return std::max(a, b); }
};

template <int Size>
struct ColumnSort {
    // Held as a static member so that the network can be handed to runNetwork as a type.
    static constexpr RankNetwork value = columnSortNetwork(Size);
};

template <int Size, int First, int Last>
struct WindowRanks {
    static constexpr RankNetwork value = windowRankNetwork(Size, First, Last);
};

template <int Size>
void sortColumn(int32_t* column) {
    int32_t wires[Size];
    std::copy(column, column + Size, wires);
    runNetwork<IntLanes, ColumnSort<Size>>(wires);
    // Rank i need not end on wire i, so the sorted column is gathered through rankWire.
    for (int i = 0; i < Size; ++i) column[i] = wires[ColumnSort<Size>::value.rankWire[i]];
}

// By the 0-1 principle a network that sorts every sequence of 0s and 1s
// sorts everything.
template <int Size>
void expectColumnSortSortsEveryZeroOneColumn() {
    // Bit i of the counter is sample i: for size 3, bits 5 gives the column 1, 0, 1.
    for (uint32_t bits = 0; bits < (1u << Size); ++bits) {
        int32_t column[Size];
        for (int i = 0; i < Size; ++i) column[i] = int32_t((bits >> i) & 1u);
        std::vector<int32_t> expected(column, column + Size);
        std::sort(expected.begin(), expected.end());
        sortColumn<Size>(column);
        ASSERT_EQ(std::vector<int32_t>(column, column + Size), expected) << "size " << Size << " bits " << bits;
    }
}

TEST(FastRankNetwork, ColumnSortsSortEveryZeroOneColumn) {
    expectColumnSortSortsEveryZeroOneColumn<3>();
    expectColumnSortSortsEveryZeroOneColumn<5>();
    expectColumnSortSortsEveryZeroOneColumn<7>();
}

// The window's columns, each sorted, in wire order; its ranks First .. Last
// against a sort of the whole window.
template <int Size, int First, int Last>
void expectWindowRanks(const std::vector<int32_t>& window) {
    using Network = WindowRanks<Size, First, Last>;
    int32_t wires[Size * Size];
    std::copy(window.begin(), window.end(), wires);
    std::vector<int32_t> expected = window;
    std::sort(expected.begin(), expected.end());
    runNetwork<IntLanes, Network>(wires);
    // Wires of ranks outside First .. Last are not compared, as a pruned network need not leave
    // them in order.
    for (int r = First; r <= Last; ++r) {
        ASSERT_EQ(wires[Network::value.rankWire[r]], expected[size_t(r)]) << "size " << Size << " rank " << r;
    }
}

// Every window of sorted 0-1 columns (a column is its count of zeros) for
// sizes 3 and 5; random columns of few values for size 7, whose 8^7 0-1
// windows are too many to try here.
template <int Size, int First, int Last>
void expectWindowRanksOnSortedColumns() {
    std::vector<int32_t> window(Size * Size);
    if (Size <= 5) {
        int32_t zeros[Size] = {};
        for (;;) {
            for (int j = 0; j < Size; ++j) {
                // Zeros come first, so each column is already ascending: a count of 2 at size 3
                // gives 0, 0, 1.
                for (int i = 0; i < Size; ++i) window[size_t(j * Size + i)] = i < zeros[j] ? 0 : 1;
            }
            expectWindowRanks<Size, First, Last>(window);
            // A fatal assertion leaves only the function it stands in, so the loop has to stop
            // itself here.
            if (testing::Test::HasFatalFailure()) return;
            // Counts up like an odometer with digits 0 .. Size: at size 3, {3, 1, 0} becomes {0,
            // 2, 0}. When every digit wraps, j reaches Size and the loop ends, after 4^3 = 64
            // windows at size 3.
            int j = 0;
            while (j < Size && ++zeros[j] > Size) zeros[j++] = 0;
            if (j == Size) break;
        }
    }
    std::mt19937 random(Size);
    std::uniform_int_distribution<int32_t> value(0, 6);
    for (int round = 0; round < 3000; ++round) {
        for (int32_t& v : window) v = value(random);
        // The window networks expect sorted columns, and column j fills wires j * Size up to j *
        // Size + Size - 1.
        for (int j = 0; j < Size; ++j) sortColumn<Size>(&window[size_t(j * Size)]);
        expectWindowRanks<Size, First, Last>(window);
        if (testing::Test::HasFatalFailure()) return;
    }
}

// The variants the kernels use: every rank, the lower half with the middle,
// and the middle alone.
TEST(FastRankNetwork, WindowMergesGiveTheirRanks) {
    expectWindowRanksOnSortedColumns<3, 0, 8>();
    expectWindowRanksOnSortedColumns<3, 0, 4>();
    expectWindowRanksOnSortedColumns<3, 4, 4>();
    expectWindowRanksOnSortedColumns<5, 0, 24>();
    expectWindowRanksOnSortedColumns<5, 0, 12>();
    expectWindowRanksOnSortedColumns<5, 12, 12>();
    expectWindowRanksOnSortedColumns<7, 0, 48>();
    expectWindowRanksOnSortedColumns<7, 0, 24>();
    expectWindowRanksOnSortedColumns<7, 24, 24>();
}

TEST(FastRankNetwork, PruningDropsStepsAndKeepsOnlyNeededHalves) {
    const int32_t middleSteps = WindowRanks<7, 24, 24>::value.stepCount;
    const int32_t lowerSteps = WindowRanks<7, 0, 24>::value.stepCount;
    const int32_t allSteps = WindowRanks<7, 0, 48>::value.stepCount;
    EXPECT_LT(middleSteps, lowerSteps);
    EXPECT_LT(lowerSteps, allSteps);
    const RankNetwork& middle = WindowRanks<5, 12, 12>::value;
    int32_t halves = 0;
    // The comparison adds 1 for each step that keeps just one of its two results.
    for (int32_t s = 0; s < middle.stepCount; ++s) halves += middle.steps[s].keep != keepBoth;
    EXPECT_GT(halves, 0);
}

}  // namespace
