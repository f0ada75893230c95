// A small stand-in for the Windows serial communication calls, on POSIX termios.
// Only what the port class needs: open a COM port, read and apply its state and
// time-outs, read and write bytes, close it.
#pragma once

#include <cstdint>
#include <string>

using HANDLE = void*;
using DWORD = std::uint32_t;
using BOOL = int;
using BYTE = std::uint8_t;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD OPEN_EXISTING = 3;

constexpr BYTE NOPARITY = 0;
constexpr BYTE ODDPARITY = 1;
constexpr BYTE EVENPARITY = 2;
constexpr BYTE ONESTOPBIT = 0;
constexpr BYTE TWOSTOPBITS = 2;

constexpr DWORD RTS_CONTROL_DISABLE = 0;
constexpr DWORD RTS_CONTROL_ENABLE = 1;
constexpr DWORD DTR_CONTROL_DISABLE = 0;
constexpr DWORD DTR_CONTROL_ENABLE = 1;

// The fields of the device control block that this program reads or keeps.
struct DCB {
    DWORD BaudRate = 0;
    DWORD fParity = 0;
    DWORD fOutxCtsFlow = 0;
    DWORD fOutxDsrFlow = 0;
    DWORD fDtrControl = DTR_CONTROL_ENABLE;
    DWORD fOutX = 0;
    DWORD fInX = 0;
    DWORD fAbortOnError = 0;
    DWORD fRtsControl = RTS_CONTROL_DISABLE;
    BYTE ByteSize = 8;
    BYTE Parity = NOPARITY;
    BYTE StopBits = ONESTOPBIT;
    char XonChar = 0x11;
    char XoffChar = 0x13;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
};

// Read and write time limits in milliseconds, with the Windows meaning.
struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout = 0;
    DWORD ReadTotalTimeoutMultiplier = 0;
    DWORD ReadTotalTimeoutConstant = 0;
    DWORD WriteTotalTimeoutMultiplier = 0;
    DWORD WriteTotalTimeoutConstant = 0;
};

// "COM1" to "COM4" name the device in VALIX_COM1 to VALIX_COM4, else /dev/ttyS0 to /dev/ttyS3.
// Opening takes the device exclusively (flock and TIOCEXCL); a device that another open
// holds does not open. Security attributes, flags and template are accepted and ignored.
HANDLE CreateFileA(const char* name, DWORD access, DWORD shareMode, void* security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL CloseHandle(HANDLE handle);

// Applying a state puts the line in raw mode (no echo, no canonical input, no character
// translation, no software flow control) so bytes pass unchanged. RTS is raised or lowered
// through the modem-control lines; a device without them cannot raise RTS, which fails.
BOOL GetCommState(HANDLE handle, DCB* dcb);
BOOL SetCommState(HANDLE handle, const DCB* dcb);
BOOL GetCommTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts);
BOOL SetCommTimeouts(HANDLE handle, const COMMTIMEOUTS* timeouts);

// A read returns once `count` bytes are in, or when the time-outs end it. A read that
// fails (a vanished device, a closed line) still takes its full read time-out, so a dead
// port cannot make a caller spin. Writes block until every byte is handed to the driver.
BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, DWORD* read, void* overlapped);
BOOL WriteFile(HANDLE handle, const void* buffer, DWORD count, DWORD* written, void* overlapped);

// Discards what the port has received and nobody has read yet (PURGE_RXCLEAR).
constexpr DWORD PURGE_RXCLEAR = 0x0008;
BOOL PurgeComm(HANDLE handle, DWORD flags);

namespace platform {
// The device path that a COM port name stands for here.
std::string DevicePathForPort(const std::string& name);
} // namespace platform
