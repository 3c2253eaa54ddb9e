/*
 * Starts a program with chosen descriptors, collects what it writes and reports how it ended. Two
 * threads empty the error and output pipes while the calling thread first runs the while_running
 * callback and then polls for the child's end, killing it once the timeout has passed. The strings
 * in the result are complete only after both threads are joined. A result whose status is still -1
 * means that no child was started. The remaining functions create device nodes and tell what kind
 * of file a path is.
 */
#include "bounds/spawn.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace bounds {

namespace {

// Ends at end of file, which comes only when no process holds the pipe's write end any more.
void drain(int fd, std::string& into) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        into.append(buf, static_cast<std::size_t>(n));
    }
}

} // namespace

Spawned spawn(const std::vector<std::string>& argv, const SpawnOptions& o) {
    Spawned r;
    int err_pipe[2], out_pipe[2] = {-1, -1};
    // Close-on-exec keeps the pipe ends out of the child; the copies that dup2 makes at 0, 1 and 2
    // lack the flag and survive.
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) return r;
    if (o.stdout_fd < 0 && ::pipe2(out_pipe, O_CLOEXEC) != 0) return r;
    // An empty standard input: a pipe closed at once.
    int in_pipe[2] = {-1, -1};
    if (o.stdin_fd < 0) {
        if (::pipe2(in_pipe, O_CLOEXEC) != 0) return r;
        ::close(in_pipe[1]);
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, o.stdin_fd >= 0 ? o.stdin_fd : in_pipe[0], 0);
    if (o.stdout_closed)
        posix_spawn_file_actions_addclose(&fa, 1);
    else
        posix_spawn_file_actions_adddup2(&fa, o.stdout_fd >= 0 ? o.stdout_fd : out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
    for (const auto& [ours, theirs] : o.extra_fds)
        posix_spawn_file_actions_adddup2(&fa, ours, theirs);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    // exec keeps an ignored signal ignored, so the default is asked for explicitly in case the
    // test process itself ignores SIGPIPE.
    if (!o.ignore_sigpipe) sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    // An ignored SIGPIPE is inherited through exec: the test ignores it
    // while it spawns.
    struct sigaction old_pipe {};
    if (o.ignore_sigpipe) {
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ign, &old_pipe);
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawn finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, args[0], &fa, &attr, args.data(), environ);
    // The disposition belongs to the whole process, so it is put back as soon as the child exists.
    if (o.ignore_sigpipe) ::sigaction(SIGPIPE, &old_pipe, nullptr);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    ::close(err_pipe[1]);
    // Our copy of the write end must go, or the reader would never see end of file and its join
    // would hang.
    if (out_pipe[1] >= 0) ::close(out_pipe[1]);
    if (in_pipe[0] >= 0) ::close(in_pipe[0]);
    if (rc != 0) {
        ::close(err_pipe[0]);
        if (out_pipe[0] >= 0) ::close(out_pipe[0]);
        return r;
    }
    // One thread for each pipe: a child blocked on a full pipe that nobody reads would never exit.
    std::thread err_reader([&] { drain(err_pipe[0], r.err); });
    std::thread out_reader([&] {
        if (out_pipe[0] >= 0) drain(out_pipe[0], r.out);
    });
    if (o.while_running) o.while_running(pid);
    // The clock starts after the callback returns, so time spent there does not count against the
    // timeout.
    const auto deadline = std::chrono::steady_clock::now() + o.timeout;
    int wstatus = 0;
    struct rusage ru {};
    for (;;) {
        const pid_t done = ::wait4(pid, &wstatus, WNOHANG, &ru);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &wstatus, 0, &ru);
            r.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    err_reader.join();
    out_reader.join();
    ::close(err_pipe[0]);
    if (out_pipe[0] >= 0) ::close(out_pipe[0]);
    // A child ended by SIGKILL (9) gives 128 + 9 = 137, also when the timeout killed it; timed_out
    // tells the two apart.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.peak_kb = ru.ru_maxrss;
    return r;
}

bool can_make_devices() {
    return ::geteuid() == 0;
}

// A failed ASSERT leaves only this function: the calling test carries on.
void make_device(const std::filesystem::path& path, unsigned minor) {
    ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, minor)), 0)
        << std::strerror(errno);
}

std::string file_type(const std::filesystem::path& path) {
    struct stat st {};
    // lstat looks at the link itself, so a dangling link is "link" and not "missing".
    if (::lstat(path.c_str(), &st) != 0) return "missing";
    if (S_ISLNK(st.st_mode)) return "link";
    if (S_ISREG(st.st_mode)) return "file";
    if (S_ISFIFO(st.st_mode)) return "fifo";
    if (S_ISCHR(st.st_mode)) return "char";
    if (S_ISDIR(st.st_mode)) return "dir";
    return "other";
}

} // namespace bounds
