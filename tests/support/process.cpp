/*
 * Runs a child program with its standard streams tied to files, and stalls processes with stop
 * signals. run_process writes the input to a temporary folder, forks, and lets the child redirect
 * its streams before it becomes the program; the parent polls for its end and then collects both
 * outputs through read_file. Files instead of pipes mean that neither side can block on a full
 * pipe. The two stall functions repeat SIGSTOP until a monotonic deadline and finish with SIGCONT.
 */
#include "support/process.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/fixture.h"

namespace test {

// Made absolute against the caller's current directory, so the path still holds after
// run_process's child has changed to `cwd`.
std::filesystem::path bin_path(const std::string& name) {
    const char* dir = std::getenv("I3_BIN_DIR");
    return std::filesystem::absolute(std::filesystem::path(dir ? dir : "build/bin") / name);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input,
                          std::chrono::milliseconds timeout,
                          const std::function<void(int pid)>& while_running,
                          const std::filesystem::path& cwd) {
    TempDir io;
    const auto in_path = io.path() / "in", out_path = io.path() / "out", err_path = io.path() / "err";
    {
        // The temporary stream closes at the end of this statement, so the input is on disk before
        // the child opens it.
        std::ofstream(in_path, std::ios::binary) << input;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open(in_path.c_str(), O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // _exit, unlike exit, does not flush stdio buffers or run exit handlers copied from the
        // parent. 126 marks a failed chdir, 127 a failed exec.
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ProcessResult r;
    if (pid < 0) return r;
    // The deadline is set after this call, so time spent in the callback does not count against
    // `timeout`.
    if (while_running) while_running(pid);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int wstatus = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &wstatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A child killed at the deadline reports 128 + 9 = 137.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    return r;
}

void stall_process(int pid, std::chrono::milliseconds time) {
    // Stopped again every 10 ms: whoever else lets it go on meanwhile (a
    // tool that stalls the whole test run) does not shorten the stall.
    const auto until = std::chrono::steady_clock::now() + time;
    for (auto now = std::chrono::steady_clock::now(); now < until;
         now = std::chrono::steady_clock::now()) {
        ::kill(pid, SIGSTOP);
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            until - now, std::chrono::milliseconds(10)));
    }
    ::kill(pid, SIGCONT);
}

void stall_this_process(std::chrono::milliseconds time) {
    // Taken before the fork: in the child, getpid would give the child's own number.
    const pid_t self = ::getpid();
    // The child only reads the clock, sleeps and signals (async-signal-safe
    // after a fork of a process with threads), stopping this process again
    // every 10 ms as stall_process does; this thread waits for it, stopped
    // most of that time, so the stall is over when this returns.
    timespec until{};
    ::clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += static_cast<time_t>(time.count() / 1000);
    until.tv_nsec += static_cast<long>(time.count() % 1000 * 1000000);
    // Carries into the seconds: 700 ms past a second plus 500 ms is 1200000000 ns, which becomes 1
    // s and 200000000 ns.
    if (until.tv_nsec >= 1000000000) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000;
    }
    const pid_t waker = ::fork();
    if (waker == 0) {
        for (;;) {
            ::kill(self, SIGSTOP);
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            const long long left = (static_cast<long long>(until.tv_sec) - now.tv_sec) * 1000000000LL +
                                   (until.tv_nsec - now.tv_nsec);
            if (left <= 0) break;
            const timespec pause{0, static_cast<long>(std::min(left, 10000000LL))};
            ::nanosleep(&pause, nullptr);
        }
        ::kill(self, SIGCONT);
        ::_exit(0);
    }
    if (waker > 0)
        while (::waitpid(waker, nullptr, 0) < 0 && errno == EINTR) {
        }
}

} // namespace test
