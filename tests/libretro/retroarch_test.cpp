// RetroArch itself (Debian's) plays the core on a private Xvfb, as a user
// starts it, with a fresh home and a config of three lines:
//   dbus-run-session retroarch -L CORE SET/back.pcx --max-frames=N
//       --max-frames-ss --max-frames-ss-path=FILE
// and its screenshot after N frames is the headless screenshot at tick N.
#include "libretro/screens.h"
#include "support/demo_data.h"
#include "support/env_var.h"
#include "support/fixture.h"
#include "support/process.h"
#include "window/x_server.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The environment variables are set while the members are built, before SetUp starts any process,
// so the programs started later inherit them and keep their settings under home_.
class InRetroArch : public ::testing::Test {
  protected:
    // A missing tool or X server skips the test and does not fail it: GTEST_SKIP returns from
    // SetUp at once, and GoogleTest then leaves the test body out.
    void SetUp() override {
        for (const char* tool : {"retroarch", "dbus-run-session"})
            if (!test::find_program(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps installs it)";
        std::string why;
        x_ = test::XServer::start(why);
        if (!x_) GTEST_SKIP() << "no X server for RetroArch: " << why;
        for (const char* d : {"home", "config", "data", "cache", "runtime"})
            std::filesystem::create_directory(home_.path() / d);
        // The XDG rules want the runtime directory open to its owner alone; permissions() replaces
        // the whole mode by default, so this gives 0700 whatever the umask.
        std::filesystem::permissions(home_.path() / "runtime", std::filesystem::perms::owner_all);
        // With video_gpu_screenshot off RetroArch saves the core's own frame and not the scaled
        // window, hence the 320 by 200 expected below. The temporary stream closes at the end of
        // this statement, so the file is complete before RetroArch starts.
        std::ofstream(home_.path() / "retroarch.cfg") << "video_gpu_screenshot = \"false\"\n"
                                                         "audio_driver = \"null\"\n"
                                                         "gamemode_enable = \"false\"\n";
    }

    // RetroArch's screenshot after `frames` frames of `content` (nothing:
    // the core's own set).
    std::vector<std::uint32_t> retroarch_screen(const std::optional<std::filesystem::path>& content,
                                                int frames, test::ProcessResult& r) {
        // The frame count names the file, so cases need different counts (83, 30 and 40 below):
        // with equal ones, a run that saved nothing would find the earlier picture.
        const std::filesystem::path shot =
            home_.path() / ("shot-" + std::to_string(frames) + ".png");
        // SetUp has skipped the test unless both programs were found, so these optionals hold
        // values.
        std::vector<std::string> argv{*test::find_program("dbus-run-session"),
                                      "--",
                                      *test::find_program("retroarch"),
                                      "--config=" + (home_.path() / "retroarch.cfg").string(),
                                      "-L",
                                      test::core_path()};
        if (content) argv.push_back(content->string());
        for (const std::string& a :
             {"--max-frames=" + std::to_string(frames), std::string("--max-frames-ss"),
              "--max-frames-ss-path=" + shot.string()})
            argv.push_back(a);
        r = test::run_process(argv, "", std::chrono::seconds(60), nullptr, home_.path());
        int w = 0, h = 0;
        if (!std::filesystem::exists(shot)) return {};
        std::vector<std::uint32_t> rgb = test::png_rgb(shot, w, h);
        // EXPECT, since ASSERT macros fit only functions that return void.
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 200);
        return rgb;
    }

    // Declared first: members are built in order, and the variables below take their paths from
    // it.
    test::TempDir home_;
    std::unique_ptr<test::XServer> x_;
    test::EnvVar home_var_{"HOME", (home_.path() / "home").c_str()};
    test::EnvVar config_var_{"XDG_CONFIG_HOME", (home_.path() / "config").c_str()};
    test::EnvVar data_var_{"XDG_DATA_HOME", (home_.path() / "data").c_str()};
    test::EnvVar cache_var_{"XDG_CACHE_HOME", (home_.path() / "cache").c_str()};
    test::EnvVar runtime_var_{"XDG_RUNTIME_DIR", (home_.path() / "runtime").c_str()};
};

TEST_F(InRetroArch, ItsScreenshotIsTheHeadlessScreenshotAtTheSameTick) {
    test::TempDir set;
    test::write_demo(set.path());
    struct Case {
        std::optional<std::filesystem::path> content; // nothing: no content
        std::filesystem::path data;                   // the same set, for i3demo
        int frames;
    };
    const Case cases[] = {
        {test::built_data() / "back.pcx", test::built_data(), 83},
        {set.path() / "back.pcx", set.path(), 30},
        {std::nullopt, test::built_data(), 40},
    };
    for (const Case& c : cases) {
        const std::string what = (c.content ? c.content->string() : "no content") + ", " +
                                 std::to_string(c.frames) + " frames";
        test::ProcessResult r;
        const std::vector<std::uint32_t> shot = retroarch_screen(c.content, c.frames, r);
        ASSERT_EQ(r.status, 0) << what << "\n" << r.err;
        ASSERT_FALSE(shot.empty()) << what << ": no screenshot\n" << r.err;
        // Compared inside EXPECT_TRUE so that a mismatch prints the case and not two lists of
        // 64000 pixels.
        EXPECT_TRUE(shot == test::headless_screen(c.data, "", static_cast<std::uint64_t>(c.frames)))
            << what;
    }
}

} // namespace
