/*
 * Wraps a POSIX descriptor as a locked, read-only stream whose lifetime holds both the file and
 * the lock. The constructor either yields a usable descriptor or throws, so the other methods use
 * it without checking.
 */
#include "platform/FileStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

EFOpenError::EFOpenError(const std::string& fileName)
    : std::runtime_error("Cannot open file " + fileName) {}

EReadError::EReadError() : std::runtime_error("Stream read error") {}

TFileStream::TFileStream(const std::string& fileName) {
    // Non-blocking, so that a FIFO or a device does not hold the open; only regular files
    // are taken.
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0)
        throw EFOpenError(fileName);
    struct stat st {};
    // The checks run left to right, so the lock is tried on regular files alone. A destructor does
    // not run for a constructor that throws, hence the explicit close.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
        throw EFOpenError(fileName);
    }
}

TFileStream::~TFileStream() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::int64_t TFileStream::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return 0;
    return st.st_size;
}

void TFileStream::SetPosition(std::int64_t position) {
    ::lseek(fd_, static_cast<off_t>(position), SEEK_SET);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    // One read may return less than asked, so the loop goes on until the count is reached, the
    // file ends or an error other than a signal interruption occurs.
    while (done < count) {
        ssize_t n = ::read(fd_, out + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0)
            break;
        if (errno != EINTR)
            throw EReadError();
    }
    return done;
}

std::vector<std::uint8_t> ReadWholeFile(TFileStream& stream) {
    stream.SetPosition(0);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(stream.Size()));
    // Trims the buffer to what was read, in case the file shrank after its size was taken.
    data.resize(stream.Read(data.data(), data.size()));
    return data;
}
