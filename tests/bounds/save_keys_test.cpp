// --save-keys in a window (SDL's offscreen driver: no display needed): the
// session goes to NAME.partial line by line and becomes NAME at the end, so
// that a killed run leaves what it had; a FIFO, a device or a link's
// target is written as any output is.
#include "bounds/bounds_fixture.h"
#include "support/env_var.h"

#include <fcntl.h>
#include <signal.h>
#include <thread>
#include <unistd.h>

namespace bounds {
namespace {

using namespace std::chrono_literals;

// Both files the tests look at, the finished one and the .partial, are compared byte for byte with
// this header plus kSession, so a change of wording in the program must be made here too.
constexpr const char* kHeader =
    "# i3demo --save-keys: a live session; replay it with --headless --keys FILE\n";
// The script's "3 tap kp4" comes back as a press at tick 3 and a release at tick 4, and "6 tap
// kp6" as 6 and 7: a session records key edges, not the taps it was played from.
constexpr const char* kSession = "3 down kp4\n4 up kp4\n6 down kp6\n7 up kp6\n";

class SaveKeys : public BoundsTest {
  protected:
    // A skip in SetUp keeps the test body from running, so a build without a window starts no
    // child.
    void SetUp() override {
#ifndef I3_HAVE_WINDOW
        GTEST_SKIP() << "this build has no window";
#endif
    }
    // A window run of 20 ticks whose key script plays two taps.
    Spawned run(const std::filesystem::path& target, int max_ticks = 20,
                const SpawnOptions& o = {}) {
        const auto keys = write("in.keys", "3 tap kp4\n6 tap kp6\n");
        std::vector<std::string> argv = {test::bin_path("i3demo").string(),
                                         "--window",
                                         "--dir",
                                         data_.path().string(),
                                         "--keys",
                                         keys.string(),
                                         "--save-keys",
                                         target.string()};
        // With 0 the option is left out and the run has no tick limit, which the kill test needs:
        // the child must still be alive when the signal comes.
        if (max_ticks) {
            argv.push_back("--max-ticks");
            argv.push_back(std::to_string(max_ticks));
        }
        return spawn(argv, o);
    }
    // spawn hands this process's environment to the child, so the driver has to be set here before
    // run is called.
    test::EnvVar driver_{"SDL_VIDEODRIVER", "offscreen"};
#ifdef I3_KEEP_LOADED
    test::EnvVar preload_{"LD_PRELOAD", I3_KEEP_LOADED};
#endif
};

TEST_F(SaveKeys, AFileIsTheWholeSessionAndNoPartialStays) {
    const Spawned r = run(path("s.keys"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::read_file(path("s.keys")), std::string(kHeader) + kSession);
    EXPECT_FALSE(std::filesystem::exists(path("s.keys.partial")));
}

TEST_F(SaveKeys, AKilledRunLeavesItsSessionSoFar) {
    SpawnOptions o;
    // Polls for the last line of the session, so the kill comes after everything expected was
    // written. After 20 seconds it kills anyway, and the comparison of the .partial file then
    // fails instead of the test hanging.
    o.while_running = [&](int pid) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until &&
               test::read_file(path("s.keys.partial")).find("7 up kp6\n") == std::string::npos)
            std::this_thread::sleep_for(20ms);
        ::kill(pid, SIGKILL);
    };
    const Spawned r = run(path("s.keys"), 0, o);
    // SIGKILL is 9, so the status is 137; the program gets no chance to tidy up or rename.
    EXPECT_EQ(r.status, 128 + SIGKILL);
    EXPECT_FALSE(std::filesystem::exists(path("s.keys")));
    EXPECT_EQ(test::read_file(path("s.keys.partial")), std::string(kHeader) + kSession);
}

TEST_F(SaveKeys, AFifoALinkAndDevicesAreWrittenNotReplaced) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    std::string got;
    // Opening a FIFO to write waits for a reader, and run returns only after the child ends, so
    // the reader needs a thread of its own started first.
    std::thread reader([&] {
        const int fd = ::open(path("fifo").c_str(), O_RDONLY | O_CLOEXEC);
        char buf[4096];
        // A read of 0 means the last writer has closed the FIFO, which ends the loop.
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;)
            got.append(buf, static_cast<std::size_t>(n));
        if (fd >= 0) ::close(fd);
    });
    const Spawned to_fifo = run(path("fifo"));
    // got is shared without a lock: it may be read only after this join.
    reader.join();
    EXPECT_EQ(to_fifo.status, 0) << to_fifo.err;
    EXPECT_EQ(got, std::string(kHeader) + kSession);
    EXPECT_EQ(file_type(path("fifo")), "fifo");
    EXPECT_FALSE(std::filesystem::exists(path("fifo.partial")));

    write("target.keys", "");
    // A relative link is resolved from its own folder, where target.keys also lies.
    std::filesystem::create_symlink("target.keys", path("link.keys"));
    const Spawned to_link = run(path("link.keys"));
    EXPECT_EQ(to_link.status, 0) << to_link.err;
    EXPECT_EQ(file_type(path("link.keys")), "link");
    EXPECT_EQ(test::read_file(path("target.keys")), std::string(kHeader) + kSession);

    // A return, not a skip, so that the FIFO and link results above still count as a pass.
    if (!can_make_devices()) return;
    make_device(path("null"), 3);
    make_device(path("full"), 7);
    EXPECT_EQ(run(path("null")).status, 0);
    const Spawned to_full = run(path("full"));
    EXPECT_EQ(to_full.status, 2);
    EXPECT_EQ(to_full.err, "i3demo: --save-keys: cannot write " + path("full").string() +
                               ": No space left on device\n");
    EXPECT_EQ(file_type(path("null")), "char");
    EXPECT_EQ(file_type(path("full")), "char");
}

} // namespace
} // namespace bounds
