// Poll status, reject and failure codes and the log line of one good poll reply. Free of the
// window so the decoding can be checked on its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Status codes (data byte 0 of a poll reply).
constexpr std::uint8_t stPowerUp = 0x10;
constexpr std::uint8_t stPowerUpWithBillInAcceptor = 0x11;
constexpr std::uint8_t stPowerUpWithBillInStacker = 0x12;
constexpr std::uint8_t stInitialize = 0x13;
constexpr std::uint8_t stIdling = 0x14;
constexpr std::uint8_t stAccepting = 0x15;
constexpr std::uint8_t stStacking = 0x17;
constexpr std::uint8_t stReturning = 0x18;
constexpr std::uint8_t stUnitDisabled = 0x19;
constexpr std::uint8_t stHolding = 0x1A;
constexpr std::uint8_t stDeviceBusy = 0x1B;
constexpr std::uint8_t stRejecting = 0x1C;
constexpr std::uint8_t stInvalidCommand = 0x30;
constexpr std::uint8_t stStackerFull = 0x41;
constexpr std::uint8_t stCashBoxOutOfPosition = 0x42;
constexpr std::uint8_t stAcceptorJammed = 0x43;
constexpr std::uint8_t stStackerJammed = 0x44;
constexpr std::uint8_t stCheated = 0x45;
constexpr std::uint8_t stPause = 0x46;
constexpr std::uint8_t stFailure = 0x47;
constexpr std::uint8_t stEscrow = 0x80;
constexpr std::uint8_t stStacked = 0x81;
constexpr std::uint8_t stReturned = 0x82;

constexpr std::size_t BillTypeCount = 24;
using BillTexts = std::array<std::string, BillTypeCount>;

// How a status turns into its line.
enum class StatusKind {
    Text,      // the entry's fixed line
    Rejecting, // the reject reason of the second byte
    Failure,   // the failure line of the second byte
    Bill,      // the entry's prefix and the bill text of the second byte
};

struct StatusEntry {
    std::uint8_t code;
    StatusKind kind;
    std::string_view text; // the line, or the prefix of a bill status; empty otherwise
};

struct CodeText {
    std::uint8_t code;
    std::string_view text;
};

inline constexpr std::array<StatusEntry, 23> StatusTextTable{{
    {stPowerUp, StatusKind::Text, "* Power Up"},
    {stPowerUpWithBillInAcceptor, StatusKind::Text, "* Power Up with Bill in Acceptor"},
    {stPowerUpWithBillInStacker, StatusKind::Text, "* Power Up with Bill in Stacker"},
    {stInitialize, StatusKind::Text, "* Initialize"},
    {stIdling, StatusKind::Text, "* Idling"},
    {stAccepting, StatusKind::Text, "* Accepting"},
    {stStacking, StatusKind::Text, "* Stacking"},
    {stReturning, StatusKind::Text, "* Returning"},
    {stUnitDisabled, StatusKind::Text, "* Unit Disabled"},
    {stHolding, StatusKind::Text, "* Holding"},
    {stDeviceBusy, StatusKind::Text, "* Device is busy"},
    {stRejecting, StatusKind::Rejecting, ""},
    {stInvalidCommand, StatusKind::Text, "* Invalid Command"},
    {stStackerFull, StatusKind::Text, "* Stacker Full"},
    {stCashBoxOutOfPosition, StatusKind::Text, "* Cash Box out of position"},
    {stAcceptorJammed, StatusKind::Text, "* Acceptor Jammed"},
    {stStackerJammed, StatusKind::Text, "* Stacker Jammed"},
    {stCheated, StatusKind::Text, "* Cheated"},
    {stPause, StatusKind::Text, "* Pause"},
    {stFailure, StatusKind::Failure, ""},
    {stEscrow, StatusKind::Bill, "* Escrow - "},
    {stStacked, StatusKind::Bill, "* Stacked - "},
    {stReturned, StatusKind::Bill, "* Returned - "},
}};

// Reason words; the line puts "* Rejecting because of - " before them.
inline constexpr std::array<CodeText, 17> RejectReasonTable{{
    {0x60, "Insertion"},
    {0x61, "Magnetic"},
    {0x62, "Remained"},
    {0x63, "Multiplying"},
    {0x64, "Conveying"},
    {0x65, "Identification"},
    {0x66, "Verification"},
    {0x67, "Optic"},
    {0x68, "Inhibit"},
    {0x69, "Capacity"},
    {0x6A, "Operation"},
    {0x6B, "Stack"},
    {0x6C, "Length"},
    {0x92, "Unknown bill"},
    {0x93, "Char Length Error"},
    {0x94, "Start bit error"},
    {0x95, "Stop bit error"},
}};

// Whole lines.
inline constexpr std::array<CodeText, 8> FailureTextTable{{
    {0x50, "* Stack Motor Failure"},
    {0x51, "* Transport Motor Speed Failure"},
    {0x52, "* Transport Motor Failure"},
    {0x53, "* Aligning Motor Failure"},
    {0x54, "* Initial Box Status Failure"},
    {0x55, "* Optic Canal Failure"},
    {0x56, "* Magnetic Canal Failure"},
    {0x5F, "* Capacitace Canal Failure"},
}};

const StatusEntry* FindStatus(std::uint8_t code);
std::optional<std::string_view> FindRejectReason(std::uint8_t code);
std::optional<std::string_view> FindFailureText(std::uint8_t code);

std::optional<std::string> RejectReasonLine(std::uint8_t code);
std::optional<std::string> FailureLine(std::uint8_t code);

// The prefix and the bill type's text as it stands (zero characters kept). A bill type
// outside the table gives the prefix and the type in decimal.
std::string BillStatusLine(std::string_view prefix, std::uint8_t billType,
                           const BillTexts& billTable);

// The line of one good poll reply, or nothing for a code without an entry. A bill status
// whose reply carries no second byte shows its prefix alone; a reject or failure status
// without one reads it as 0.
std::optional<std::string> StatusLine(std::uint8_t status, std::optional<std::uint8_t> second,
                                      const BillTexts& billTable);
