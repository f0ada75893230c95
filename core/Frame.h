// The frame layout of the validator protocol, shared by every request and reply.
//
//   byte 0  Sync    0x02
//   byte 1  Address 0x03
//   byte 2  Length  total bytes, Sync through Crc16; 0 marks an extended frame
//   request: byte 3 Command, then Data; reply: Data from byte 3
//   last two bytes  Crc16 (CRC-16/KERMIT of every byte before it), low byte first
//
// Extended reply: ExtendedLength big-endian in bytes 3 and 4, Data from byte 5.
// Extended request: Command in 3, SubCommand in 4, ExtendedLength in 5 and 6, Data from 7.
#pragma once

#include <cstdint>
#include <optional>

namespace frame {

constexpr std::uint8_t Sync = 0x02;
constexpr std::uint8_t Address = 0x03;

constexpr int SyncPos = 0;
constexpr int AddressPos = 1;
constexpr int LengthPos = 2;
constexpr int CommandPos = 3;
constexpr int RequestDataPos = 4;
constexpr int ReplyDataPos = 3;

// The smallest frame: header of three bytes, one data or command byte, two CRC bytes.
constexpr int MinLength = 5;

} // namespace frame

// Command codes.
constexpr std::uint8_t cmdAck = 0x00;
constexpr std::uint8_t cmdReset = 0x30;
constexpr std::uint8_t cmdGetStatus = 0x31;
constexpr std::uint8_t cmdSetSecurity = 0x32;
constexpr std::uint8_t cmdPoll = 0x33;
constexpr std::uint8_t cmdEnableBillTypes = 0x34;
constexpr std::uint8_t cmdStack = 0x35;
constexpr std::uint8_t cmdReturn = 0x36;
constexpr std::uint8_t cmdIdentification = 0x37;
constexpr std::uint8_t cmdHold = 0x38;
constexpr std::uint8_t cmdSetBarcodeParameters = 0x39;
constexpr std::uint8_t cmdExtractBarcodeData = 0x3A;
constexpr std::uint8_t cmdGetBillTable = 0x41;
constexpr std::uint8_t cmdDownload = 0x50;
constexpr std::uint8_t cmdGetCrc32 = 0x51;
constexpr std::uint8_t cmdReadStatistic = 0x60;

// Results of ReadFrame besides a good reply's total length.
constexpr int rfTimeout = -1;
constexpr int rfCrcError = -2;
constexpr int rfBadStatistics = -3;
constexpr int rfInvalidCommand = -4;

// SendCommand's result when no port is open.
constexpr int scNoPort = 255;

// The Length that BuildFrame writes for a known command code, or nothing for an unknown one.
std::optional<std::uint8_t> CommandLength(std::uint8_t code);
