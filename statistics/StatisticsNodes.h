// What one statistics reply adds to the statistics window's template tree, as plain nodes.
#pragma once

#include "statistics/StatisticsRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct StatNode {
    std::string text;
    std::vector<StatNode> children;
};

struct StatisticsNodes {
    // New roots above the sample roots, top down.
    std::array<std::string, 5> info;
    // The nodes under each child of the roots "Samples based on 10000 / 500 / 50 inserted
    // bills", in the template's order of children.
    std::array<std::vector<StatNode>, 20> block10000;
    std::array<std::vector<StatNode>, 8> block500;
    std::array<std::vector<StatNode>, 1> block50;

    // Every node, the info roots included.
    std::size_t Count() const;
};

enum class StatisticsCheck {
    Good,
    NotWhole,             // not one whole statistics frame
    WrongType,            // a layout other than the one known
    TooManyDenominations, // more than the record has slots for
};

// Tests the reply in the frame buffer before anything else of it is read.
StatisticsCheck CheckStatisticsReply(std::span<const std::uint8_t> frame);

// The nodes of a reply that CheckStatisticsReply found good.
StatisticsNodes DecodeStatistics(std::span<const std::uint8_t, StatisticsReply::FrameLength> frame);
