// The host's files as the machine's DOS opens them: the one place in pc/
// that calls the host's system (POSIX). A port to another system gives
// these four functions its own calls.
#pragma once

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace pc {

// Why the host refused to open a file: its system's error number (errno),
// or 0 for a file that opened but is not a regular file.
struct FileRefusal {
    int error = ENOENT;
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

// The descriptor of an open stream (what fileno gives), or -1.
int host_file_handle(std::FILE* f);

// The length in bytes of the open file with descriptor `handle`, or -1.
long host_file_length(int handle);

} // namespace pc
