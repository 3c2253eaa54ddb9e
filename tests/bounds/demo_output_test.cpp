// i3demo's outputs by what their name leads to: a link's target written and
// the link kept, a FIFO and a device written directly and never replaced,
// anything else refused; nothing left behind by a killed run; standard
// output checked.
#include "bounds/bounds_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace bounds {
namespace {

using namespace std::chrono_literals;

// Reads a FIFO to its end on a thread of its own.
class FifoReader {
  public:
    explicit FifoReader(const std::filesystem::path& p)
        : thread_([this, p] {
              const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
              char buf[65536];
              for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;)
                  got_.append(buf, static_cast<std::size_t>(n));
              if (fd >= 0) ::close(fd);
          }) {}
    std::string finish() {
        thread_.join();
        return got_;
    }

  private:
    std::string got_;
    std::thread thread_;
};

struct Option {
    const char* flag;
    const char* file; // a name for the plain file run
};

class DemoOutput : public BoundsTest, public ::testing::WithParamInterface<Option> {
  protected:
    // What the option writes into a plain new file, to compare with.
    std::string reference() {
        const auto p = path(std::string("reference-") + GetParam().file);
        const Spawned r = spawn(demo({GetParam().flag, p.string()}));
        EXPECT_EQ(r.status, 0) << r.err;
        return test::read_file(p);
    }
    Spawned run_onto(const std::filesystem::path& target) {
        return spawn(demo({GetParam().flag, target.string()}));
    }
};

TEST_P(DemoOutput, ALinksTargetIsWrittenAndTheLinkStays) {
    const std::string want = reference();
    ASSERT_FALSE(want.empty());
    write("target", "old");
    std::filesystem::create_symlink("target", path("link"));
    const Spawned r = run_onto(path("link"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file_type(path("link")), "link");
    EXPECT_EQ(test::read_file(path("target")), want);
    // A link to no file yet makes it.
    std::filesystem::create_symlink("later", path("ahead"));
    EXPECT_EQ(run_onto(path("ahead")).status, 0);
    EXPECT_EQ(file_type(path("ahead")), "link");
    EXPECT_EQ(test::read_file(path("later")), want);
}

TEST_P(DemoOutput, AFifoIsWrittenInOrderAndStaysAFifo) {
    const std::string want = reference();
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    FifoReader reader(path("fifo"));
    const Spawned r = run_onto(path("fifo"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(reader.finish(), want);
    EXPECT_EQ(file_type(path("fifo")), "fifo");
}

TEST_P(DemoOutput, DeviceNodesStayDevices) {
    if (!can_make_devices()) GTEST_SKIP() << "device nodes can only be made as root";
    // Private copies of /dev/null and /dev/full in the test's folder.
    make_device(path("null"), 3);
    make_device(path("full"), 7);
    const Spawned to_null = run_onto(path("null"));
    EXPECT_EQ(to_null.status, 0) << to_null.err;
    EXPECT_EQ(to_null.err, "");
    EXPECT_EQ(file_type(path("null")), "char");
    const Spawned to_full = run_onto(path("full"));
    EXPECT_EQ(to_full.status, 2);
    EXPECT_EQ(to_full.err, std::string("i3demo: ") + GetParam().flag + ": cannot write " +
                               path("full").string() + ": No space left on device\n");
    EXPECT_EQ(file_type(path("full")), "char");
}

TEST_P(DemoOutput, WhatIsNeitherFileNorStreamIsRefusedBeforeTheRun) {
    std::filesystem::create_directory(path("folder"));
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock = path("sock").string();
    ASSERT_LT(sock.size(), sizeof addr.sun_path);
    std::copy(sock.begin(), sock.end(), addr.sun_path);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    for (const auto& [name, why] :
         {std::pair{"folder", "is a directory"}, std::pair{"sock", "is a socket"}}) {
        const Spawned r = run_onto(path(name));
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_EQ(r.err,
                  std::string("i3demo: cannot write ") + path(name).string() + ": " + why + "\n");
        EXPECT_EQ(r.out, "") << "nothing ran";
    }
    ::close(s);
    EXPECT_EQ(file_type(path("sock")), "other");
}

INSTANTIATE_TEST_SUITE_P(Options, DemoOutput,
                         ::testing::Values(Option{"--trace", "t.txt"}, Option{"--record", "r.gif"},
                                           Option{"--screenshot", "s.png"}),
                         [](const auto& info) { return std::string(info.param.flag + 2); });

// --trace /dev/fd/3 into a pipe gives what --trace FILE gives.
TEST_F(BoundsTest, ATraceIntoAPipeEqualsTheFile) {
    const Spawned file = spawn(demo({"--trace", path("t.txt").string()}, 400));
    ASSERT_EQ(file.status, 0) << file.err;
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    std::string got;
    std::thread reader([&] {
        char buf[65536];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
            got.append(buf, static_cast<std::size_t>(n));
    });
    SpawnOptions o;
    o.extra_fds = {{fds[1], 3}};
    const Spawned piped = spawn(demo({"--trace", "/dev/fd/3"}, 400), o);
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(got, test::read_file(path("t.txt")));
    EXPECT_NE(got.find("end tick=400 limit\n"), std::string::npos);

    // A descriptor naming a file is that descriptor, not a file to replace:
    // the file keeps its inode and gets the trace.
    const int file_fd =
        ::open(path("fd3.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(file_fd, 0);
    struct stat before {};
    ::fstat(file_fd, &before);
    o.extra_fds = {{file_fd, 3}};
    EXPECT_EQ(spawn(demo({"--trace", "/dev/fd/3"}, 400), o).status, 0);
    ::close(file_fd);
    struct stat after {};
    ASSERT_EQ(::stat(path("fd3.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(test::read_file(path("fd3.txt")), test::read_file(path("t.txt")));

    // --trace /dev/stdout: in order with the program's console text.
    const Spawned both = spawn(demo({"--trace", "/dev/stdout"}, 400));
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.out, "       OK!  XMS ! \n" + test::read_file(path("t.txt")));
    // "-" is standard output too, never a file of that name.
    ASSERT_FALSE(std::filesystem::exists("-"));
    const Spawned dash = spawn(demo({"--trace", "-"}, 400));
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(dash.out, both.out);
    EXPECT_FALSE(std::filesystem::exists("-"));
}

// A run killed during --record and --trace leaves nothing in the folder:
// the temporaries have no names until they are complete.
TEST_F(BoundsTest, SigkillDuringARecordingLeavesNoFile) {
    std::filesystem::create_directory(path("out"));
    SpawnOptions o;
    o.while_running = [&](int pid) {
        // Until the recording has frames in it (the temporary is open).
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(50ms);
            std::error_code ec;
            bool open = false;
            for (const auto& fd :
                 std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
                const auto where = std::filesystem::read_symlink(fd.path(), ec).string();
                open = open || where.find(path("out").string()) == 0;
            }
            if (open) break;
        }
        std::this_thread::sleep_for(300ms);
        ::kill(pid, SIGKILL);
    };
    const Spawned r =
        spawn(demo({"--record", path("out/r.gif").string(), "--trace", path("out/t.txt").string()},
                   4000000),
              o);
    EXPECT_EQ(r.status, 128 + SIGKILL);
    EXPECT_TRUE(std::filesystem::is_empty(path("out")));
}

// A signal ends a run whose output blocks on a reader that stopped reading
// (a FIFO opened and never read): the write is abandoned, the output says
// so in one line, and the status is the signal's.
struct StalledCase {
    const char* flag;
    int signal;
    int status;
};

class StalledOutput : public BoundsTest, public ::testing::WithParamInterface<StalledCase> {};

TEST_P(StalledOutput, ASignalEndsTheRunPromptly) {
    const StalledCase& c = GetParam();
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    // A reader that never reads: the writer's open does not wait, its
    // writes stop once the pipe is full.
    const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    SpawnOptions o;
    o.timeout = 30s;
    o.while_running = [&](int pid) {
        // Until the run blocks in its write (asleep: a headless run on the
        // virtual clock never sleeps otherwise), or two seconds have gone.
        const auto until = std::chrono::steady_clock::now() + 2s;
        while (std::chrono::steady_clock::now() < until) {
            const std::string stat = test::read_file("/proc/" + std::to_string(pid) + "/stat");
            const auto paren = stat.rfind(')');
            if (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'S')
                break;
            std::this_thread::sleep_for(20ms);
        }
        std::this_thread::sleep_for(100ms);
        ::kill(pid, c.signal);
    };
    const auto started = std::chrono::steady_clock::now();
    const Spawned r = spawn(demo({c.flag, path("fifo").string()}, 4000000), o);
    const auto took = std::chrono::steady_clock::now() - started;
    ::close(reader);
    ASSERT_FALSE(r.timed_out) << "the run did not end at the signal";
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_LT(took, 10s);
    EXPECT_EQ(r.err, std::string("i3demo: ") + c.flag + ": cannot write " + path("fifo").string() +
                         ": abandoned when the run was stopped: its reader was not reading\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, StalledOutput,
                         ::testing::Values(StalledCase{"--trace", SIGTERM, 143},
                                           StalledCase{"--trace", SIGINT, 130},
                                           StalledCase{"--record", SIGTERM, 143}),
                         [](const auto& info) {
                             return std::string(info.param.flag + 2) +
                                    (info.param.signal == SIGINT ? "_sigint" : "_sigterm");
                         });

// Lost standard output fails the run (status 2, one line) once it has
// played to its end; no standard output at all is not a failure.
TEST_F(BoundsTest, StandardOutputIsChecked) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ::close(fds[0]); // nobody reads
    SpawnOptions broken;
    broken.stdout_fd = fds[1];
    broken.ignore_sigpipe = true;
    const Spawned run = spawn(demo({"--trace", path("t.txt").string()}), broken);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "i3demo: cannot write standard output: Broken pipe\n");
    EXPECT_NE(test::read_file(path("t.txt")).find("end tick=60 limit"), std::string::npos)
        << "the run went on to its end";
    const Spawned help = spawn({test::bin_path("i3demo").string(), "--help"}, broken);
    EXPECT_EQ(help.status, 2);
    EXPECT_EQ(help.err, "i3demo: cannot write standard output: Broken pipe\n");
    ::close(fds[1]);

    SpawnOptions none;
    none.stdout_closed = true;
    const Spawned closed = spawn(demo({}), none);
    EXPECT_EQ(closed.status, 0) << closed.err;
    EXPECT_EQ(closed.err, "");

    if (!can_make_devices()) return;
    make_device(path("full"), 7);
    const int full = ::open(path("full").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    SpawnOptions to_full;
    to_full.stdout_fd = full;
    const Spawned r = spawn(demo({}), to_full);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "i3demo: cannot write standard output: No space left on device\n");
    // The program's own failure keeps its status.
    std::filesystem::remove(data_.path() / "z3.act");
    const Spawned failed = spawn(demo({}), to_full);
    EXPECT_EQ(failed.status, 255);
    ::close(full);
}

} // namespace
} // namespace bounds
