// Decoding of the identification and bill table replies into log lines and bill texts.
// Free of the window so it can be checked on its own.
#pragma once

#include "commands/StatusTables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Frame sizes that the two handlers read: 34 and 120 data bytes behind the 3-byte header.
constexpr std::size_t IdentificationFrameSize = 39;
constexpr std::size_t BillTableFrameSize = 125;

constexpr std::size_t IdentificationDataSize = 34;
constexpr std::size_t BillTableEntrySize = 5;
constexpr std::size_t BillTableDataSize = BillTypeCount * BillTableEntrySize;

struct IdentificationData {
    std::array<std::uint8_t, 15> PartNumber;
    std::array<std::uint8_t, 12> SerialNumber;
    std::array<std::uint8_t, 7> AssetNumber; // most significant byte first
};

struct BillTableEntry {
    std::uint8_t Value;
    std::array<std::uint8_t, 3> CountryCode;
    std::uint8_t Exponent; // bits 0-6 the power of ten, bit 7 the fractional form
};

IdentificationData ReadIdentification(std::span<const std::uint8_t, IdentificationDataSize> data);
BillTableEntry ReadBillTableEntry(std::span<const std::uint8_t, BillTableEntrySize> data);

// The bytes of a character field up to its first zero byte, or all of them.
std::string FieldText(std::span<const std::uint8_t> field);
std::uint64_t AssetNumberValue(const IdentificationData& id);
// "* Part Number - ...", "* Serial Number - ...", "* Asset Number - ...".
std::array<std::string, 3> IdentificationLines(const IdentificationData& id);

bool IsFractional(const BillTableEntry& entry);
std::string BillValueText(const BillTableEntry& entry);
// Value text, "-" and the three country code bytes, zero bytes included.
std::string BillTableText(const BillTableEntry& entry);
std::string BillTableLine(std::size_t billType, const BillTableEntry& entry);
