// How i3demo comes to a window: the window module (and SDL2 with it) is
// mapped only when a window is to open, found beside the executable
// wherever the tree is, and its absence is one line. Runs without a
// display: what needs one is in display_test.cpp.
#include "support/demo_data.h"
#include "support/env_var.h"
#include "support/fixture.h"
#include "support/process.h"

#include "window/module.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;
using test::ProcessResult;

using test::EnvVar;

// No display anywhere: a window cannot open, whatever the module does.
class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override { test::write_demo(data_.path()); }

    ProcessResult run(const fs::path& exe, std::vector<std::string> args) {
        std::vector<std::string> argv{exe.string(), "--dir", data_.path().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return test::run_process(argv, "", std::chrono::seconds(30));
    }

    // The files the dynamic loader opened in a run (LD_DEBUG=files).
    std::string loaded_files(const fs::path& exe, std::vector<std::string> args) {
        const EnvVar debug("LD_DEBUG", "files");
        return run(exe, std::move(args)).err;
    }

    test::TempDir data_;
    test::TempDir runtime_;
    EnvVar display_{"DISPLAY", nullptr};
    EnvVar wayland_display_{"WAYLAND_DISPLAY", nullptr};
    EnvVar wayland_socket_{"WAYLAND_SOCKET", nullptr};
    EnvVar video_driver_{"SDL_VIDEODRIVER", nullptr};
    EnvVar runtime_dir_{"XDG_RUNTIME_DIR", runtime_.path().c_str()};
};

#ifdef I3_HAVE_WINDOW

const std::string kNoDisplay = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";

fs::path module_of(const fs::path& exe) {
    return exe.parent_path().parent_path() / "libexec" / "i3demo" / "i3demo-window.so";
}

// A headless run and --help map neither the module nor SDL2 nor Xlib; a
// run that tries for a window maps them (and finds no display).
TEST_F(StartupTest, OnlyAWindowMapsTheWindowLibraries) {
    const fs::path exe = test::bin_path("i3demo");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--headless", "--max-ticks", "1"}, {"--help"}, {"--version"}}) {
        const std::string files = loaded_files(exe, args);
        EXPECT_NE(files.find("libc.so"), std::string::npos) << "no LD_DEBUG output:\n" << files;
        for (const char* lib : {"i3demo-window", "libSDL2", "libX11"})
            EXPECT_EQ(files.find(lib), std::string::npos) << args[0] << " maps " << lib;
    }
    const std::string files = loaded_files(exe, {"--window"});
    for (const char* lib : {"i3demo-window.so", "libSDL2", "libX11"})
        EXPECT_NE(files.find(lib), std::string::npos) << "--window does not map " << lib;
    EXPECT_NE(files.find("i3demo: --window: cannot open a window: " + kNoDisplay),
              std::string::npos)
        << files;
}

// The module is found beside the executable's bin/, wherever the tree is
// and whatever name (a symbolic link) the executable is run by.
TEST_F(StartupTest, ARelocatedTreeFindsItsModule) {
    test::TempDir tree;
    fs::create_directories(tree.path() / "bin");
    fs::create_directories(tree.path() / "libexec" / "i3demo");
    const fs::path exe = tree.path() / "bin" / "i3demo";
    fs::copy_file(test::bin_path("i3demo"), exe);
    fs::copy_file(module_of(test::bin_path("i3demo")), module_of(exe));
    fs::create_symlink(exe, tree.path() / "i3demo-link");
    for (const fs::path& run_as : {exe, tree.path() / "i3demo-link"}) {
        const ProcessResult r = run(run_as, {"--window"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "i3demo: --window: cannot open a window: " + kNoDisplay + "\n");
        const std::string files = loaded_files(run_as, {"--window"});
        EXPECT_NE(files.find(module_of(exe).string()), std::string::npos) << files;
    }
}

// Without its module the executable says so in one line and runs
// headless, or fails as a usage error where a window is a must.
TEST_F(StartupTest, AMissingModuleIsOneLine) {
    test::TempDir tree;
    fs::create_directories(tree.path() / "bin");
    const fs::path exe = tree.path() / "bin" / "i3demo";
    fs::copy_file(test::bin_path("i3demo"), exe);
    const std::string why = "no window module: " + module_of(exe).string() +
                            ": cannot open shared object file: No such file or directory";

    const ProcessResult plain = run(exe, {"--max-ticks", "50"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "       OK!  XMS ! \n");
    EXPECT_EQ(plain.err, "i3demo: cannot open a window (" + why + "); running headless\n");

    const ProcessResult window = run(exe, {"--window"});
    EXPECT_EQ(window.status, 2);
    EXPECT_EQ(window.out, "");
    EXPECT_EQ(window.err, "i3demo: --window: cannot open a window: " + why + "\n");

    const ProcessResult headless = run(exe, {"--headless", "--max-ticks", "50"});
    EXPECT_EQ(headless.status, 0);
    EXPECT_EQ(headless.err, "");
}

// A module that is there but cannot load, as without SDL2: one line too,
// naming the module and what it lacks.
TEST_F(StartupTest, AModuleWithoutItsLibrariesIsOneLine) {
    test::TempDir tree;
    fs::create_directories(tree.path() / "bin");
    fs::create_directories(tree.path() / "libexec" / "i3demo");
    const fs::path exe = tree.path() / "bin" / "i3demo";
    fs::copy_file(test::bin_path("i3demo"), exe);
    fs::copy_file(I3_TEST_NEEDS_GONE, module_of(exe));
    const std::string why = "window module " + module_of(exe).string() +
                            ": libi3-test-gone.so: cannot open shared object file: No such file "
                            "or directory";
    const ProcessResult plain = run(exe, {"--max-ticks", "50"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "i3demo: cannot open a window (" + why + "); running headless\n");
    const ProcessResult window = run(exe, {"--window"});
    EXPECT_EQ(window.status, 2);
    EXPECT_EQ(window.err, "i3demo: --window: cannot open a window: " + why + "\n");
}

// A module of another build, or a shared object in its place that is no
// window module: one line, and the run goes on headless (or fails where a
// window is a must).
TEST_F(StartupTest, AModuleOfAnotherBuildIsOneLine) {
    test::TempDir tree;
    fs::create_directories(tree.path() / "bin");
    fs::create_directories(tree.path() / "libexec" / "i3demo");
    const fs::path exe = tree.path() / "bin" / "i3demo";
    fs::copy_file(test::bin_path("i3demo"), exe);
    const struct {
        const char* module;
        std::string why;
    } cases[] = {
        {I3_TEST_OTHER_BUILD, "no window module: i3demo-window.so is of another build of i3demo"},
        {I3_TEST_SHORT_TABLE, "no window module: i3demo-window.so is of another build of i3demo"},
        {I3_TEST_NO_ENTRY,
         "no window module: " + module_of(exe).string() + " has no i3demo_window_module"},
    };
    for (const auto& c : cases) {
        fs::copy_file(c.module, module_of(exe), fs::copy_options::overwrite_existing);
        const ProcessResult plain = run(exe, {"--max-ticks", "50"});
        EXPECT_EQ(plain.status, 0) << c.module;
        EXPECT_EQ(plain.out, "       OK!  XMS ! \n");
        EXPECT_EQ(plain.err, "i3demo: cannot open a window (" + c.why + "); running headless\n");
        const ProcessResult window = run(exe, {"--window"});
        EXPECT_EQ(window.status, 2) << c.module;
        EXPECT_EQ(window.err, "i3demo: --window: cannot open a window: " + c.why + "\n");
    }
}

// The module's calls in this process, as the executable makes them: plain
// C values in and out. A window without a display is refused with the
// reason, cut to the room given for it; a configuration of an older build
// (fewer fields) is read as far as it goes; calls without a window do
// nothing.
TEST_F(StartupTest, TheModulesCallsTakeAndGivePlainValues) {
    void* module = dlopen(module_of(test::bin_path("i3demo")).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    // Never closed, as the executable never closes it.
    const auto entry = reinterpret_cast<i3_window_entry>(dlsym(module, I3_WINDOW_ENTRY));
    ASSERT_NE(entry, nullptr);
    const i3_window_module* calls = entry();
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls->interface, I3_WINDOW_INTERFACE);
    EXPECT_EQ(calls->size, sizeof(i3_window_module));

    i3_window_config config{};
    config.size = sizeof config;
    config.scale = 1;
    i3_window_config older{};
    older.size = offsetof(i3_window_config, filter);
    older.scale = 2;
    for (const i3_window_config* c : {&config, &older}) {
        char why[256] = "";
        EXPECT_EQ(calls->open(c, why, sizeof why), nullptr);
        EXPECT_EQ(std::string(why), kNoDisplay);
    }
    char small[8];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(calls->open(&config, small, sizeof small), nullptr);
    EXPECT_EQ(std::string(small, strnlen(small, sizeof small)), kNoDisplay.substr(0, 7));
    EXPECT_EQ(calls->open(&config, nullptr, 0), nullptr);
    char why[256] = "";
    EXPECT_EQ(calls->open(nullptr, why, sizeof why), nullptr);
    EXPECT_NE(std::string(why), "");

    i3_window_event event{};
    EXPECT_EQ(calls->next_event(nullptr, 0, &event), 0);
    calls->show(nullptr, nullptr);
    calls->set_title(nullptr, "i3demo");
    i3_window_geometry geometry{};
    geometry.size = sizeof geometry;
    EXPECT_EQ(calls->geometry(nullptr, &geometry), 0);
    EXPECT_EQ(geometry.width, 0);
    calls->close(nullptr);
}

// --save-keys without a window to take live keys from: one line saying why
// there is none, and no file.
TEST_F(StartupTest, SaveKeysWithoutAWindowIsOneLine) {
    test::TempDir out;
    const fs::path keys = out.path() / "keys.txt";
    const ProcessResult r = run(test::bin_path("i3demo"), {"--save-keys", keys.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "i3demo: --save-keys: cannot open a window (" + kNoDisplay +
                         "), and only a run in a window has live keys to save\n");
    EXPECT_FALSE(fs::exists(keys));
}

#endif

// --map and --gui-errors are in --help; a bad --map is a usage error.
TEST_F(StartupTest, MapAndGuiErrorsOptions) {
    const ProcessResult help = run(test::bin_path("i3demo"), {"--help"});
    ASSERT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--map HOST=PC"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("default up=kp7 down=kp5"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--gui-errors"), std::string::npos) << help.out;

    const struct {
        std::vector<std::string> args;
        const char* err;
    } bad[] = {
        {{"--map", "up"}, "i3demo: --map: 'up' is not HOST=PC (or none)\n"},
        {{"--map", "up=kp77"}, "i3demo: --map: unknown key 'kp77'\n"},
        {{"--map=none", "--map", "pad=kp5"}, "i3demo: --map: unknown key 'pad'\n"},
        {{"--map"}, "i3demo: --map: missing HOST=PC\n"},
        {{"--gui-errors=yes"}, "i3demo: --gui-errors takes no value\n"},
    };
    for (const auto& c : bad) {
        const ProcessResult r = run(test::bin_path("i3demo"), c.args);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

// The map is for live keys only: a key script's keys play as named, the
// same with or without a map.
TEST_F(StartupTest, AKeyScriptIsNeverMapped) {
    test::TempDir out;
    const fs::path keys = out.path() / "keys.txt";
    std::ofstream(keys) << "5 tap up\n9 down down\n12 up down\n";
    std::string traces[2];
    const std::vector<std::string> maps[2] = {{}, {"--map", "none", "--map", "up=kp7"}};
    for (int i = 0; i < 2; ++i) {
        const fs::path trace = out.path() / ("trace" + std::to_string(i));
        std::vector<std::string> args{"--headless", "--keys",  keys.string(), "--max-ticks",
                                      "30",         "--trace", trace.string()};
        args.insert(args.end(), maps[i].begin(), maps[i].end());
        const ProcessResult r = run(test::bin_path("i3demo"), args);
        ASSERT_EQ(r.status, 0) << r.err;
        traces[i] = test::read_file(trace);
    }
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_EQ(traces[0].find(" act=1 "), std::string::npos) << "up played kp7:\n" << traces[0];
    EXPECT_EQ(traces[0].find(" act=4 "), std::string::npos) << "down played kp5:\n" << traces[0];
}

// --gui-errors shows nothing headless: a start-up failure ends at once
// with the program's status and its console text.
TEST_F(StartupTest, GuiErrorsShowNothingHeadless) {
    test::TempDir empty;
    for (const char* mode : {"--headless", "--max-ticks"}) {
        std::vector<std::string> argv{test::bin_path("i3demo").string(), "--dir",
                                      empty.path().string(), "--gui-errors", mode};
        if (std::string(mode) == "--max-ticks") argv.push_back("100"); // no display: headless
        const ProcessResult r = test::run_process(argv, "", std::chrono::seconds(30));
        EXPECT_EQ(r.status, 255) << r.err;
        EXPECT_EQ(r.out, "       OK!  XMS ! \n\n       File Not Find File !!\n");
    }
}

} // namespace
