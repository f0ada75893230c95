/*
 * Sets up the serial port and exchanges frames over it, one request and one reply at a time.
 * OpenPort's short read time-outs serve ReadFrame: an empty read comes back quickly, so window
 * messages run and the reply timer can expire. A reply counts only when its announced length has
 * arrived and its checksum fits.
 */
#include "core/WorkCom.h"

#include "core/Frame.h"
#include "core/MainUnit.h"
#include "core/ReplyFrame.h"
#include "platform/Application.h"

#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <string>

HANDLE TComPort::OpenPort(char digit, std::int32_t baudRate) {
    std::string name = std::string("COM") + digit;
    HANDLE port = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return nullptr;
    // Reading the current state first keeps the driver's values in the Dcb fields not set below.
    if (!GetCommState(port, &Dcb)) {
        CloseHandle(port);
        return nullptr;
    }
    Dcb.BaudRate = static_cast<DWORD>(baudRate);
    Dcb.ByteSize = 8;
    Dcb.Parity = NOPARITY;
    Dcb.StopBits = ONESTOPBIT;
    Dcb.fRtsControl = RTS_CONTROL_DISABLE;
    if (!SetCommState(port, &Dcb) || !GetCommTimeouts(port, &CommTimeouts)) {
        CloseHandle(port);
        return nullptr;
    }
    CommTimeouts.ReadIntervalTimeout = 10;
    CommTimeouts.ReadTotalTimeoutMultiplier = 0;
    // A read without data returns after about 10 ms, which sets the pace at which ReadFrame
    // processes messages.
    CommTimeouts.ReadTotalTimeoutConstant = 10;
    CommTimeouts.WriteTotalTimeoutMultiplier = 0;
    CommTimeouts.WriteTotalTimeoutConstant = 0;
    if (!SetCommTimeouts(port, &CommTimeouts)) {
        CloseHandle(port);
        return nullptr;
    }
    return port;
}

BOOL TComPort::SetRts(bool on, HANDLE port) {
    Dcb.fRtsControl = on ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    // Dcb is applied whole, so the port must be the one OpenPort opened last; otherwise its rate
    // and format may change too.
    return SetCommState(port, &Dcb);
}

std::uint32_t TComPort::WriteFrame(std::span<const std::uint8_t> frame, HANDLE port) {
    if (port == nullptr)
        return 0xFFFF;
    if (frame.size() <= static_cast<std::size_t>(frame::LengthPos))
        return 0;
    std::size_t count = frame[frame::LengthPos];
    // A Length of 0 means the count stands in bytes 5 and 6, high byte first: 02 0C gives 2 * 256
    // + 12 = 524.
    if (count == 0 && frame.size() > 6)
        count = frame[5] * 256u + frame[6];
    count = std::min(count, frame.size());
    // A reply that came after its wait had ended (a late device, a modal box open during the
    // wait) must not be taken for the answer to this request.
    PurgeComm(port, PURGE_RXCLEAR);
    DWORD written = 0;
    WriteFile(port, frame.data(), static_cast<DWORD>(count), &written, nullptr);
    return written;
}

int TComPort::ReadFrame(std::span<std::uint8_t> buffer, int limit, HANDLE port,
                        std::uint8_t command) {
    using Clock = std::chrono::steady_clock;
    QTimer* timer = ReplyTimer != nullptr ? ReplyTimer : MainForm->TimerComPort;
    timer->setInterval(limit * 10);
    timer->start();
    // The timer can expire only while messages are processed, which a steady flow of bytes
    // prevents; this clock covers that case.
    const auto deadline = Clock::now() + std::chrono::milliseconds(limit * 10);

    std::array<std::uint8_t, frame::MinLength> header{};
    std::size_t received = 0;
    std::size_t total = 0;
    bool totalKnown = false; // only once byte 4 is in
    for (;;) {
        std::uint8_t byte = 0;
        DWORD count = 0;
        if (ReadFile(port, &byte, 1, &count, nullptr) && count == 1) {
            if (received < header.size())
                header[received] = byte;
            // Bytes past the buffer are dropped: the frame is then unverifiable.
            if (received < buffer.size())
                buffer[received] = byte;
            // received is still the index of this byte, so the length is worked out once, at the
            // fifth byte, from the header copy.
            if (received == 4) {
                totalKnown = true;
                total = ReplyTotalLength(header);
            }
            ++received;
            if (totalKnown && received == total)
                break;
            // A frame announced shorter than its own header can never complete; a device that
            // keeps sending must not hold the wait past its limit.
            if (totalKnown && total < received && Clock::now() >= deadline) {
                timer->stop();
                return rfTimeout;
            }
            continue;
        }
        platform::ProcessMessages();
        if (!timer->isActive())
            return rfTimeout;
    }
    timer->stop();

    // Must come before the checksum test, which would otherwise index past the buffer. The total
    // is at least 5 here, so total - 2 cannot wrap.
    if (total > buffer.size())
        return rfCrcError;
    std::uint16_t crc = CalcCrc16(buffer, static_cast<std::int32_t>(total));
    if ((crc >> 8) != buffer[total - 1] || (crc & 0xFF) != buffer[total - 2])
        return rfCrcError;
    if (command == cmdReadStatistic) {
        if (total < 10 && buffer[4] == 0x31)
            return rfBadStatistics;
        return static_cast<int>(total);
    }
    if (buffer[3] == 0x30 && buffer[frame::LengthPos] == 6)
        return rfInvalidCommand;
    return static_cast<int>(total);
}

std::uint16_t TComPort::CalcCrc16(std::span<const std::uint8_t> frame, std::int32_t length) {
    // Without this, a length of 1 would become a huge unsigned count and the checksum would run
    // over the whole span.
    if (length <= 2)
        return 0;
    std::size_t count = std::min(static_cast<std::size_t>(length - 2), frame.size());
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < count; ++i)
        crc = UpdateCrc16(frame[i], crc);
    return crc;
}

// Takes the bits lowest first, so the polynomial 0x1021 appears mirrored as 0x8408. From crc 0 the
// byte 0x01 gives 0x1189.
std::uint16_t TComPort::UpdateCrc16(std::uint8_t byte, std::uint16_t crc) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
    return crc;
}
