// --gui-errors on a private X server: a window run's start-up failure shows
// the console text in a message box, and the run ends with the program's
// status once the box is closed; nothing shows without the option.
//
// SDL draws the box in a child process of its own, which keeps standard
// output open: each run is a process group of its own, so that a test that
// fails still ends every process it started.
#include "support/demo_data.h"
#include "support/env_var.h"
#include "support/fixture.h"
#include "support/process.h"
#include "window/display_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kTitle = "i3demo: start-up failure";

// A program run in a process group of its own, its output in files.
class GroupRun {
  public:
    explicit GroupRun(const std::vector<std::string>& argv) {
        const fs::path out = io_.path() / "out", err = io_.path() / "err";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            const int in = ::open("/dev/null", O_RDONLY);
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(in, 0);
            ::dup2(o, 1);
            ::dup2(e, 2);
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        if (pid_ > 0) ::setpgid(pid_, pid_); // either side may come first
    }
    ~GroupRun() {
        if (pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            if (!status_) ::waitpid(pid_, nullptr, 0);
        }
    }
    GroupRun(const GroupRun&) = delete;
    GroupRun& operator=(const GroupRun&) = delete;

    // The exit status (or 128 + signal) once it has ended within `timeout`.
    std::optional<int> wait(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!status_ && std::chrono::steady_clock::now() < deadline) {
            int w = 0;
            if (::waitpid(pid_, &w, WNOHANG) == pid_)
                status_ = WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
            else
                std::this_thread::sleep_for(10ms);
        }
        return status_;
    }
    pid_t pid() const { return pid_; }
    std::string out() const { return test::read_file(io_.path() / "out"); }
    std::string err() const { return test::read_file(io_.path() / "err"); }

  private:
    test::TempDir io_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

class GuiErrorsTest : public test::DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        if (IsSkipped()) return;
        xwininfo_ = test::find_program("xwininfo");
        xdotool_ = test::find_program("xdotool");
        if (!xwininfo_ || !xdotool_) GTEST_SKIP() << "no xwininfo or xdotool (x11-utils, xdotool)";
    }

    std::vector<std::string> argv(const fs::path& dir, std::vector<std::string> extra) const {
        std::vector<std::string> a{test::bin_path("i3demo").string(), "--window", "--dir",
                                   dir.string()};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }

    // The message box's window, once it is there.
    std::optional<std::string> find_box(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        const std::regex id("Window id: (0x[0-9a-f]+)");
        do {
            const test::ProcessResult r =
                test::run_process({*xwininfo_, "-display", x_->display(), "-name", kTitle});
            std::smatch m;
            if (r.status == 0 && std::regex_search(r.out, m, id)) return m[1].str();
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
    }

    void press_return(const std::string& window) {
        test::run_process({*xdotool_, "key", "--window", window, "Return"});
    }

    std::optional<std::string> xwininfo_, xdotool_;
    test::TempDir empty_;
};

struct FailureCase {
    const char* name;
    bool with_data;
    std::vector<std::string> args;
    const char* console;
};

class GuiErrorsBoxTest : public GuiErrorsTest, public ::testing::WithParamInterface<FailureCase> {};

// The box appears and stays until closed; closing it ends the run with the
// program's status, its console text on standard output as always.
TEST_P(GuiErrorsBoxTest, AStartUpFailureShowsTheBoxUntilItIsClosed) {
    const FailureCase& c = GetParam();
    std::vector<std::string> extra{"--gui-errors"};
    extra.insert(extra.end(), c.args.begin(), c.args.end());
    GroupRun run(argv(c.with_data ? dir_.path() : empty_.path(), extra));
    const auto box = find_box(20s);
    ASSERT_TRUE(box) << "no message box titled \"" << kTitle << "\"; stderr: " << run.err();
    EXPECT_FALSE(run.wait(500ms)) << "the run did not wait for the box";
    press_return(*box);
    const auto status = run.wait(10s);
    ASSERT_TRUE(status) << "the run did not end when the box was closed";
    EXPECT_EQ(*status, 255);
    EXPECT_EQ(run.out(), c.console);
    // Without data the file that could not be opened is named, and why;
    // then, as in every case, what to do.
    const std::string err = run.err();
    const std::string reason =
        c.with_data ? "" : "back.pcx: cannot be opened (No such file or directory)\n";
    EXPECT_EQ(err.substr(0, reason.size()), reason) << err;
    EXPECT_EQ(err.substr(reason.size()).rfind("i3demo could not start: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.with_data ? 1 : 2) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, GuiErrorsBoxTest,
    ::testing::Values(
        FailureCase{"NoData", false, {}, "       OK!  XMS ! \n\n       File Not Find File !!\n"},
        FailureCase{"NoXmsDriver", true, {"--no-xms"}, "       Error! in EMS ! \n"},
        FailureCase{"NoXmsFree", true, {"--xms-kb", "0"}, "       Error! in XMS ! \n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The process ids of `pid`'s children.
std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> ids;
    std::istringstream in(test::read_file("/proc/" + std::to_string(pid) + "/task/" +
                                          std::to_string(pid) + "/children"));
    pid_t id;
    while (in >> id)
        ids.push_back(id);
    return ids;
}

// Whether process `pid` has ended (gone, or a zombie nobody has reaped).
bool ended(pid_t pid) {
    const std::string stat = test::read_file("/proc/" + std::to_string(pid) + "/stat");
    const auto paren = stat.rfind(')');
    return stat.empty() || paren == std::string::npos || stat.substr(paren + 2, 1) == "Z";
}

// The box is folded into lines a screen shows: never the width of one long
// line (1000 px and more). SIGTERM while it shows ends the run, and the
// box's own process with it: nothing of the run is left on the screen.
TEST_F(GuiErrorsTest, TheBoxIsNarrowAndGoesWithTheRunAtSigterm) {
    GroupRun run(argv(empty_.path(), {"--gui-errors"}));
    const auto box = find_box(20s);
    ASSERT_TRUE(box) << "no message box; stderr: " << run.err();
    const test::ProcessResult info = test::run_process({*xwininfo_, "-id", *box});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info.out, m, std::regex("Width: ([0-9]+)"))) << info.out;
    EXPECT_LE(std::stoi(m[1].str()), 640) << "a box of one long line";
    // SDL's box is drawn by a child of the run.
    std::vector<pid_t> children;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while ((children = children_of(run.pid())).empty() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(children.empty()) << "the box has no process of its own";
    ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
    EXPECT_EQ(run.wait(10s), std::optional<int>(128 + SIGTERM));
    for (const pid_t child : children) {
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (!ended(child) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(20ms);
        EXPECT_TRUE(ended(child)) << "the box's process " << child << " outlived the run";
    }
    EXPECT_FALSE(find_box(0ms)) << "the box is still on the screen";
    const test::ProcessResult left =
        test::run_process({*xwininfo_, "-display", x_->display(), "-name", "i3demo"});
    EXPECT_NE(left.status, 0) << "the run's window is still there: " << left.out;
}

// Without --gui-errors a start-up failure in a window ends at once, as
// ever; with it, a run that does not fail shows no box either.
TEST_F(GuiErrorsTest, NoBoxWithoutTheOptionOrWithoutAFailure) {
    {
        GroupRun run(argv(empty_.path(), {}));
        const auto status = run.wait(20s);
        ASSERT_TRUE(status) << "still running: a box without --gui-errors?";
        EXPECT_EQ(*status, 255);
        EXPECT_EQ(run.out(), "       OK!  XMS ! \n\n       File Not Find File !!\n");
    }
    {
        GroupRun run(argv(dir_.path(), {"--gui-errors", "--max-ticks", "30"}));
        const auto status = run.wait(20s);
        ASSERT_TRUE(status) << "still running after its 30 ticks";
        EXPECT_EQ(*status, 0) << run.err();
        EXPECT_FALSE(find_box(0ms));
    }
}

} // namespace
