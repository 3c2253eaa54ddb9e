// Runs a program of the build as a subprocess, for end-to-end tests.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test {

struct ProcessResult {
    int status = -1;     // exit status, or 128 + signal
    std::string out;     // standard output
    std::string err;     // standard error
};

// The path of a program in the build's bin folder (from I3_BIN_DIR).
std::filesystem::path bin_path(const std::string& name);

// Runs `argv` (argv[0] a path) with `input` on standard input, waits for
// it (killing it after `timeout`), and returns what it did. `while_running`
// is called with the child's pid once it has started.
// `cwd`, when given, is the child's current directory.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input = "",
                          std::chrono::milliseconds timeout = std::chrono::seconds(60),
                          const std::function<void(int pid)>& while_running = nullptr,
                          const std::filesystem::path& cwd = {});

std::string read_file(const std::filesystem::path& p);

// Stops a process (SIGSTOP) for `time`, then lets it go on (SIGCONT): what
// an overloaded or throttled host does to a program, its clock running on.
void stall_process(int pid, std::chrono::milliseconds time);
// The same for this process, every thread of it, from where it is called:
// a child of its own stops it and lets it go on, and this returns after.
void stall_this_process(std::chrono::milliseconds time);

} // namespace test
