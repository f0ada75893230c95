// The platform's read-only file stream: opened without sharing, so that a file another
// program holds locked does not open, and closed when the stream is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The open error of a file stream: "Cannot open file " and the name.
class EFOpenError : public std::runtime_error {
  public:
    explicit EFOpenError(const std::string& fileName);
};

// A read error of a file stream.
class EReadError : public std::runtime_error {
  public:
    EReadError();
};

class TFileStream {
  public:
    // Opens an existing regular file for reading and takes a lock that no other holder may
    // share (flock, not waiting); throws EFOpenError when any of it fails.
    explicit TFileStream(const std::string& fileName);
    ~TFileStream();
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::int64_t Size() const;
    void SetPosition(std::int64_t position);
    // Reads up to count bytes from the position on; the count read, fewer only at the end
    // of the file. Throws EReadError when the file cannot be read.
    std::size_t Read(void* buffer, std::size_t count);

  private:
    int fd_ = -1;
};

// The whole file from the start, in one read.
std::vector<std::uint8_t> ReadWholeFile(TFileStream& stream);
