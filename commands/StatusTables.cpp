/*
 * Turns the status byte of a poll reply, and the byte after it, into one log line. StatusLine
 * looks the status up with FindStatus and lets the entry's kind choose the rest: a fixed text, a
 * reason or failure line found by the second byte, or a prefix with a bill text. The lookups are
 * linear searches over constant tables, and a code without an entry comes back as null or nullopt.
 */
#include "commands/StatusTables.h"

#include <algorithm>

namespace {

template <std::size_t N>
std::optional<std::string_view> FindText(const std::array<CodeText, N>& table, std::uint8_t code) {
    auto it = std::find_if(table.begin(), table.end(),
                           [code](const CodeText& e) { return e.code == code; });
    if (it == table.end())
        return std::nullopt;
    return it->text;
}

} // namespace

const StatusEntry* FindStatus(std::uint8_t code) {
    auto it = std::find_if(StatusTextTable.begin(), StatusTextTable.end(),
                           [code](const StatusEntry& e) { return e.code == code; });
    // Points into a constant table with static storage, so the pointer stays valid and the caller
    // must not free it.
    return it == StatusTextTable.end() ? nullptr : &*it;
}

std::optional<std::string_view> FindRejectReason(std::uint8_t code) {
    return FindText(RejectReasonTable, code);
}

std::optional<std::string_view> FindFailureText(std::uint8_t code) {
    return FindText(FailureTextTable, code);
}

std::optional<std::string> RejectReasonLine(std::uint8_t code) {
    auto word = FindRejectReason(code);
    if (!word)
        return std::nullopt;
    return "* Rejecting because of - " + std::string(*word);
}

std::optional<std::string> FailureLine(std::uint8_t code) {
    auto text = FindFailureText(code);
    if (!text)
        return std::nullopt;
    return std::string(*text);
}

std::string BillStatusLine(std::string_view prefix, std::uint8_t billType,
                           const BillTexts& billTable) {
    // With the prefix "* Escrow - ", type 23 appends the last text of the table, while type 24
    // gives "* Escrow - 24".
    std::string line(prefix);
    // The reply's byte can name any type; only 24 texts exist.
    if (billType < billTable.size())
        line += billTable[billType];
    else
        line += std::to_string(billType);
    return line;
}

std::optional<std::string> StatusLine(std::uint8_t status, std::optional<std::uint8_t> second,
                                      const BillTexts& billTable) {
    const StatusEntry* entry = FindStatus(status);
    if (!entry)
        return std::nullopt;
    switch (entry->kind) {
    case StatusKind::Text:
        return std::string(entry->text);
    case StatusKind::Rejecting:
        // A missing second byte becomes 0, which the reason table lacks, so the result is nullopt;
        // 0x60 gives "* Rejecting because of - Insertion".
        return RejectReasonLine(second.value_or(0));
    case StatusKind::Failure:
        return FailureLine(second.value_or(0));
    case StatusKind::Bill:
        // No bill name that the validator never reported.
        if (!second)
            return std::string(entry->text);
        return BillStatusLine(entry->text, *second, billTable);
    }
    return std::nullopt;
}
