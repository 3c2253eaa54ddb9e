// The host's files as the machine's DOS opens them, and as the programs
// beside the machine read their inputs whole: the one place in pc/ that
// calls the host's system (POSIX). A port to another system gives these
// functions its own calls.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace pc {

// Why the host refused to open a file: its system's error number (errno),
// or 0 for a file that opened but is not a regular file.
struct FileRefusal {
    int error = ENOENT;
    // For error 0, what the name is instead of a regular file.
    enum class Kind { Other, Fifo, Device, Socket } kind = Kind::Other;
    // In the system's words: strerror's ("No such file or directory", "Is a
    // directory", "Permission denied"), or "Not a regular file" for error 0.
    const char* what() const;
};

// A host file opened for reading, or why there is none.
struct HostFileOpen {
    std::FILE* file = nullptr; // untranslated, as with "rb"; nullptr when refused
    FileRefusal refusal;       // why, when file is nullptr
};

// Opens `path` for reading when it is a regular file that the process may
// read. A directory, a FIFO or a device is refused, and a FIFO without a
// writer is refused without waiting for one.
HostFileOpen open_host_file(const std::filesystem::path& path);

// The same open as a descriptor (O_CLOEXEC, blocking again once open), or
// -1 with `refusal` saying why.
int open_host_descriptor(const std::filesystem::path& path, FileRefusal& refusal);

// Bytes read whole with a bound: `bytes` holds what was read, at most
// `max_bytes`. Read when all of it came; TooLarge when there was more than
// `max_bytes` (reading stops there: /dev/zero or an endless pipe is never
// read to its end); Failed with the system's error number when a read
// failed; Refused when the file could not be opened.
struct BoundedRead {
    enum class End { Read, TooLarge, Failed, Refused } end = End::Read;
    int error = 0;
    std::vector<std::uint8_t> bytes;
};

// What is left of the open descriptor `fd`, read to its end or its bound
// (interrupted reads are retried). The descriptor stays open.
BoundedRead read_bounded(int fd, std::size_t max_bytes);

// The regular file `path` read whole, opened as open_host_file does (a FIFO,
// a device or a folder is refused without blocking); a file whose size is
// already past the bound is refused before a byte is read. A refusal ends as
// Refused, with `refusal` saying why.
BoundedRead read_host_file(const std::filesystem::path& path, std::size_t max_bytes,
                           FileRefusal& refusal);

// The descriptor of an open stream (what fileno gives), or -1.
int host_file_handle(std::FILE* f);

// The length in bytes of the open file with descriptor `handle`, or -1.
long host_file_length(int handle);

} // namespace pc
