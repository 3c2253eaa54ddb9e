// The settings file of a window run, given with --config or found in
// $XDG_CONFIG_HOME, when it is not a small regular file: /dev/zero, a FIFO
// that nobody writes, a folder, one too large. --config refuses it in one
// line naming the file (status 2) at once; the file found by itself is said
// in one line and the run goes on with the defaults.
#include "bounds/bounds_fixture.h"
#include "support/env_var.h"

#include <fstream>

#include <sys/stat.h>

namespace bounds {
namespace {

struct SettingsCase {
    const char* what;
    // Makes the settings file in `dir`; returns its path.
    std::function<std::filesystem::path(const std::filesystem::path& dir)> make;
    const char* why;
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.what;
}

class SettingsInput : public BoundsTest, public ::testing::WithParamInterface<SettingsCase> {
  protected:
    // A window run with no display: it reads its settings, then says it
    // runs headless.
    std::vector<std::string> window_run(std::vector<std::string> args) const {
        std::vector<std::string> argv = demo(std::move(args), 5);
        argv.erase(argv.begin() + 1); // --headless
        return argv;
    }
    test::EnvVar display_{"DISPLAY", nullptr};
    test::EnvVar wayland_{"WAYLAND_DISPLAY", nullptr};
    test::EnvVar driver_{"SDL_VIDEODRIVER", nullptr};
};

TEST_P(SettingsInput, ConfigIsRefusedAtOnceInOneLine) {
    const SettingsCase& c = GetParam();
    const std::filesystem::path file = c.make(out_.path());
    SpawnOptions o;
    o.timeout = std::chrono::milliseconds(20000);
    const Spawned r = spawn(window_run({"--config", file.string()}), o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "i3demo: --config: cannot read " + file.string() + ": " + c.why + "\n");
    EXPECT_EQ(r.out, "") << "nothing ran";
    expect_peak_below(r, kMaxTextInputKb);
}

TEST_P(SettingsInput, TheSettingsFileFoundIsSaidAndTheDefaultsAreUsed) {
    const SettingsCase& c = GetParam();
    std::filesystem::create_directories(out_.path() / "config" / "i3demo");
    const std::filesystem::path file = out_.path() / "config" / "i3demo" / "i3demo.toml";
    if (std::string(c.what) == "dev_zero")
        std::filesystem::create_symlink("/dev/zero", file);
    else
        std::filesystem::rename(c.make(out_.path()), file);
    const test::EnvVar config{"XDG_CONFIG_HOME", (out_.path() / "config").c_str()};
    const Spawned r = spawn(window_run({}));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.rfind("i3demo: " + file.string() + ": cannot be read (" + c.why +
                              "); the defaults are used\n",
                          0),
              0u)
        << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsInput,
    ::testing::Values(
        SettingsCase{"dev_zero", [](const std::filesystem::path&) {
                         return std::filesystem::path("/dev/zero");
                     },
                     "is not a regular file"},
        SettingsCase{"a_fifo_nobody_writes",
                     [](const std::filesystem::path& d) {
                         const auto p = d / "fifo.toml";
                         ::mkfifo(p.c_str(), 0600);
                         return p;
                     },
                     "is not a regular file"},
        SettingsCase{"a_folder",
                     [](const std::filesystem::path& d) {
                         std::filesystem::create_directory(d / "folder.toml");
                         return d / "folder.toml";
                     },
                     "is a folder, not a file"},
        SettingsCase{"a_file_past_64_KiB",
                     [](const std::filesystem::path& d) {
                         const auto p = d / "big.toml";
                         std::string text;
                         while (text.size() <= (64u << 10))
                             text += "# a comment line of a settings file far too long\n";
                         std::ofstream(p, std::ios::binary) << text;
                         return p;
                     },
                     "holds more than 64 KiB"}));

} // namespace
} // namespace bounds
