// The serial port class: opens a COM port, switches RTS, writes one frame, reads one reply
// frame within a time limit, and computes the frame checksum.
#pragma once

#include "platform/WinComm.h"

#include <cstdint>
#include <span>

class QTimer;

class TComPort {
  public:
    DCB Dcb{};                   // state of the port opened last, as OpenPort applied it
    COMMTIMEOUTS CommTimeouts{}; // read time-outs of 10 ms, no write limit

    // The timer that bounds a reply wait; null means the main window's TimerComPort.
    QTimer* ReplyTimer = nullptr;

    // Opens "COM" + digit at the baud rate, 8N1, RTS off; the handle, or null on any failure.
    HANDLE OpenPort(char digit, std::int32_t baudRate);

    // Raises or lowers RTS; nonzero on success.
    BOOL SetRts(bool on, HANDLE port);

    // Drops unread input, then writes the frame (Length bytes, or the request's
    // ExtendedLength when Length is 0), never more than the buffer holds. Returns the count
    // written, 0xFFFF for a null handle.
    std::uint32_t WriteFrame(std::span<const std::uint8_t> frame, HANDLE port);

    // Reads one reply into the buffer, byte by byte. limit counts units of 10 ms (1 or more);
    // it is tested only when a read brings no byte, so a reply that keeps coming completes.
    // Pending window messages are processed after every empty read. Returns the reply's total
    // length, or rfTimeout, rfCrcError, rfBadStatistics (command 0x60), rfInvalidCommand.
    // A reply longer than the buffer is read to its announced end with the surplus dropped
    // and fails as rfCrcError; nothing is written past the buffer.
    int ReadFrame(std::span<std::uint8_t> buffer, int limit, HANDLE port, std::uint8_t command);

    // CRC-16/KERMIT of the first length-2 bytes; 0 for a length of 2 or less.
    static std::uint16_t CalcCrc16(std::span<const std::uint8_t> frame, std::int32_t length);
    static std::uint16_t UpdateCrc16(std::uint8_t byte, std::uint16_t crc);
};
