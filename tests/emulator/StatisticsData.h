// A statistics record as the validator sends it in the reply to 0x60 (4,356 bytes, wrapped
// by MakeFrame into a 4,363-byte extended frame).
#pragma once

#include "tests/emulator/Emulator.h"

#include <string>
#include <vector>

namespace emu {

struct StatDenomination {
    std::uint8_t digit; // with 0x40 for a new note design
    std::uint8_t power; // signed power of ten
};

struct StatisticsContent {
    std::string countryCode = "USA";
    std::uint8_t type = 5;
    std::uint16_t year = 2004;
    std::uint8_t month = 5, day = 28, hour = 9, minute = 7, second = 3;
    std::string serialNumber = "VX2400118734";
    std::vector<StatDenomination> denominations{{1, 1}, {2, 1}};
    std::string currencyName = "Dollar. United States";
    // Every counter byte is made from its offset and this seed, so that each field differs
    // from its neighbours and from the same field of the other samples.
    unsigned counterSeed = 1;
};

// Text fields are cut or zero-padded to their size; a full field has no zero byte.
Bytes StatisticsRecord(const StatisticsContent& content = {});

} // namespace emu
