// Compare-exchange networks built at compile time: the sort of one window
// column, and the merge of a window's sorted columns into rank order, pruned
// to the ranks a kernel reads. Steps run on any lane type with lower/upper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

constexpr int32_t maxNetworkWires = 49;
constexpr int32_t maxNetworkSteps = 320;

// Which results of a step are read later.
constexpr uint8_t keepLow = 1;
constexpr uint8_t keepHigh = 2;
constexpr uint8_t keepBoth = keepLow | keepHigh;

// The smaller of the two wires' values goes to lowWire, the larger to highWire.
struct NetworkStep {
    uint8_t lowWire;
    uint8_t highWire;
    uint8_t keep;
};

struct WireList {
    uint8_t wires[maxNetworkWires];
    int32_t count;
};

struct RankNetwork {
    NetworkStep steps[maxNetworkSteps];
    int32_t stepCount;
    // After the steps, the value of rank i (0 the smallest) is on rankWire[i].
    uint8_t rankWire[maxNetworkWires];
    int32_t wireCount;
};

constexpr void appendWire(WireList& list, uint8_t wire) { list.wires[list.count++] = wire; }

constexpr WireList everyOther(const WireList& list, int32_t first) {
    WireList part{};
    for (int32_t i = first; i < list.count; i += 2) appendWire(part, list.wires[i]);
    return part;
}

// Batcher's odd-even merge, which holds for runs of any two lengths: merge
// the even and the odd positions, then one layer of steps between each odd
// result and the even one after it. Returns the merged run's wires in order.
constexpr WireList mergeRuns(RankNetwork& network, const WireList& a, const WireList& b) {
    if (a.count == 0) return b;
    if (b.count == 0) return a;
    WireList merged{};
    if (a.count == 1 && b.count == 1) {
        network.steps[network.stepCount++] = NetworkStep{a.wires[0], b.wires[0], keepBoth};
        appendWire(merged, a.wires[0]);
        appendWire(merged, b.wires[0]);
        return merged;
    }
    const WireList evens = mergeRuns(network, everyOther(a, 0), everyOther(b, 0));
    const WireList odds = mergeRuns(network, everyOther(a, 1), everyOther(b, 1));
    appendWire(merged, evens.wires[0]);
    int32_t e = 1;
    int32_t o = 0;
    while (o < odds.count && e < evens.count) {
        network.steps[network.stepCount++] = NetworkStep{odds.wires[o], evens.wires[e], keepBoth};
        appendWire(merged, odds.wires[o++]);
        appendWire(merged, evens.wires[e++]);
    }
    while (o < odds.count) appendWire(merged, odds.wires[o++]);
    while (e < evens.count) appendWire(merged, evens.wires[e++]);
    return merged;
}

constexpr WireList wireRange(int32_t first, int32_t count) {
    WireList list{};
    for (int32_t i = 0; i < count; ++i) appendWire(list, uint8_t(first + i));
    return list;
}

constexpr WireList sortRuns(RankNetwork& network, int32_t first, int32_t count) {
    if (count <= 1) return wireRange(first, count);
    const int32_t half = count / 2;
    return mergeRuns(network, sortRuns(network, first, half), sortRuns(network, first + half, count - half));
}

// Merges the sorted runs of columns [first, first + count), each of size wires.
constexpr WireList mergeColumns(RankNetwork& network, int32_t first, int32_t count, int32_t size) {
    if (count == 1) return wireRange(first * size, size);
    // The larger half first keeps the tree shallow and the merges balanced.
    const int32_t half = (count + 1) / 2;
    return mergeRuns(network, mergeColumns(network, first, half, size),
                     mergeColumns(network, first + half, count - half, size));
}

constexpr void setRanks(RankNetwork& network, const WireList& order) {
    network.wireCount = order.count;
    for (int32_t i = 0; i < order.count; ++i) network.rankWire[i] = order.wires[i];
}

// Drops the steps whose results no read rank (firstRank .. lastRank, and
// otherFirst .. otherLast) depends on, and marks which half of each remaining
// step is needed.
constexpr RankNetwork pruneToRanks(const RankNetwork& full, int32_t firstRank, int32_t lastRank, int32_t otherFirst,
                                   int32_t otherLast) {
    bool live[maxNetworkWires] = {};
    for (int32_t r = firstRank; r <= lastRank; ++r) live[full.rankWire[r]] = true;
    for (int32_t r = otherFirst; r <= otherLast; ++r) live[full.rankWire[r]] = true;
    NetworkStep kept[maxNetworkSteps] = {};
    int32_t keptCount = 0;
    for (int32_t s = full.stepCount - 1; s >= 0; --s) {
        const NetworkStep step = full.steps[s];
        const uint8_t keep = uint8_t((live[step.lowWire] ? keepLow : 0) | (live[step.highWire] ? keepHigh : 0));
        if (keep == 0) continue;
        kept[keptCount++] = NetworkStep{step.lowWire, step.highWire, keep};
        live[step.lowWire] = true;
        live[step.highWire] = true;
    }
    RankNetwork pruned{};
    for (int32_t s = 0; s < keptCount; ++s) pruned.steps[s] = kept[keptCount - 1 - s];
    pruned.stepCount = keptCount;
    pruned.wireCount = full.wireCount;
    for (int32_t i = 0; i < full.wireCount; ++i) pruned.rankWire[i] = full.rankWire[i];
    return pruned;
}

// Sorts wires 0 .. size - 1.
constexpr RankNetwork columnSortNetwork(int32_t size) {
    RankNetwork network{};
    setRanks(network, sortRuns(network, 0, size));
    return network;
}

// A window of size × size wires, column j on wires j × size .. j × size +
// size - 1, each column already sorted; the ranks firstRank .. lastRank (and
// otherFirst .. otherLast, if any) of the whole window.
constexpr RankNetwork windowRankNetwork(int32_t size, int32_t firstRank, int32_t lastRank, int32_t otherFirst = 0,
                                        int32_t otherLast = -1) {
    RankNetwork network{};
    setRanks(network, mergeColumns(network, 0, size, size));
    return pruneToRanks(network, firstRank, lastRank, otherFirst, otherLast);
}

// Written out in the kernel that runs them, so that wires can stay in registers.
template <class Lanes, uint8_t Low, uint8_t High, uint8_t Keep>
[[gnu::always_inline]] inline void runStep(typename Lanes::Vector* wires) {
    const typename Lanes::Vector a = wires[Low];
    const typename Lanes::Vector b = wires[High];
    if constexpr ((Keep & keepLow) != 0) wires[Low] = Lanes::lower(a, b);
    if constexpr ((Keep & keepHigh) != 0) wires[High] = Lanes::upper(a, b);
}

template <class Lanes, class Network, size_t... S>
[[gnu::always_inline]] inline void runSteps(typename Lanes::Vector* wires, std::index_sequence<S...>) {
    (runStep<Lanes, Network::value.steps[S].lowWire, Network::value.steps[S].highWire, Network::value.steps[S].keep>(
         wires),
     ...);
}

// Network is a type with a static constexpr RankNetwork value.
template <class Lanes, class Network>
[[gnu::always_inline]] inline void runNetwork(typename Lanes::Vector* wires) {
    runSteps<Lanes, Network>(wires, std::make_index_sequence<size_t(Network::value.stepCount)>{});
}
