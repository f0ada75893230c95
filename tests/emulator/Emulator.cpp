#include "tests/emulator/Emulator.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace emu {

namespace {

constexpr std::uint8_t kSync = 0x02;
constexpr std::uint8_t kAddress = 0x03;
// Short enough for a prompt shutdown, long enough not to spin.
constexpr int kPollMs = 20;
// A partial request that stays quiet this long is taken for noise.
constexpr milliseconds kStaleFrame{500};

constexpr std::uint8_t kDownload = 0x50;
constexpr std::uint8_t kWriteBlock = 0x02;
constexpr std::uint8_t kGetBlockSize = 0x01;
constexpr std::uint8_t kReplyOk = 0xE0;
constexpr std::uint8_t kReplyRefused = 0xE1;
constexpr std::size_t kMemorySize = 131072;
// A write-block request: header of ten bytes (with the 24-bit BlockAddress), data, CRC.
constexpr std::size_t kBlockHeader = 10;

void AppendCrc(Bytes& frame) {
    std::uint16_t crc = Crc16(frame);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

// The B constants need not equal the rates they name, hence the table. B0 and rates not listed
// give 0.
int FromSpeed(speed_t speed) {
    switch (speed) {
    case B50:
        return 50;
    case B75:
        return 75;
    case B110:
        return 110;
    case B134:
        return 134;
    case B150:
        return 150;
    case B200:
        return 200;
    case B300:
        return 300;
    case B600:
        return 600;
    case B1200:
        return 1200;
    case B1800:
        return 1800;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    default:
        return 0;
    }
}

Bytes IdentificationData() {
    Bytes data(34, 0);
    const std::string part = "VX-2400R";
    const std::string serial = "VX2400118734";
    std::copy(part.begin(), part.end(), data.begin());
    std::copy(serial.begin(), serial.end(), data.begin() + 15);
    // Asset number 1193046.
    data[31] = 0x12;
    data[32] = 0x34;
    data[33] = 0x56;
    return data;
}

Bytes BillTableData() {
    struct Bill {
        std::uint8_t value;
        std::uint8_t exponent;
    };
    // Value times ten to the exponent: {5, 1} is 50. The seven entries of five bytes fill 35 of
    // the 120, the rest stays zero.
    const Bill bills[] = {{1, 0}, {2, 0}, {5, 0}, {1, 1}, {2, 1}, {5, 1}, {1, 2}};
    Bytes data(120, 0);
    std::size_t at = 0;
    for (const Bill& b : bills) {
        data[at] = b.value;
        data[at + 1] = 'U';
        data[at + 2] = 'S';
        data[at + 3] = 'D';
        data[at + 4] = b.exponent;
        at += 5;
    }
    return data;
}

Bytes Digits(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

} // namespace

// Starts from 0 and takes the lowest bit first. The single byte 0x01 gives 0x1189: its one bit
// brings in 0x8408, which is shifted three times to 0x1081, brings 0x8408 in again and is shifted
// three more.
std::uint16_t Crc16(const Bytes& bytes) {
    std::uint16_t crc = 0;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

Bytes MakeFrame(const Bytes& data) {
    Bytes frame{kSync, kAddress};
    // Five bytes come on top of the data: Sync, Address, Length and CRC, so 250 is the most that
    // one Length byte can count. Longer replies put 0 there and the total, two bytes more, behind
    // it: 300 data bytes give 307, sent as 01 33.
    if (data.size() <= 250) {
        frame.push_back(static_cast<std::uint8_t>(data.size() + 5));
    } else {
        std::size_t total = data.size() + 7;
        frame.push_back(0);
        frame.push_back(static_cast<std::uint8_t>(total >> 8));
        frame.push_back(static_cast<std::uint8_t>(total & 0xFF));
    }
    frame.insert(frame.end(), data.begin(), data.end());
    AppendCrc(frame);
    return frame;
}

Bytes MakeRequest(std::uint8_t command, const Bytes& data) {
    Bytes frame{kSync, kAddress};
    if (data.size() + 6 <= 255) {
        frame.push_back(static_cast<std::uint8_t>(data.size() + 6));
        frame.push_back(command);
        frame.insert(frame.end(), data.begin(), data.end());
    } else {
        // Too long for one Length byte: the extended form, whose first data byte is the
        // sub-command in front of the length field.
        std::size_t total = data.size() + 8;
        frame.push_back(0);
        frame.push_back(command);
        // data[0] exists, as this branch needs at least 250 bytes. A 256-byte block makes 260
        // bytes of data (sub-command, three address bytes, the block) and a total of 268.
        frame.push_back(data[0]);
        frame.push_back(static_cast<std::uint8_t>(total >> 8));
        frame.push_back(static_cast<std::uint8_t>(total & 0xFF));
        frame.insert(frame.end(), data.begin() + 1, data.end());
    }
    AppendCrc(frame);
    return frame;
}

Reply Reply::None() {
    return Reply{};
}

Reply Reply::Frame(const Bytes& data, milliseconds delay) {
    return Raw(MakeFrame(data), delay);
}

Reply Reply::Raw(const Bytes& bytes, milliseconds delay) {
    Reply r;
    r.chunks.push_back(Chunk{bytes, delay});
    return r;
}

Reply Reply::BadCrc(const Bytes& data) {
    Bytes frame = MakeFrame(data);
    // Flipping every bit of the CRC's high byte makes it wrong whatever the data.
    frame.back() ^= 0xFF;
    return Raw(frame);
}

Reply Reply::InvalidCommand() {
    return Frame({0x30});
}

Reply Reply::Split(const Bytes& bytes, std::size_t piece, milliseconds gap) {
    // 0 asks for one piece; left as it is, it would keep the loop from advancing.
    if (piece == 0)
        piece = bytes.size();
    Reply r;
    // Seven bytes in pieces of 3 go as 3, 3 and 1, with the gap before the second and third.
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        std::size_t end = std::min(bytes.size(), at + piece);
        r.chunks.push_back(
            Chunk{Bytes(bytes.begin() + at, bytes.begin() + end), at == 0 ? milliseconds(0) : gap});
    }
    return r;
}

struct Emulator::Impl {
    int master = -1;
    int slave = -1;
    std::string path;

    mutable std::mutex mu;
    mutable std::condition_variable cv;
    std::atomic<bool> stop{false};
    std::thread thread;

    // Guarded by mu.
    std::uint8_t pollStatus = 0x14;
    std::optional<std::uint8_t> pollSecond;
    // Stays in force until replaced, while an entry in queued is used once and comes first.
    std::map<std::uint8_t, Reply> standing;
    std::map<std::uint8_t, std::deque<Reply>> queued;
    bool echo = false;
    bool silent = false;
    std::vector<Received> frames;
    Bytes line;
    // Frames dropped by ClearFrames, so that a late answer finds its record or none.
    std::size_t cleared = 0;
    std::function<void(const Bytes&)> onRequest;
    std::uint8_t blockSizeByte = 0x08;
    std::map<std::uint8_t, std::deque<Reply>> downloadQueued;
    // 0xFF as in an unwritten image, so blocks the console leaves out still compare equal.
    Bytes memory = Bytes(kMemorySize, 0xFF);
    std::vector<std::uint32_t> blockAddresses;
    int pacingBaud = 0;

    // Service thread only.
    Bytes rx;
    Clock::time_point lastByte;

    void Open();
    void Serve();
    void Assemble(Clock::time_point at);
    void Handle(Bytes frame, Clock::time_point at);
    // Handle holds mu around this and the three below, since they use the queues and the memory.
    Reply Answer(const Bytes& frame);
    Reply BuiltIn(std::uint8_t command);
    Reply DownloadAnswer(const Bytes& frame);
    Reply WriteBlock(const Bytes& frame);
    // Caller holds mu.
    void WriteLocked(const Bytes& bytes);
    void CloseLocked();
    void StopThread();
};

void Emulator::Impl::Open() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        throw std::runtime_error("emulator: no pseudo-terminal");
    const char* name = ::ptsname(master);
    if (name == nullptr)
        throw std::runtime_error("emulator: no slave name");
    path = name;
    // Non-blocking, so that a full terminal buffer cannot hold up WriteLocked for good; it polls
    // and looks at stop instead.
    int flags = ::fcntl(master, F_GETFL);
    ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    // Held open for the emulator's whole life: without it the master hangs up whenever the
    // console closes its port.
    slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        throw std::runtime_error("emulator: cannot open " + path);
    // Raw mode, or the terminal would treat bytes as control characters: the Address 0x03 is
    // Ctrl-C.
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    // B0 tells LineBaud that the console has not set a rate yet.
    ::cfsetispeed(&t, B0);
    ::cfsetospeed(&t, B0);
    ::tcsetattr(slave, TCSANOW, &t);
}

void Emulator::Impl::Serve() {
    std::uint8_t buf[512];
    while (!stop) {
        pollfd p{master, POLLIN, 0};
        int r = ::poll(&p, 1, kPollMs);
        if (r < 0 && errno != EINTR)
            break;
        if (r <= 0) {
            // A noise byte of 0x02 can promise a long frame that never fills. Once the line is
            // quiet only the first byte is dropped, and the rest is searched again, as a real
            // request may sit behind it.
            if (!rx.empty() && Clock::now() - lastByte > kStaleFrame) {
                rx.erase(rx.begin());
                Assemble(lastByte);
            }
            continue;
        }
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // A hung-up master reports at once; wait instead of spinning.
            std::this_thread::sleep_for(milliseconds(kPollMs));
            continue;
        }
        Clock::time_point at = Clock::now();
        lastByte = at;
        {
            std::lock_guard lock(mu);
            line.insert(line.end(), buf, buf + n);
            // Echo works on raw reads, not on frames: the bytes go back before Assemble sees them.
            if (echo)
                WriteLocked(Bytes(buf, buf + n));
        }
        rx.insert(rx.end(), buf, buf + n);
        Assemble(at);
        if (master < 0)
            break;
    }
}

void Emulator::Impl::Assemble(Clock::time_point at) {
    // Takes out as many frames as rx holds; each return leaves an unfinished one for the next
    // read. Handle may close the line, hence the test on each turn.
    while (!rx.empty() && master >= 0 && !stop) {
        if (rx[0] != kSync) {
            rx.erase(rx.begin());
            continue;
        }
        if (rx.size() < 3)
            return;
        std::size_t total = rx[2];
        if (total == 0) {
            if (rx.size() < 7)
                return;
            total = static_cast<std::size_t>(rx[5]) << 8 | rx[6];
            // The smallest extended request: Sync, Address, 0, command, sub-command, two length
            // bytes and CRC. A smaller total means a false Sync, so only that byte goes.
            if (total < 9) {
                rx.erase(rx.begin());
                continue;
            }
        } else if (total < 6) {
            rx.erase(rx.begin());
            continue;
        }
        if (rx.size() < total)
            return;
        // Cut by length alone. The CRC is not tested here, so a frame with a wrong one is still
        // recorded and answered; WriteBlock is where it counts.
        Bytes frame(rx.begin(), rx.begin() + static_cast<std::ptrdiff_t>(total));
        rx.erase(rx.begin(), rx.begin() + static_cast<std::ptrdiff_t>(total));
        Handle(std::move(frame), at);
    }
}

void Emulator::Impl::Handle(Bytes frame, Clock::time_point at) {
    std::size_t id;
    std::function<void(const Bytes&)> hook;
    {
        std::lock_guard lock(mu);
        frames.push_back(Received{frame, at, at});
        // A running number that outlives ClearFrames: with 4 cleared and 2 in the list, the newest
        // has id 5.
        id = cleared + frames.size() - 1;
        hook = onRequest;
    }
    cv.notify_all();
    // Called unlocked: the hook may use the setters.
    if (hook)
        hook(frame);

    Reply reply;
    int baud = 0;
    {
        std::lock_guard lock(mu);
        // Tested after the hook, so a hook can still silence the answer to this very frame.
        if (echo || silent)
            return;
        reply = Answer(frame);
        baud = pacingBaud;
    }
    if (baud > 0 && !reply.chunks.empty()) {
        std::size_t bytes = frame.size();
        for (const Chunk& chunk : reply.chunks)
            bytes += chunk.bytes.size();
        // Ten bits a byte, for the request and the whole reply: 7 + 6 bytes at 9600 baud take
        // 13,541 us, counted from the arrival.
        const auto onTheLine = std::chrono::microseconds(bytes * 10 * 1'000'000 / baud);
        std::unique_lock lock(mu);
        // True only when stop was set. mu is free during the wait, so the setters and ClearFrames
        // can run.
        if (cv.wait_until(lock, at + onTheLine, [this] { return stop.load(); }))
            return;
    }
    for (std::size_t i = 0; i < reply.chunks.size(); ++i) {
        const Chunk& chunk = reply.chunks[i];
        std::unique_lock lock(mu);
        if (chunk.delayBefore.count() > 0 &&
            cv.wait_for(lock, chunk.delayBefore, [this] { return stop.load(); }))
            return;
        if (master < 0)
            return;
        WriteLocked(chunk.bytes);
        // If ClearFrames ran meanwhile, id lies below cleared and there is no record to stamp.
        if (i + 1 == reply.chunks.size() && id >= cleared && id - cleared < frames.size()) {
            // Still under the lock that the write was made in, so nobody who has seen the
            // last byte can read the record before this.
            frames[id - cleared].answeredAt = Clock::now();
        }
    }
    cv.notify_all();
}

Reply Emulator::Impl::Answer(const Bytes& frame) {
    std::uint8_t command = frame[3];
    // A sub-command frame: seven bytes, or the extended write block.
    if (command == kDownload && (frame[2] == 7 || frame[2] == 0))
        return DownloadAnswer(frame);
    auto q = queued.find(command);
    if (q != queued.end() && !q->second.empty()) {
        Reply r = std::move(q->second.front());
        q->second.pop_front();
        return r;
    }
    auto s = standing.find(command);
    if (s != standing.end())
        return s->second;
    return BuiltIn(command);
}

Reply Emulator::Impl::BuiltIn(std::uint8_t command) {
    switch (command) {
    case 0x33:
        if (pollSecond)
            return Reply::Frame({pollStatus, *pollSecond});
        return Reply::Frame({pollStatus});
    case 0x00: // the console never waits for an answer to its ACK
        return Reply::None();
    case 0x30:
    case 0x32:
    case 0x34:
    case 0x35:
    case 0x36:
    case 0x38:
    case 0x39:
        return Reply::Frame({0x00});
    case 0x31:
        return Reply::Frame({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00});
    case 0x37:
        return Reply::Frame(IdentificationData());
    case 0x41:
        return Reply::Frame(BillTableData());
    case 0x3A:
        return Reply::Frame(Digits("123456789012345678"));
    case 0x50:
        return Reply::Frame({0x00});
    case 0x51:
        return Reply::Frame({0x00, 0x1A, 0x2B, 0xFC});
    default:
        return Reply::InvalidCommand();
    }
}

Reply Emulator::Impl::DownloadAnswer(const Bytes& frame) {
    const std::uint8_t sub = frame[4];
    // Noted before the queue is looked at, so refused and unanswered blocks count too.
    if (sub == kWriteBlock && frame.size() >= kBlockHeader + 2)
        blockAddresses.push_back(frame[7] | frame[8] << 8 |
                                 static_cast<std::uint32_t>(frame[9]) << 16);
    // A queued reply replaces WriteBlock: even a queued 0xE0 leaves memory as it was.
    auto q = downloadQueued.find(sub);
    if (q != downloadQueued.end() && !q->second.empty()) {
        Reply r = std::move(q->second.front());
        q->second.pop_front();
        return r;
    }
    switch (sub) {
    case kGetBlockSize:
        return Reply::Frame({blockSizeByte});
    case kWriteBlock:
        return WriteBlock(frame);
    default:
        return Reply::Frame({kReplyOk});
    }
}

Reply Emulator::Impl::WriteBlock(const Bytes& frame) {
    if (frame.size() < kBlockHeader + 2)
        return Reply::Frame({kReplyRefused});
    const Bytes body(frame.begin(), frame.end() - 2);
    const std::uint16_t crc = Crc16(body);
    if (frame[frame.size() - 2] != (crc & 0xFF) || frame[frame.size() - 1] != (crc >> 8))
        return Reply::Frame({kReplyRefused});
    std::size_t address = frame[7] | frame[8] << 8 | static_cast<std::size_t>(frame[9]) << 16;
    // Bytes past the end of memory are dropped, yet the block is still accepted.
    for (std::size_t i = kBlockHeader; i < body.size() && address < kMemorySize; ++i, ++address)
        memory[address] = body[i];
    return Reply::Frame({kReplyOk});
}

void Emulator::Impl::WriteLocked(const Bytes& bytes) {
    std::size_t done = 0;
    // mu stays held while the console is slow to read, so only stop or a failed write ends the
    // loop early.
    while (done < bytes.size() && master >= 0 && !stop) {
        ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            // The console has not read enough yet.
            pollfd p{master, POLLOUT, 0};
            ::poll(&p, 1, kPollMs);
            continue;
        }
        return;
    }
}

void Emulator::Impl::CloseLocked() {
    if (master >= 0)
        ::close(master);
    if (slave >= 0)
        ::close(slave);
    master = -1;
    slave = -1;
}

void Emulator::Impl::StopThread() {
    stop = true;
    cv.notify_all();
    // A thread cannot join itself, which is what a call from the hook would come to.
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
}

Emulator::Emulator() : impl_(std::make_unique<Impl>()) {
    impl_->Open();
    impl_->thread = std::thread([this] { impl_->Serve(); });
}

Emulator::~Emulator() {
    impl_->StopThread();
    // Still joinable only when the destructor runs on the service thread itself; destroying a
    // joinable std::thread would end the program.
    if (impl_->thread.joinable())
        impl_->thread.detach();
    std::lock_guard lock(impl_->mu);
    impl_->CloseLocked();
}

const std::string& Emulator::Path() const {
    return impl_->path;
}

void Emulator::SetPollStatus(std::uint8_t status, std::optional<std::uint8_t> second) {
    std::lock_guard lock(impl_->mu);
    impl_->pollStatus = status;
    impl_->pollSecond = second;
}

void Emulator::SetReply(std::uint8_t command, Reply reply) {
    std::lock_guard lock(impl_->mu);
    impl_->standing[command] = std::move(reply);
}

void Emulator::QueueReply(std::uint8_t command, Reply reply) {
    std::lock_guard lock(impl_->mu);
    impl_->queued[command].push_back(std::move(reply));
}

void Emulator::SetEcho(bool on) {
    std::lock_guard lock(impl_->mu);
    impl_->echo = on;
}

void Emulator::SetSilent(bool on) {
    std::lock_guard lock(impl_->mu);
    impl_->silent = on;
}

// Bytes nobody asked for. mu keeps them out of the middle of a chunk, though they may fall between
// two chunks of a split reply.
void Emulator::Send(const Bytes& bytes) {
    std::lock_guard lock(impl_->mu);
    impl_->WriteLocked(bytes);
}

void Emulator::CloseLine() {
    if (impl_->thread.joinable() && impl_->thread.get_id() == std::this_thread::get_id()) {
        // From the hook: the service thread sees the closed master and ends by itself.
        std::lock_guard lock(impl_->mu);
        impl_->CloseLocked();
        return;
    }
    // Stopped before mu is taken: joining with mu held would wait for a thread that waits for mu.
    impl_->StopThread();
    std::lock_guard lock(impl_->mu);
    impl_->CloseLocked();
}

std::vector<Received> Emulator::Frames() const {
    std::lock_guard lock(impl_->mu);
    return impl_->frames;
}

// Memory and BlockAddresses are not reset, so a test that goes through several cases has to note
// where each began.
void Emulator::ClearFrames() {
    std::lock_guard lock(impl_->mu);
    impl_->cleared += impl_->frames.size();
    impl_->frames.clear();
    impl_->line.clear();
}

Bytes Emulator::Line() const {
    std::lock_guard lock(impl_->mu);
    return impl_->line;
}

// Counts frames since the last ClearFrames and returns at once if they are there. False after the
// timeout is how tests show that nothing more was sent.
bool Emulator::WaitForFrames(std::size_t count, milliseconds timeout) const {
    std::unique_lock lock(impl_->mu);
    return impl_->cv.wait_for(lock, timeout, [&] { return impl_->frames.size() >= count; });
}

bool Emulator::WaitForLastAnswer(milliseconds timeout) const {
    std::unique_lock lock(impl_->mu);
    return impl_->cv.wait_for(lock, timeout, [&] {
        return !impl_->frames.empty() && impl_->frames.back().answeredAt != impl_->frames.back().at;
    });
}

// Termios settings belong to the terminal, not to one open of it, so the slave kept here shows the
// rate the console has set. 0 also stands for a closed line.
int Emulator::LineBaud() const {
    std::lock_guard lock(impl_->mu);
    termios t{};
    if (impl_->slave < 0 || ::tcgetattr(impl_->slave, &t) != 0)
        return 0;
    return FromSpeed(::cfgetospeed(&t));
}

// The hook runs on the service thread, on a copy taken for each frame, so a change takes effect
// from the next frame.
void Emulator::OnRequest(std::function<void(const Bytes&)> hook) {
    std::lock_guard lock(impl_->mu);
    impl_->onRequest = std::move(hook);
}

void Emulator::SetBlockSizeByte(std::uint8_t byte) {
    std::lock_guard lock(impl_->mu);
    impl_->blockSizeByte = byte;
}

void Emulator::QueueDownloadReply(std::uint8_t subCommand, Reply reply) {
    std::lock_guard lock(impl_->mu);
    impl_->downloadQueued[subCommand].push_back(std::move(reply));
}

Bytes Emulator::Memory() const {
    std::lock_guard lock(impl_->mu);
    return impl_->memory;
}

std::vector<std::uint32_t> Emulator::BlockAddresses() const {
    std::lock_guard lock(impl_->mu);
    return impl_->blockAddresses;
}

void Emulator::SetPacing(int baud) {
    std::lock_guard lock(impl_->mu);
    impl_->pacingBaud = baud;
}

} // namespace emu
