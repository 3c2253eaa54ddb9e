// The i3demo command: its start-up failures seen end to end, its own
// errors, the tick limit, signals, recordings and determinism.
#include "e2e/demo_fixture.h"

#include <gif_lib.h>

#include <fstream>
#include <sstream>

#include <csignal>
#include <thread>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test::DemoRun;
using test::run_process;

// One start-up failure: what to break and what the program must then print. `out` and `err` are
// compared whole, so a change to a message or its line breaks has to be made here too. `err` may
// hold @dir once, which the test replaces with the path of the temporary folder.
struct Failure {
    const char* what;
    std::vector<std::string> args;
    const char* remove; // a data file to take away, or nullptr
    bool directory;     // ... and put a directory of that name in its place
    const char* out;
    const char* err; // all of standard error
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Failure.
// Without it a failed case would be shown as the raw bytes of the struct.
void PrintTo(const Failure& f, std::ostream* os) {
    *os << f.what;
}

class StartUpFailure : public DemoRun, public ::testing::WithParamInterface<Failure> {};

TEST_P(StartUpFailure, PrintsTheProgramsLineAndEndsWith255) {
    const Failure& c = GetParam();
    // The whole set is written first, so that a case differs from a working run only by the one
    // thing it takes away or passes.
    test::write_demo(dir.path(), data);
    if (c.remove) {
        // The file has to go before a directory can take its name. The two cases then differ in
        // the system's reason: a missing z3.act gives "No such file or directory", a directory
        // z1.act gives "Is a directory".
        std::filesystem::remove(dir.path() / c.remove);
        if (c.directory) std::filesystem::create_directory(dir.path() / c.remove);
    }
    std::vector<std::string> argv = {test::bin_path("i3demo").string(), "--headless", "--dir",
                                     dir.path().string()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const test::ProcessResult r = run_process(argv);
    EXPECT_EQ(r.status, 255) << r.err;
    EXPECT_EQ(r.out, c.out);
    // The reasons, then what to do, naming the data folder.
    std::string err = c.err;
    const std::string folder = "@dir";
    // The folder is new in each run, so its path can't be written in the table. Only the first
    // @dir is replaced; a case without one, such as no_xms, is compared as it stands.
    if (const auto at = err.find(folder); at != std::string::npos)
        err.replace(at, folder.size(), dir.path().string());
    EXPECT_EQ(r.err, err);
}

TEST_F(DemoRun, AnUnreadableDataFileIsNamedWithTheSystemsReason) {
    // root reads any file, so an unreadable one can only be seen as a user.
    if (::geteuid() == 0) GTEST_SKIP() << "running as root: an unreadable file cannot be made";
    test::write_demo(dir.path(), data);
    // The file keeps its name but even its owner may not read it. That is why the message below
    // says "cannot be opened" and not "was not found".
    std::filesystem::permissions(dir.path() / "z2.act", std::filesystem::perms::none);
    const test::ProcessResult r = run_process(
        {test::bin_path("i3demo").string(), "--headless", "--dir", dir.path().string()});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "       OK!  XMS ! \n ACT file error !!! ");
    EXPECT_EQ(r.err, "z2.act: cannot be opened (Permission denied)\n"
                     "i3demo could not start: z2.act in " +
                         dir.path().string() +
                         " cannot be opened (Permission denied). Check the file, or give "
                         "another folder with --dir DIR or I3DEMO_DATA.\n");
}

// The expected console text shows how far start-up got: the two XMS cases stop before "OK!  XMS
// !", the other three after it. Each `what` becomes part of a test name, so it must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpFailure,
    ::testing::Values(
        Failure{"no_xms",
                {"--no-xms"},
                nullptr,
                false,
                "       Error! in EMS ! \n",
                "i3demo could not start: the emulated PC has no XMS driver (--no-xms). Run it "
                "without --no-xms.\n"},
        Failure{"little_xms",
                {"--xms-kb", "100"},
                nullptr,
                false,
                "       Error! in XMS ! \n",
                "i3demo could not start: the emulated PC's 100 KB of free extended memory are "
                "too little for the demo's 500 KB. Give --xms-kb 500 or more (the default is "
                "16384).\n"},
        Failure{"no_back_pcx",
                {},
                "back.pcx",
                false,
                "       OK!  XMS ! \n\n       File Not Find File !!\n",
                "back.pcx: cannot be opened (No such file or directory)\n"
                "i3demo could not start: back.pcx was not found in @dir. Give another folder "
                "with --dir DIR or I3DEMO_DATA.\n"},
        Failure{"no_z3",
                {},
                "z3.act",
                false,
                "       OK!  XMS ! \n ACT file error !!! ",
                "z3.act: cannot be opened (No such file or directory)\n"
                "i3demo could not start: z3.act was not found in @dir. Give a folder that holds "
                "back.pcx and the seven ACT files with --dir DIR or I3DEMO_DATA.\n"},
        Failure{"z1_is_a_directory",
                {},
                "z1.act",
                true,
                "       OK!  XMS ! \n ACT file error !!! ",
                "z1.act: cannot be opened (Is a directory)\n"
                "i3demo could not start: z1.act in @dir cannot be opened (Is a directory). Check "
                "the file, or give another folder with --dir DIR or I3DEMO_DATA.\n"}),
    [](const auto& info) { return std::string(info.param.what); });

// A command line or key script that must be refused. `says` is only searched for in the error
// line, so the words around it may change without breaking a case.
struct UsageCase {
    const char* what;
    std::vector<std::string> args;
    const char* script; // key script contents, when the case needs one
    const char* says;   // part of the one line on standard error
};

void PrintTo(const UsageCase& u, std::ostream* os) {
    *os << u.what;
}

class UsageErrors : public DemoRun, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageErrors, OneLineStatus2NothingRun) {
    const UsageCase& c = GetParam();
    test::write_demo(dir.path(), data);
    const auto keys = dir.path() / "k.txt";
    // A valid --dir always comes first. The not_a_dir case adds a second one after it, and that
    // one must still be refused.
    std::vector<std::string> argv = {test::bin_path("i3demo").string(), "--headless", "--dir",
                                     dir.path().string()};
    if (c.script) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the program is started.
        std::ofstream(keys) << c.script;
        argv.push_back("--keys");
        argv.push_back(keys.string());
    }
    for (std::string a : c.args) {
        // An argument that starts with @dir gets the real folder: "@dir/k.keys" becomes its path
        // followed by "/k.keys", as substr(4) drops the four characters of the mark. The loop
        // works on copies because the case itself is const.
        if (a.rfind("@dir", 0) == 0) a = dir.path().string() + a.substr(4);
        argv.push_back(a);
    }
    const test::ProcessResult r = run_process(argv);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, ""); // the program never ran: not even its status line
    // Exactly one line break is allowed: a second message would fail here, and so would a line
    // left without its end.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    ::testing::Values(
        UsageCase{"unknown_option", {"--frobnicate"}, nullptr, "unknown option '--frobnicate'"},
        UsageCase{"missing_value", {"--max-ticks"}, nullptr, "--max-ticks: missing N"},
        UsageCase{"zero_ticks", {"--max-ticks", "0"}, nullptr, "--max-ticks"},
        UsageCase{"huge_ticks", {"--max-ticks", "4294967296"}, nullptr, "--max-ticks"},
        UsageCase{"bad_kb", {"--xms-kb", "lots"}, nullptr, "--xms-kb"},
        UsageCase{"not_a_dir", {"--dir", "/nonexistent/i3demo"}, nullptr, "not a directory"},
        UsageCase{"unwritable_trace",
                  {"--trace", "/nonexistent/i3demo/t.txt"},
                  nullptr,
                  "cannot write /nonexistent/i3demo/t.txt"},
        UsageCase{"unwritable_gif", {"--record", "/nonexistent/x.gif"}, nullptr, "cannot write"},
        UsageCase{"trace_is_a_folder", {"--trace", "@dir"}, nullptr, "is a directory"},
        UsageCase{"screenshot_is_a_folder", {"--screenshot", "@dir"}, nullptr, "is a directory"},
        UsageCase{"save_keys_headless", {"--save-keys", "@dir/k.keys"}, nullptr, "--save-keys"},
        UsageCase{"missing_script", {"--keys", "/nonexistent/keys"}, nullptr, "cannot read"},
        UsageCase{"unknown_key",
                  {},
                  "# tour\n5 down kp7\n6 up kp7\n7 tap nokey\n",
                  "k.txt:4: unknown key 'nokey'"},
        UsageCase{"bad_action", {}, "3 press esc\n", "k.txt:1: action 'press'"},
        UsageCase{"bad_tick", {}, "\n-1 down esc\n", "k.txt:2: tick '-1'"},
        UsageCase{"tick_too_big", {}, "4294967296 down esc\n", "k.txt:1: tick"},
        UsageCase{"fields", {}, "1 down\n", "k.txt:1: expected 'TICK ACTION KEY'"},
        UsageCase{"down_twice", {}, "1 down a\n2 down a\n", "k.txt:2: key 'a' is already down"},
        UsageCase{"up_not_down", {}, "5 up kp4\n", "k.txt:1: key 'kp4' is not down"},
        UsageCase{"raw_same_as_named", {}, "1 down kp7\n2 down sc:47\n", "k.txt:2: key 'sc:47'"},
        UsageCase{"unsorted_checked_in_time_order",
                  {},
                  "9 down esc\n3 down esc\n",
                  "k.txt:1: key 'esc' is already down at tick 9"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(UsageErrorsLongLine, ALineOver4096BytesIsRefused) {
    test::TempDir d;
    test::write_demo(d.path());
    // "1 down a " is 9 bytes, and with 4100 spaces the line has 4109, just over the limit of 4096.
    // The entry before the padding is well formed, so its length is what gets it refused.
    std::ofstream(d.path() / "k.txt") << "1 down a " << std::string(4100, ' ') << "\n";
    const auto r = run_process({test::bin_path("i3demo").string(), "--headless", "--dir",
                                d.path().string(), "--keys", (d.path() / "k.txt").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("k.txt:1: line longer than 4096 bytes"), std::string::npos) << r.err;
}

TEST(Command, HelpAndVersionPrintToStandardOutputAndRunNothing) {
    const auto help = run_process({test::bin_path("i3demo").string(), "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--max-ticks"), std::string::npos);
    EXPECT_NE(help.out.find("--keys"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const auto version = run_process({test::bin_path("i3demo").string(), "--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(version.out.rfind("i3demo ", 0), 0u);
    // The short forms, in both programs.
    for (const char* program : {"i3demo", "game15"}) {
        const auto h = run_process({test::bin_path(program).string(), "-h"});
        EXPECT_EQ(h.status, 0) << program << ": " << h.err;
        const auto long_help = run_process({test::bin_path(program).string(), "--help"});
        EXPECT_EQ(h.out, long_help.out) << program;
        EXPECT_NE(h.out.find("-V"), std::string::npos) << program << ":\n" << h.out;
        const auto v = run_process({test::bin_path(program).string(), "-V"});
        EXPECT_EQ(v.status, 0) << program << ": " << v.err;
        // substr(7) drops "i3demo " and keeps the version with its line break. Both programs must
        // therefore report the same version in the same form.
        EXPECT_EQ(v.out, std::string(program) + " " + version.out.substr(7)) << program;
    }
}

// --help fits a terminal of 80 columns, and names every key and hotkey.
TEST(Command, HelpFitsEightyColumnsAndNamesTheKeys) {
    const auto help = run_process({test::bin_path("i3demo").string(), "--help"});
    ASSERT_EQ(help.status, 0);
    std::istringstream lines(help.out);
    std::string line;
    // The bound is 79 and not 80, which leaves the last column of the terminal free.
    while (std::getline(lines, line))
        EXPECT_LE(line.size(), 79u) << line;
    for (const char* key : {"Keys:", "keypad 7", "keypad 4", "keypad 5", "keypad 6", "Escape",
                            "Alt+Enter", "F12", "gamepad"})
        EXPECT_NE(help.out.find(key), std::string::npos) << key;
}

// game15's --help and each subcommand's fit 80 columns too.
TEST(Command, Game15HelpFitsEightyColumns) {
    for (const char* sub : {"", "pcx2png", "png2pcx", "act-info", "act-build", "act-unpack",
                            "act-preview", "build-set", "new-set"}) {
        std::vector<std::string> argv{test::bin_path("game15").string()};
        // The empty name stands for game15 itself: no subcommand is passed, and --help is then the
        // first argument.
        if (*sub) argv.push_back(sub);
        argv.push_back("--help");
        const auto help = run_process(argv);
        ASSERT_EQ(help.status, 0) << sub;
        std::istringstream lines(help.out);
        std::string line;
        int count = 0;
        while (std::getline(lines, line)) {
            EXPECT_LE(line.size(), 79u) << sub << ": " << line;
            ++count;
        }
        // Without this, a help text that came out empty would pass, as the loop above would have
        // had no line to check.
        EXPECT_GT(count, 3) << sub;
    }
}

// Window options do nothing headless, and a headless run says so in one
// line; it runs all the same.
TEST(Command, WindowOptionsWithHeadlessAreOneLine) {
    test::TempDir d;
    test::write_demo(d.path());
    const auto r =
        run_process({test::bin_path("i3demo").string(), "--headless", "--dir", d.path().string(),
                     "--integer", "--no-aspect", "--filter", "nearest", "--max-ticks", "3"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "       OK!  XMS ! \n");
    EXPECT_EQ(r.err,
              "i3demo: --filter, --integer and --no-aspect have no effect with --headless\n");
    // The same run without the window options must leave standard error empty, which shows that
    // the line above comes from those options alone.
    const auto plain = run_process({test::bin_path("i3demo").string(), "--headless", "--dir",
                                    d.path().string(), "--max-ticks", "3"});
    EXPECT_EQ(plain.err, "");
}

// In a terminal, standard error's lines start on a line of their own after
// console text that ends mid-line; standard output is unchanged.
TEST(Command, InATerminalTheReasonStartsOnItsOwnLine) {
    // script(1) runs the command on a pseudo-terminal, where standard output and standard error
    // arrive as one stream. Both are therefore looked for in r.out below, in the order they were
    // written.
    const std::optional<std::string> script = std::filesystem::exists("/usr/bin/script")
                                                  ? std::optional<std::string>("/usr/bin/script")
                                                  : std::nullopt;
    if (!script) GTEST_SKIP() << "no script(1) (bsdutils) for a terminal";
    test::TempDir d;
    test::write_demo(d.path());
    // A missing ACT file is used because its console text, " ACT file error !!! ", ends without a
    // line break.
    std::filesystem::remove(d.path() / "z3.act");
    const auto r =
        run_process({*script, "-qec",
                     test::bin_path("i3demo").string() + " --headless --dir " + d.path().string(),
                     "/dev/null"});
    // The terminal turns each line break into CR LF.
    EXPECT_NE(r.out.find(" ACT file error !!! \r\nz3.act: cannot be opened"), std::string::npos)
        << r.out;
}

TEST(Command, KeysFromStandardInput) {
    test::TempDir d;
    test::write_demo(d.path());
    const auto r =
        run_process({test::bin_path("i3demo").string(), "--headless", "--dir", d.path().string(),
                     "--keys", "-", "--trace", (d.path() / "t").string()},
                    "3 tap esc\n40 tap space\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // The last key is due with tick 40 but arrives before that tick's interrupt, so the program
    // ends while the count is still 39.
    EXPECT_EQ(test::parse_trace(test::read_file(d.path() / "t")).end, "end tick=39 status=0");
}

TEST_F(DemoRun, KeysDueWithTheTickAfterTheLimitStillArrive) {
    // The final key at tick 200 comes before tick 200's interrupt: with a
    // limit of 199 it still ends the program; with 198 the limit comes first.
    const Result at = run("1 tap esc\n200 tap space\n", 199);
    EXPECT_EQ(at.trace.end, "end tick=199 status=0");
    const Result before = run("1 tap esc\n200 tap space\n", 198);
    EXPECT_EQ(before.trace.end, "end tick=198 limit");
}

TEST_F(DemoRun, TheTickLimitEndsTheRunWithStatus0) {
    const Result r = run("", 7);
    EXPECT_EQ(r.process.status, 0);
    // The limit is the last tick reached, not a number of frames: a limit of 7 gives eight frames,
    // the last of them at tick 7.
    EXPECT_EQ(r.trace.frames.size(), 8u);
    EXPECT_EQ(r.trace.frames.back().tick, 7u);
    EXPECT_EQ(r.trace.end, "end tick=7 limit");
}

// Reads a GIF back: its image count and the sum of its delays.
struct GifSummary {
    bool ok = false;
    int images = 0;
    long delay_sum = 0;
    // Starts far above real delays so that the first one read replaces it. It keeps this value if
    // no image carries a delay.
    int min_delay = 1 << 30;
};

// `ok` stays false when the file can't be opened or decoded to its end, so callers must check it
// before they use the other fields.
GifSummary read_gif(const std::filesystem::path& p) {
    GifSummary s;
    int error = 0;
    GifFileType* g = DGifOpenFileName(p.c_str(), &error);
    if (!g) return s;
    // DGifSlurp reads the whole file into memory. The image count and the saved extension blocks
    // used below are complete only after it succeeds.
    if (DGifSlurp(g) == GIF_OK) {
        s.ok = true;
        s.images = g->ImageCount;
        for (int i = 0; i < g->ImageCount; ++i) {
            GraphicsControlBlock gcb{};
            // The delay sits in an image's graphics control block, in hundredths of a second. An
            // image without such a block still counts as an image but adds no time.
            if (DGifSavedExtensionToGCB(g, i, &gcb) == GIF_OK) {
                s.delay_sum += gcb.DelayTime;
                s.min_delay = std::min(s.min_delay, gcb.DelayTime);
            }
        }
    }
    DGifCloseFile(g, &error);
    return s;
}

TEST_F(DemoRun, TheRecordingHasOneImagePerPresentAndTrueTotalTime) {
    const auto gif = dir.path() / "run.gif";
    const auto png = dir.path() / "last.png";
    const Result r =
        run("5 tap kp5\n", 40, {"--record", gif.string(), "--screenshot", png.string()});
    ASSERT_EQ(r.process.status, 0) << r.process.err;
    const GifSummary s = read_gif(gif);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.images, static_cast<int>(r.trace.frames.size()));
    // From the first present (cycle 0) to the end (tick 41's cycle), in
    // hundredths rounded to the nearest.
    EXPECT_EQ(s.delay_sum, (100L * 41 * 65536 + 596591) / 1193182);
    // Many viewers play delays of 0 or 1 hundredths far more slowly than written, so no image may
    // have less than 2.
    EXPECT_GE(s.min_delay, 2);
    EXPECT_TRUE(std::filesystem::exists(png));
    // No temporary files left behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST_F(DemoRun, NoPresentNoRecordingAndNoScreenshot) {
    const auto gif = dir.path() / "run.gif";
    const auto png = dir.path() / "last.png";
    const Result r =
        run("", 10, {"--no-xms", "--record", gif.string(), "--screenshot", png.string()});
    // Without XMS the program stops before it shows a frame. Each output asked for must then be
    // reported on its own and leave no file, not even an empty one.
    EXPECT_EQ(r.process.status, 255);
    EXPECT_FALSE(std::filesystem::exists(gif));
    EXPECT_FALSE(std::filesystem::exists(png));
    EXPECT_NE(r.process.err.find("--record: no frame"), std::string::npos) << r.process.err;
    EXPECT_NE(r.process.err.find("--screenshot: no frame"), std::string::npos) << r.process.err;
}

TEST_F(DemoRun, TwoRunsOfOneScriptAreByteIdentical) {
    const std::string script = "5 tap kp7\n20 down kp4\n26 up kp4\n30 down kp6\n33 up kp6\n"
                               "40 tap kp5\n50 down esc\n52 up esc\n90 tap enter\n";
    const auto gif1 = dir.path() / "1.gif", gif2 = dir.path() / "2.gif";
    const Result a = run(script, 200, {"--record", gif1.string()});
    // run() writes its trace to the same trace.txt each time, so the first one must be read before
    // the second run replaces it. The recordings have names of their own and can be read at the
    // end.
    const std::string trace1 = test::read_file(dir.path() / "trace.txt");
    const Result b = run(script, 200, {"--record", gif2.string()});
    const std::string trace2 = test::read_file(dir.path() / "trace.txt");
    ASSERT_EQ(a.process.status, 0);
    EXPECT_EQ(trace1, trace2);
    EXPECT_EQ(test::read_file(gif1), test::read_file(gif2));
    // The key at tick 90 ends the run at 89, well before the limit of 200, so the script and not
    // the limit decides where both runs stop.
    EXPECT_EQ(a.trace.end, "end tick=89 status=0");
}

// The reading end of a FIFO, opened before its writer comes (so that the
// writer's open does not wait), read as the writer goes.
class FifoReader {
  public:
    explicit FifoReader(const std::filesystem::path& p)
        : fd_(::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~FifoReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;
    bool ok() const { return fd_ >= 0; }

    // Reads what comes until `enough` holds for what was read, or the
    // writer has come and gone, or `limit` has passed. True when `enough`
    // held.
    bool read_until(const std::function<bool(const std::string&)>& enough,
                    std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char buf[65536];
        while (!enough(text)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                text.append(buf, static_cast<std::size_t>(n));
                writer_came_ = true;
            } else if (n == 0 && writer_came_) {
                return enough(text); // the writer closed it
            } else {
                // No writer yet (a FIFO without one reads as its end).
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return true;
    }

    std::string text;

  private:
    int fd_;
    bool writer_came_ = false;
};

// SIGTERM while a recording goes on: the GIF is complete, one image per
// frame of the trace, and the trace ends saying why. The trace goes to a
// FIFO that the test reads: its first lines are the run's own signal that
// it is under way, and as the test then stops reading, the run stops at a
// full pipe, so that however late the signal comes on a loaded machine the
// run has made at most a pipe's worth of frames.
TEST_F(DemoRun, SigtermDuringARecordingLeavesACompleteGif) {
    test::write_demo(dir.path(), data);
    const auto gif = dir.path() / "run.gif";
    const auto trace = dir.path() / "trace.fifo";
    ASSERT_EQ(::mkfifo(trace.c_str(), 0600), 0);
    FifoReader lines(trace);
    ASSERT_TRUE(lines.ok());
    bool under_way = false, ended = false;
    const auto r = run_process(
        {test::bin_path("i3demo").string(), "--headless", "--dir", dir.path().string(), "--record",
         gif.string(), "--trace", trace.string(), "--max-ticks", "4294967295"},
        "", std::chrono::seconds(120), [&](int pid) {
            under_way = lines.read_until(
                [](const std::string& t) { return t.find("\nframe=2 ") != std::string::npos; },
                std::chrono::seconds(60));
            ::kill(pid, SIGTERM);
            ended = lines.read_until(
                [](const std::string& t) { return t.find("\nend ") != std::string::npos; },
                std::chrono::seconds(60));
        });
    ASSERT_TRUE(under_way) << "no frame was traced";
    ASSERT_TRUE(ended) << "the trace has no end";
    EXPECT_EQ(r.status, 143) << r.err;
    const GifSummary s = read_gif(gif);
    ASSERT_TRUE(s.ok);
    const test::Trace t = test::parse_trace(lines.text);
    EXPECT_EQ(s.images, static_cast<int>(t.frames.size()));
    EXPECT_EQ(t.end.rfind("end tick=", 0), 0u);
    EXPECT_NE(t.end.find(" signal=SIGTERM"), std::string::npos) << t.end;
}

} // namespace
