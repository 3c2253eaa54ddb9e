// The libretro core through a front end of our own: the API's contract
// (what it tells the front end, one retro_run a timer tick, the RetroPad
// and the keyboard as key scripts), held against i3demo's headless
// screenshots at the same tick, on the demo's own set and on a generated
// one; save states replayed in the same and in a fresh instance; damaged
// sets and states refused with their reason; the demo's end and reset.
#include "libretro/frontend.h"
#include "libretro/screens.h"
#include "support/demo_data.h"
#include "support/env_var.h"
#include "support/fixture.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

namespace {

using test::Frontend;

// An input the player changes at the start of a run.
struct Change {
    std::uint32_t run;
    bool pad; // a RetroPad button, else a keyboard key
    unsigned id;
    bool down;
};

struct Play {
    const char* name;
    std::vector<Change> changes;
    const char* script; // the same, as i3demo's key script
    std::vector<std::uint32_t> check_at;
};

const Play kPlays[] = {
    {"pad",
     {{5, true, RETRO_DEVICE_ID_JOYPAD_A, true},
      {9, true, RETRO_DEVICE_ID_JOYPAD_A, false},
      {30, true, RETRO_DEVICE_ID_JOYPAD_LEFT, true},
      {34, true, RETRO_DEVICE_ID_JOYPAD_LEFT, false},
      {40, true, RETRO_DEVICE_ID_JOYPAD_UP, true},
      {41, true, RETRO_DEVICE_ID_JOYPAD_UP, false},
      {50, true, RETRO_DEVICE_ID_JOYPAD_B, true},
      {51, true, RETRO_DEVICE_ID_JOYPAD_B, false},
      {55, true, RETRO_DEVICE_ID_JOYPAD_RIGHT, true},
      {60, true, RETRO_DEVICE_ID_JOYPAD_RIGHT, false},
      {70, true, RETRO_DEVICE_ID_JOYPAD_START, true},
      {71, true, RETRO_DEVICE_ID_JOYPAD_START, false}},
     "5 down kp7\n9 up kp7\n30 down kp4\n34 up kp4\n40 down kp7\n41 up kp7\n50 down kp5\n"
     "51 up kp5\n55 down kp6\n60 up kp6\n70 down esc\n71 up esc\n",
     {1, 6, 12, 32, 42, 52, 58, 72, 76, 90}},
    // The keyboard: the PC keys by the window's table, the up arrow by the
    // default key map (up plays kp7), a key held over many runs.
    {"keyboard",
     {{5, false, RETROK_KP7, true},
      {9, false, RETROK_KP7, false},
      {30, false, RETROK_LEFT, true},
      {34, false, RETROK_LEFT, false},
      {40, false, RETROK_UP, true},
      {41, false, RETROK_UP, false},
      {50, false, RETROK_KP5, true},
      {51, false, RETROK_KP5, false},
      {55, false, RETROK_KP6, true},
      {60, false, RETROK_KP6, false},
      {70, false, RETROK_ESCAPE, true},
      {71, false, RETROK_ESCAPE, false}},
     "5 down kp7\n9 up kp7\n30 down left\n34 up left\n40 down kp7\n41 up kp7\n50 down kp5\n"
     "51 up kp5\n55 down kp6\n60 up kp6\n70 down esc\n71 up esc\n",
     {1, 6, 12, 32, 42, 52, 58, 72, 76, 90}},
};

void apply(Frontend& f, const std::vector<Change>& changes, std::uint32_t run) {
    for (const Change& c : changes) {
        if (c.run != run) continue;
        std::set<unsigned>& held = c.pad ? f.pad : f.keys;
        if (c.down)
            held.insert(c.id);
        else
            held.erase(c.id);
    }
}

// Plays runs from..to, the player's changes at each run's start; `each`
// after every run.
template <typename Each>
void play(Frontend& f, const std::vector<Change>& changes, std::uint32_t from, std::uint32_t to,
          Each each) {
    for (std::uint32_t r = from; r <= to; ++r) {
        apply(f, changes, r);
        f.run();
        each(r);
    }
}

struct Content {
    const char* name;
    bool own; // the demo's own set (no content), else a generated one
};

void PrintTo(const Content& c, std::ostream* os) {
    *os << c.name;
}

class CorePlays : public ::testing::TestWithParam<std::tuple<Content, int>> {};

TEST_P(CorePlays, FramesEqualTheHeadlessScreenshotsAtTheSameTick) {
    const auto& [content, which] = GetParam();
    const Play& p = kPlays[which];
    test::TempDir set;
    test::write_demo(set.path());
    const std::filesystem::path dir = content.own ? test::built_data() : set.path();

    std::map<std::uint32_t, std::vector<std::uint32_t>> expected;
    for (const std::uint32_t r : p.check_at)
        expected[r] = test::headless_screen(dir, p.script, r);

    Frontend f(test::core_path());
    ASSERT_TRUE(f.load(content.own
                           ? std::nullopt
                           : std::optional<std::string>((set.path() / "back.pcx").string())))
        << ::testing::PrintToString(f.log);
    play(f, p.changes, 1, p.check_at.back(), [&](std::uint32_t r) {
        if (expected.count(r)) {
            EXPECT_TRUE(f.frame == expected[r]) << p.name << ": run " << r;
        }
    });
    EXPECT_EQ(f.input_polls, p.check_at.back()) << "input is read once a run";
    EXPECT_GT(f.frames_passed, 0u);
    EXPECT_FALSE(f.shutdown);
}

INSTANTIATE_TEST_SUITE_P(, CorePlays,
                         ::testing::Combine(::testing::Values(Content{"own", true},
                                                              Content{"generated", false}),
                                            ::testing::Values(0, 1)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    kPlays[std::get<1>(info.param)].name;
                         });

TEST(Core, TellsTheFrontEndItsContract) {
    Frontend f(test::core_path());
    EXPECT_TRUE(f.no_game);
    const retro_system_info info = f.system_info();
    EXPECT_STREQ(info.library_name, "i3demo");
    EXPECT_STREQ(info.valid_extensions, "pcx");
    EXPECT_TRUE(info.need_fullpath);
    const retro_system_av_info av = f.av_info();
    EXPECT_EQ(av.geometry.base_width, 320u);
    EXPECT_EQ(av.geometry.base_height, 200u);
    EXPECT_EQ(av.geometry.max_width, 320u);
    EXPECT_EQ(av.geometry.max_height, 200u);
    EXPECT_FLOAT_EQ(av.geometry.aspect_ratio, 4.0f / 3.0f);
    EXPECT_DOUBLE_EQ(av.timing.fps, 1193182.0 / 65536.0);
    ASSERT_TRUE(f.load(std::nullopt));
    EXPECT_EQ(f.pixel_format, RETRO_PIXEL_FORMAT_XRGB8888);
    // Silence at the timer's pace: the samples of 100 ticks.
    for (int r = 0; r < 100; ++r)
        f.run();
    EXPECT_EQ(f.audio_frames,
              100ull * static_cast<std::uint64_t>(av.timing.sample_rate) * 65536 / 1193182);
    // The opening's sprite moves every tick; while the frame stands still
    // the core may pass it again or a duplicate.
    EXPECT_EQ(f.frames_passed + f.frames_duplicated, 100u);
}

TEST(Core, ExportsOnlyTheLibretroApi) {
    const test::ProcessResult r =
        test::run_process({"/usr/bin/nm", "-D", "--defined-only", test::core_path()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    int api = 0;
    while (std::getline(lines, line)) {
        const std::string name = line.substr(line.rfind(' ') + 1);
        EXPECT_EQ(name.rfind("retro_", 0), 0u) << name;
        ++api;
    }
    EXPECT_GE(api, 20);
}

// A state saved after run S, loaded again: runs S+1 ... E replay to the
// same frames, in the same instance and in a fresh one on the same content.
TEST(CoreStates, ALoadedStateReplaysToTheSameFrames) {
    for (const bool own : {true, false}) {
        test::TempDir set;
        test::write_demo(set.path());
        const std::optional<std::string> content =
            own ? std::nullopt : std::optional<std::string>((set.path() / "back.pcx").string());
        const Play& p = kPlays[own ? 0 : 1];
        constexpr std::uint32_t kSave = 45, kEnd = 90;
        std::vector<std::uint8_t> state;
        std::vector<std::vector<std::uint32_t>> first;
        {
            Frontend f(test::core_path());
            ASSERT_TRUE(f.load(content));
            play(f, p.changes, 1, kSave, [](std::uint32_t) {});
            state = f.save();
            ASSERT_FALSE(state.empty());
            const std::set<unsigned> pad = f.pad, keys = f.keys;
            play(f, p.changes, kSave + 1, kEnd, [&](std::uint32_t) { first.push_back(f.frame); });
            // Back to run S in the same instance, the player's hands as then.
            ASSERT_TRUE(f.restore(state));
            f.pad = pad;
            f.keys = keys;
            std::size_t i = 0;
            play(f, p.changes, kSave + 1, kEnd, [&](std::uint32_t r) {
                EXPECT_TRUE(f.frame == first[i++]) << "same instance, run " << r;
            });
        }
        Frontend fresh(test::core_path());
        ASSERT_TRUE(fresh.load(content));
        fresh.run();
        ASSERT_TRUE(fresh.restore(state));
        // The player's hands at run S.
        for (std::uint32_t r = 1; r <= kSave; ++r)
            apply(fresh, p.changes, r);
        std::size_t i = 0;
        play(fresh, p.changes, kSave + 1, kEnd, [&](std::uint32_t r) {
            EXPECT_TRUE(fresh.frame == first[i++]) << "fresh instance, run " << r;
        });
    }
}

TEST(CoreStates, ADamagedStateIsRefusedAndTheRunGoesOn) {
    Frontend f(test::core_path());
    ASSERT_TRUE(f.load(std::nullopt));
    f.pad.insert(RETRO_DEVICE_ID_JOYPAD_LEFT);
    for (int r = 0; r < 20; ++r)
        f.run();
    const std::vector<std::uint8_t> good = f.save();
    ASSERT_GE(good.size(), 40u);
    const auto with = [&](std::size_t at, std::uint8_t v) {
        std::vector<std::uint8_t> s = good;
        s[at] = v;
        return s;
    };
    struct Damage {
        const char* what;
        std::vector<std::uint8_t> state;
        const char* said;
    };
    const std::vector<Damage> damages = {
        {"empty", {}, "not a save state"},
        {"cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 20),
         "not a save state"},
        {"magic", with(0, 'x'), "not a save state"},
        {"version", with(8, 9), "format 9"},
        {"other content", with(12, good[12] ^ 1), "other content"},
        {"a year of runs", with(19, 0x7F), "more than a day"},
        {"changes past the end", with(23, 0x7F), "do not fit"},
        {"change after the runs", with(27, 0x7F), "out of order"},
        {"no such input", with(29, 0x7F), "not an input"},
        {"a press twice", with(30, 0), "a release of an input that is up"},
    };
    for (const Damage& d : damages) {
        f.log.clear();
        EXPECT_FALSE(f.restore(d.state)) << d.what;
        const bool said = std::any_of(f.log.begin(), f.log.end(), [&](const std::string& l) {
            return l.find(d.said) != std::string::npos;
        });
        EXPECT_TRUE(said) << d.what << ": " << ::testing::PrintToString(f.log);
    }
    // The run was left as it was: 20 runs, the walk held.
    f.run();
    const std::vector<std::uint32_t> after = f.frame;
    EXPECT_TRUE(after == test::headless_screen(test::built_data(), "1 down kp4\n", 21));
}

TEST(CoreContent, ADamagedSetIsRefusedWithTheDemosReason) {
    test::TempDir set;
    test::write_demo(set.path());
    {
        std::ofstream cut(set.path() / "z3.act", std::ios::binary | std::ios::trunc);
        cut << "ACT";
    }
    const test::ProcessResult demo = test::run_process(
        {test::bin_path("i3demo").string(), "--headless", "--dir", set.path().string()});
    ASSERT_NE(demo.status, 0);
    const std::string reason = demo.err.substr(0, demo.err.find('\n')); // the machine's line
    ASSERT_NE(reason.find("z3.act"), std::string::npos) << demo.err;

    Frontend f(test::core_path());
    EXPECT_FALSE(f.load((set.path() / "back.pcx").string()));
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_NE(f.messages[0].find(reason), std::string::npos) << f.messages[0];
    EXPECT_TRUE(std::any_of(f.log.begin(), f.log.end(), [&](const std::string& l) {
        return l.rfind("ERROR", 0) == 0 && l.find(reason) != std::string::npos;
    })) << ::testing::PrintToString(f.log);
}

TEST(CoreContent, OnlyASetsBackPcxIsPlayed) {
    test::TempDir set;
    test::write_demo(set.path());
    std::filesystem::copy_file(set.path() / "back.pcx", set.path() / "title.pcx");
    for (const std::string& path :
         {(set.path() / "title.pcx").string(), (set.path() / "gone" / "back.pcx").string()}) {
        Frontend f(test::core_path());
        EXPECT_FALSE(f.load(path)) << path;
        EXPECT_EQ(f.messages.size(), 1u) << path;
    }
}

TEST(CoreContent, TheDemosOwnSetIsBuiltIntoAPrivateFolderRemovedAtUnload) {
    test::TempDir tmp;
    const test::EnvVar tmpdir("TMPDIR", tmp.path().c_str());
    const auto folders = [&] {
        std::vector<std::filesystem::path> found;
        for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
            found.push_back(e.path());
        return found;
    };
    {
        Frontend f(test::core_path());
        ASSERT_TRUE(f.load(std::nullopt));
        const std::vector<std::filesystem::path> made = folders();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].filename().string().rfind("i3demo-libretro-", 0), 0u);
        EXPECT_EQ(std::filesystem::status(made[0]).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        // The demo's data, byte for byte as the build makes it.
        for (const char* name :
             {"back.pcx", "z0.act", "z1.act", "z2.act", "z3.act", "z4.act", "zz.act", "z5.act"})
            EXPECT_EQ(test::read_file(made[0] / name), test::read_file(test::built_data() / name))
                << name;
    }
    EXPECT_TRUE(folders().empty());
}

TEST(CoreEnd, TheDemosEndAsksTheFrontEndToShutDown) {
    Frontend f(test::core_path());
    ASSERT_TRUE(f.load(std::nullopt));
    // Start: the ending; then B for its last wait, at run 60.
    const std::vector<Change> changes = {{10, true, RETRO_DEVICE_ID_JOYPAD_START, true},
                                         {11, true, RETRO_DEVICE_ID_JOYPAD_START, false},
                                         {60, true, RETRO_DEVICE_ID_JOYPAD_B, true}};
    play(f, changes, 1, 59, [&](std::uint32_t r) { ASSERT_FALSE(f.shutdown) << r; });
    const std::vector<std::uint32_t> last = f.frame;
    play(f, changes, 60, 60, [](std::uint32_t) {});
    EXPECT_TRUE(f.shutdown);
    EXPECT_TRUE(std::any_of(f.log.begin(), f.log.end(), [](const std::string& l) {
        return l.find("the demo ended") != std::string::npos;
    }));
    // A front end that runs on shows the last frame.
    f.run();
    EXPECT_TRUE(f.frame == last);
}

TEST(CoreEnd, ResetStartsTheDemoAfresh) {
    std::vector<std::vector<std::uint32_t>> fresh;
    {
        Frontend f(test::core_path());
        ASSERT_TRUE(f.load(std::nullopt));
        for (int r = 0; r < 30; ++r) {
            f.run();
            fresh.push_back(f.frame);
        }
    }
    Frontend f(test::core_path());
    ASSERT_TRUE(f.load(std::nullopt));
    f.pad.insert(RETRO_DEVICE_ID_JOYPAD_LEFT);
    for (int r = 0; r < 25; ++r)
        f.run();
    f.pad.clear();
    f.reset();
    for (int r = 0; r < 30; ++r) {
        f.run();
        EXPECT_TRUE(f.frame == fresh[static_cast<std::size_t>(r)])
            << "run " << r + 1 << " after reset";
    }
}

} // namespace
