// A program of the build run as a child made with posix_spawn (so that its
// memory is its own from the start, not a copy of the test's), with chosen
// standard streams and extra descriptors, and measured: its status, its
// standard error and the most memory it held (wait4's ru_maxrss).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bounds {

struct Spawned {
    int status = -1;  // exit status, or 128 + signal
    std::string err;  // standard error
    std::string out;  // standard output, when it went to a pipe of ours
    long peak_kb = 0; // the child's peak resident memory
    bool timed_out = false;
};

struct SpawnOptions {
    int stdin_fd = -1;                          // -1: an empty file
    int stdout_fd = -1;                         // -1: a pipe read into Spawned::out
    bool stdout_closed = false;                 // no standard output at all
    std::vector<std::pair<int, int>> extra_fds; // (descriptor of ours, number in the child)
    std::chrono::milliseconds timeout{60000};
    bool ignore_sigpipe = false;
    // Called with the child's pid once it runs (to signal it).
    std::function<void(int)> while_running;
};

Spawned spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// True when the tests may make device nodes (mknod needs root).
bool can_make_devices();

// A private character device node at `path` with the numbers of /dev/null
// (1, 3) or /dev/full (1, 7): never a write to the system's own.
void make_device(const std::filesystem::path& path, unsigned minor);

// "TYPE" of what is at `path`, not following a link: "file", "link",
// "fifo", "char", "dir", "missing", "other".
std::string file_type(const std::filesystem::path& path);

} // namespace bounds
