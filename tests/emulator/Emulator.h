// A scripted banknote validator on the master side of a pseudo-terminal. The console opens
// the slave side (Path()) as its serial port. Every complete request frame is recorded with
// a time stamp and answered from the script.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace emu {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// CRC-16/KERMIT over all bytes of `bytes`.
std::uint16_t Crc16(const Bytes& bytes);
// A reply frame 02 03 Length data Crc16; an extended frame (Length 0, ExtendedLength in
// bytes 3 and 4) when data is longer than 250 bytes.
Bytes MakeFrame(const Bytes& data);
// A request frame as the console builds it: 02 03 Length command data Crc16.
Bytes MakeRequest(std::uint8_t command, const Bytes& data = {});

// Bytes sent after a pause.
struct Chunk {
    Bytes bytes;
    milliseconds delayBefore{0};
};

// One scripted answer: its chunks are written in order. No chunks: no answer at all.
struct Reply {
    std::vector<Chunk> chunks;

    static Reply None();
    static Reply Frame(const Bytes& data, milliseconds delay = milliseconds(0));
    static Reply Raw(const Bytes& bytes, milliseconds delay = milliseconds(0));
    // A good frame whose last CRC byte is flipped.
    static Reply BadCrc(const Bytes& data);
    // The invalid-command reply 02 03 06 30 41 B3.
    static Reply InvalidCommand();
    // The bytes in pieces of `piece` bytes with `gap` between them.
    static Reply Split(const Bytes& bytes, std::size_t piece, milliseconds gap);
};

struct Received {
    Bytes frame;
    Clock::time_point at;         // when its last byte arrived
    Clock::time_point answeredAt; // when the last byte of the answer was written (or `at`)
};

class Emulator {
  public:
    Emulator();
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // The device path of the slave side.
    const std::string& Path() const;

    // The standing answer to polls: status code and, for the statuses that carry one, the
    // second byte. The default is Idling (0x14).
    void SetPollStatus(std::uint8_t status, std::optional<std::uint8_t> second = std::nullopt);
    // A standing answer for a command, replacing the built-in one.
    void SetReply(std::uint8_t command, Reply reply);
    // A one-shot answer, used before the standing one; several queue up in order.
    void QueueReply(std::uint8_t command, Reply reply);
    // Loopback: every byte received is sent straight back and nothing else is answered.
    void SetEcho(bool on);
    // Answers nothing (requests are still recorded).
    void SetSilent(bool on);
    // Writes bytes on the line now, unasked.
    void Send(const Bytes& bytes);
    // Closes the master side: the console's reads fail from now on.
    void CloseLine();

    std::vector<Received> Frames() const;
    // Every byte received, in order, frames and stray bytes alike.
    Bytes Line() const;
    // Forgets the recorded frames and bytes.
    void ClearFrames();
    // True once at least `count` frames are recorded.
    bool WaitForFrames(std::size_t count, milliseconds timeout) const;
    // True once the answer to the last recorded frame has been written. A late answer lands
    // after the console gave up; waiting for it keeps it from meeting the next request.
    bool WaitForLastAnswer(milliseconds timeout) const;

    // The baud rate that the console has set on the line (0 before it did).
    int LineBaud() const;

    // Called on the service thread with every complete request frame, after it is recorded
    // and before it is answered; the hook may call the setters.
    void OnRequest(std::function<void(const Bytes&)> hook);

    // Download mode: the sub-commands of command 0x50 (0x00 check, 0x01 block size, 0x02
    // write block, 0x03 finish). Unscripted, each is accepted with 0xE0, but the block size,
    // whose reply carries the byte set here (default 0x08: 256 bytes); a write block with a
    // right CRC is stored into the memory at its BlockAddress, one with a wrong CRC refused.
    void SetBlockSizeByte(std::uint8_t byte);
    // A one-shot answer to a sub-command, used before the built-in one; several queue up. A
    // block answered from here is not stored.
    void QueueDownloadReply(std::uint8_t subCommand, Reply reply);
    // The 128 KB that the blocks are written to; 0xFF where no block was.
    Bytes Memory() const;
    // The BlockAddress of every write-block request, in order of arrival.
    std::vector<std::uint32_t> BlockAddresses() const;

    // Models a line of this many baud (0, the default, is off): each answer is written only
    // once the request's and the answer's bytes would have passed on it, 10 bits a byte.
    void SetPacing(int baud);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace emu
