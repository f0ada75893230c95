/*
 * Maps the Windows serial calls onto a POSIX terminal device. CreateFileA opens and locks the
 * device and hands out a heap-allocated Port as the HANDLE; the calls on an open port turn the
 * handle back into that Port through AsPort, and CloseHandle gives up the locks and frees it.
 * SetCommTimeouts merely stores the limits, which ReadFile later turns into deadlines for poll.
 * Failure is reported by 0 or INVALID_HANDLE_VALUE without an error code. The Port has no lock of
 * its own, so a handle must not be closed while another thread still uses it.
 */
#include "platform/WinComm.h"

#include "platform/ModemControlLog.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// What a HANDLE points to, from CreateFileA until CloseHandle deletes it. The path is kept so that
// RecordRts can name the device.
struct Port {
    int fd = -1;
    COMMTIMEOUTS timeouts{};
    std::string path;
};

// Both ways of writing "no handle" give null. Any other value is taken for a Port unchecked, so a
// handle must not be used again after CloseHandle.
Port* AsPort(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return nullptr;
    return static_cast<Port*>(handle);
}

// The baud rates that the port can take, with their termios speeds.
constexpr std::pair<DWORD, speed_t> Speeds[] = {
    {1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

// B0 stands for a rate outside the table. SetCommState must refuse it before it reaches termios,
// where B0 means hang up.
speed_t ToSpeed(DWORD baud) {
    for (const auto& [rate, speed] : Speeds)
        if (rate == baud)
            return speed;
    return B0;
}

// A line speed outside the table reads as 0, a rate that SetCommState refuses.
DWORD FromSpeed(speed_t speed) {
    for (const auto& [rate, s] : Speeds)
        if (s == speed)
            return rate;
    return 0;
}

using Clock = std::chrono::steady_clock;

// Waits until the descriptor has a byte or the time is up; false on time-out or error.
bool WaitReadable(int fd, Clock::time_point until, bool* failed) {
    // The time left is worked out anew on each pass, so signals that interrupt the poll cannot
    // stretch the deadline.
    for (;;) {
        // Rounded up: a poll of 0 ms for the last fraction would spin. A time already past
        // (a thread held up before it looks) still takes one look: bytes that are there are
        // read, as the queue holds them.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (r < 0 && errno == EINTR)
            continue;
        // A hang-up with bytes still queued counts as readable, so those bytes are delivered
        // before the failure shows.
        if (r < 0 || ((p.revents & (POLLERR | POLLNVAL | POLLHUP)) && !(p.revents & POLLIN))) {
            *failed = true;
            return false;
        }
        if (r == 0) {
            if (Clock::now() >= until)
                return false;
            continue;
        }
        return true;
    }
}

} // namespace

namespace platform {

std::string DevicePathForPort(const std::string& name) {
    // Any other name, such as "COM5" or a device path, passes through unchanged.
    if (name.size() == 4 && name.compare(0, 3, "COM") == 0 && name[3] >= '1' && name[3] <= '4') {
        std::string var = "VALIX_" + name;
        if (const char* set = std::getenv(var.c_str()); set != nullptr && *set != '\0')
            return set;
        // The character before the port's digit gives the zero-based device: '1' - 1 is '0', so
        // COM1 becomes /dev/ttyS0.
        return std::string("/dev/ttyS") + static_cast<char>(name[3] - 1);
    }
    return name;
}

} // namespace platform

HANDLE CreateFileA(const char* name, DWORD access, DWORD, void*, DWORD disposition, DWORD, HANDLE) {
    if (name == nullptr || disposition != OPEN_EXISTING)
        return INVALID_HANDLE_VALUE;
    int mode = O_RDONLY;
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE))
        mode = O_RDWR;
    else if (access & GENERIC_WRITE)
        mode = O_WRONLY;
    std::string path = platform::DevicePathForPort(name);
    // Non-blocking open so a line without carrier does not hang the open itself.
    int fd = ::open(path.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    // The lock is tried without waiting, so a device in use fails at once. isatty turns away
    // ordinary files, on which the termios calls could not work.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !::isatty(fd) || ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return INVALID_HANDLE_VALUE;
    }
    // Non-blocking mode was for the open alone. With it cleared, a write waits in the driver until
    // there is room.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return INVALID_HANDLE_VALUE;
    }
    auto* port = new Port;
    port->fd = fd;
    port->path = path;
    return port;
}

// Exclusive mode belongs to the terminal, not to this descriptor, so it is taken back explicitly
// before the close; otherwise it could outlast the handle while something else keeps the terminal
// open.
BOOL CloseHandle(HANDLE handle) {
    Port* port = AsPort(handle);
    if (port == nullptr)
        return 0;
    ::ioctl(port->fd, TIOCNXCL);
    ::flock(port->fd, LOCK_UN);
    ::close(port->fd);
    delete port;
    return 1;
}

// Fields with no counterpart here, such as fAbortOnError and EofChar, keep what the caller had in
// them.
BOOL GetCommState(HANDLE handle, DCB* dcb) {
    Port* port = AsPort(handle);
    termios t{};
    if (port == nullptr || dcb == nullptr || ::tcgetattr(port->fd, &t) != 0)
        return 0;
    dcb->BaudRate = FromSpeed(cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
    case CS5:
        dcb->ByteSize = 5;
        break;
    case CS6:
        dcb->ByteSize = 6;
        break;
    case CS7:
        dcb->ByteSize = 7;
        break;
    default:
        dcb->ByteSize = 8;
        break;
    }
    dcb->Parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY) : NOPARITY;
    dcb->fParity = (t.c_iflag & INPCK) ? 1 : 0;
    dcb->StopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    dcb->fOutxCtsFlow = (t.c_cflag & CRTSCTS) ? 1 : 0;
    dcb->fOutX = (t.c_iflag & IXON) ? 1 : 0;
    dcb->fInX = (t.c_iflag & IXOFF) ? 1 : 0;
    dcb->XonChar = static_cast<char>(t.c_cc[VSTART]);
    dcb->XoffChar = static_cast<char>(t.c_cc[VSTOP]);
    int lines = 0;
    // Without modem-control lines the RTS and DTR fields stay as they were and the call still
    // succeeds.
    if (::ioctl(port->fd, TIOCMGET, &lines) == 0) {
        dcb->fRtsControl = (lines & TIOCM_RTS) ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
        dcb->fDtrControl = (lines & TIOCM_DTR) ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    }
    return 1;
}

// Unsupported rates, byte sizes and parities are refused before tcsetattr, so such a DCB leaves
// the line untouched. A failure to raise RTS comes after it, when the new settings already hold.
BOOL SetCommState(HANDLE handle, const DCB* dcb) {
    Port* port = AsPort(handle);
    termios t{};
    if (port == nullptr || dcb == nullptr || ::tcgetattr(port->fd, &t) != 0)
        return 0;
    speed_t speed = ToSpeed(dcb->BaudRate);
    if (speed == B0)
        return 0;
    // Windows applies no line discipline: everything that could change a byte goes off.
    ::cfmakeraw(&t);
    // cfmakeraw leaves IXOFF, IXANY and INPCK alone, so they are cleared here.
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    // CLOCAL ignores the carrier line and CREAD turns the receiver on; without CREAD no byte would
    // arrive.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    switch (dcb->ByteSize) {
    case 5:
        t.c_cflag |= CS5;
        break;
    case 6:
        t.c_cflag |= CS6;
        break;
    case 7:
        t.c_cflag |= CS7;
        break;
    case 8:
        t.c_cflag |= CS8;
        break;
    default:
        return 0;
    }
    if (dcb->Parity == ODDPARITY)
        t.c_cflag |= PARENB | PARODD;
    else if (dcb->Parity == EVENPARITY)
        t.c_cflag |= PARENB;
    else if (dcb->Parity != NOPARITY)
        return 0;
    if (dcb->StopBits == TWOSTOPBITS)
        t.c_cflag |= CSTOPB;
    if (dcb->fOutxCtsFlow)
        t.c_cflag |= CRTSCTS;
    else
        t.c_cflag &= ~CRTSCTS;
    // With both 0, read returns at once with whatever is queued. Waiting is left to poll in
    // ReadFile, which keeps the deadlines.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0)
        return 0;
    if (::tcsetattr(port->fd, TCSANOW, &t) != 0)
        return 0;
    int rts = TIOCM_RTS;
    // Recorded before the ioctl, so a request shows up even on a line that cannot carry it out.
    platform::RecordRts(port->path, dcb->fRtsControl == RTS_CONTROL_ENABLE);
    if (dcb->fRtsControl == RTS_CONTROL_ENABLE)
        return ::ioctl(port->fd, TIOCMBIS, &rts) == 0 ? 1 : 0;
    // A line without modem controls has no RTS to raise, so "off" already holds.
    ::ioctl(port->fd, TIOCMBIC, &rts);
    return 1;
}

BOOL GetCommTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts) {
    Port* port = AsPort(handle);
    if (port == nullptr || timeouts == nullptr)
        return 0;
    *timeouts = port->timeouts;
    return 1;
}

BOOL SetCommTimeouts(HANDLE handle, const COMMTIMEOUTS* timeouts) {
    Port* port = AsPort(handle);
    if (port == nullptr || timeouts == nullptr)
        return 0;
    port->timeouts = *timeouts;
    return 1;
}

// A time-out is a success with fewer bytes, possibly none, so callers must look at the count read
// and not just at the result.
BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, DWORD* read, void*) {
    if (read != nullptr)
        *read = 0;
    Port* port = AsPort(handle);
    if (port == nullptr || buffer == nullptr) {
        // Even a read that cannot start takes a read slot, so no caller can spin on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return 0;
    }
    const COMMTIMEOUTS& to = port->timeouts;
    auto start = Clock::now();
    // With a multiplier of 2, a constant of 100 and a count of 10, the whole read may last 2 * 10
    // + 100 = 120 ms.
    auto total = start + std::chrono::milliseconds(to.ReadTotalTimeoutMultiplier * count +
                                                   to.ReadTotalTimeoutConstant);
    auto* out = static_cast<unsigned char*>(buffer);
    DWORD got = 0;
    bool failed = false;
    while (got < count) {
        auto until = total;
        // The gap limit starts with the first bytes and is renewed after each batch, but never
        // reaches past the total: with 30 ms left, a 50 ms interval still ends after 30.
        if (got > 0 && to.ReadIntervalTimeout != 0) {
            auto interval = Clock::now() + std::chrono::milliseconds(to.ReadIntervalTimeout);
            if (interval < until)
                until = interval;
        }
        if (!WaitReadable(port->fd, until, &failed))
            break;
        ssize_t n = ::read(port->fd, out + got, count - got);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Poll announced input, so a read of 0 bytes means a closed line, not an idle one.
        if (n <= 0) {
            failed = true;
            break;
        }
        got += static_cast<DWORD>(n);
    }
    if (read != nullptr)
        *read = got;
    if (failed) {
        // A dead line must cost as much time as an idle one.
        std::this_thread::sleep_until(total);
        // Bytes that came in before the failure are still handed over as a success.
        return got > 0 ? 1 : 0;
    }
    return 1;
}

// Flags other than PURGE_RXCLEAR are accepted without effect.
BOOL PurgeComm(HANDLE handle, DWORD flags) {
    Port* port = AsPort(handle);
    if (port == nullptr)
        return 0;
    if ((flags & PURGE_RXCLEAR) != 0 && ::tcflush(port->fd, TCIFLUSH) != 0)
        return 0;
    return 1;
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD count, DWORD* written, void*) {
    if (written != nullptr)
        *written = 0;
    Port* port = AsPort(handle);
    if (port == nullptr || (buffer == nullptr && count > 0))
        return 0;
    const auto* in = static_cast<const unsigned char*>(buffer);
    DWORD done = 0;
    while (done < count) {
        ssize_t n = ::write(port->fd, in + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Waits up to 10 ms for room instead of spinning. The poll's result is not needed, since
        // the next write shows how things stand.
        if (n < 0 && errno == EAGAIN) {
            pollfd p{port->fd, POLLOUT, 0};
            ::poll(&p, 1, 10);
            continue;
        }
        if (n <= 0)
            break;
        done += static_cast<DWORD>(n);
    }
    if (written != nullptr)
        *written = done;
    // A partial write returns 0, with the bytes that did go out in written.
    return done == count ? 1 : 0;
}
