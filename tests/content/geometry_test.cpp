// The demo's own content, as the build made it (back.pcx and the seven ACT
// files in the data directory): every act, played by the library's player
// from every position and repeat counter that the keys can leave it in,
// keeps the fighter's feet on the ground line whenever it stands, never
// sinks it below that line, keeps the whole sprite on the screen, and ends
// with the feet back on the line.
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace game15;
namespace fs = std::filesystem;

constexpr const char* kFiles[7] = {"z0.act", "z1.act", "z2.act", "z3.act",
                                   "z4.act", "zz.act", "z5.act"};
enum : int { kIdle = 0, kJump = 1, kWalk = 2, kKick = 3, kPunch = 4, kOpening = 5, kEnding = 6 };

constexpr int kGroundTop = 60;  // the sprite's top with its feet on the ground line
constexpr int kRightmost = 250; // Do_key keeps ax at most this before every tick
constexpr int kPush = 10;       // keypad 6, on every pass it is down

// The data directory: I3_DATA_DIR, or the build's data/ beside its bin/.
fs::path data_dir() {
    if (const char* d = std::getenv("I3_DATA_DIR")) return d;
    if (const char* b = std::getenv("I3_BIN_DIR")) return fs::path(b).parent_path() / "data";
    return {};
}

// An ACT file as stored: what the player would read, frame by frame.
struct FileFrame {
    int repeat = 0;
    std::array<std::array<int, 2>, 30> pairs{};
    int block = 0, w = 0, h = 0;
};

struct ActFile {
    std::size_t data_size = 0;
    std::vector<FileFrame> frames;
    int longest_frame() const {
        int r = 1;
        for (const FileFrame& f : frames)
            r = std::max(r, f.repeat);
        return r;
    }
};

ActFile read_act(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), {}};
    ActFile a;
    if (b.size() < 128) return a;
    a.data_size = b.size() - 128;
    const auto word = [&](int i) { return b[2 * i] | (b[2 * i + 1] << 8); };
    std::size_t at = 128;
    for (int i = 0; i <= word(63) && i < kMaxFrames; ++i) {
        FileFrame f;
        f.block = word(i);
        if (at + 63 > b.size()) break;
        f.repeat = b[at];
        for (int k = 0; k < 30; ++k)
            f.pairs[k] = {static_cast<std::int8_t>(b[at + 1 + 2 * k]),
                          static_cast<std::int8_t>(b[at + 2 + 2 * k])};
        f.w = b[at + 61];
        f.h = b[at + 62];
        a.frames.push_back(f);
        at += f.block;
    }
    return a;
}

// What one tick drew: the frame, where, how big, and the sprite's lowest
// opaque row (-1 for an empty image).
struct Tick {
    int frame, x, y, w, h, lowest;
};

Tick drawn(int frame) {
    Tick t{frame, ax, ay, _act[0], _act[1], -1};
    for (int row = t.h - 1; row >= 0 && t.lowest < 0; --row)
        for (int col = 0; col < t.w; ++col)
            if (_act[10 + row * t.w + col] != 0) {
                t.lowest = row;
                break;
            }
    return t;
}

class Content : public test::MachineTest {
  protected:
    void SetUp() override {
        const fs::path dir = data_dir();
        for (const char* name : kFiles)
            if (dir.empty() || !fs::exists(dir / name))
                GTEST_SKIP() << "the demo's data is not built (no " << (dir / name).string()
                             << "): build the i3_data target, or set I3_DATA_DIR";
        for (int a = 0; a < 7; ++a) {
            fs::copy_file(dir / kFiles[a], dir_.path() / kFiles[a]);
            files_[a] = read_act(dir / kFiles[a]);
        }
        ASSERT_EQ(run([] { game_xms(500); }), std::nullopt) << console();
        xms_ptr = kActAreaStart;
        for (int a = 0; a < 7; ++a)
            ASSERT_EQ(run([a] { act2xms(kFiles[a], a); }), std::nullopt) << kFiles[a];
        ASSERT_TRUE(diagnostics().empty()) << diagnostics().front();
        // The ground line: where the idle act's first frame has its soles.
        ax = 100;
        ay = kGroundTop;
        Rpt_cnt = 1;
        set_act(kIdle);
        Do_act();
        width_ = _act[0];
        height_ = _act[1];
        feet_ = kGroundTop + drawn(0).lowest;
    }

    // Plays `act` as the frame loop does, from (x, y) with Rpt_cnt `rpt`:
    // before each tick keypad 6 pushes x when `push`, and x is kept at most
    // 250. Ends when the player leaves the act (act 0: when it starts over).
    std::vector<Tick> play(int act, int x, int y, int rpt, bool push) {
        ax = static_cast<std::int16_t>(x);
        ay = static_cast<std::int16_t>(y);
        Rpt_cnt = static_cast<std::uint8_t>(rpt);
        set_act(act);
        return play_on(act, push);
    }

    // One pass of the frame loop, as far as the sprite goes.
    static Tick tick(bool push) {
        if (push) ax = static_cast<std::int16_t>(ax + kPush);
        if (ax > kRightmost) ax = kRightmost;
        const int frame = _Frm;
        Do_act();
        return drawn(frame);
    }

    // Plays the current act on, up to its end or up to the start of frame
    // `stop_at_frame`.
    static std::vector<Tick> play_on(int act, bool push, int stop_at_frame = -1) {
        std::vector<Tick> ticks;
        while (ticks.size() < 50 * 30 + 1) {
            if (act_no == act && _Frm == stop_at_frame) break;
            ticks.push_back(tick(push));
            const bool over = act == kIdle ? _Frm == 0 && Rpt_cnt == 1 : act_no != act;
            if (over) break;
        }
        return ticks;
    }

    // The ending as the demo plays it after Escape, the repeat counter
    // being whatever the interrupted act left.
    std::vector<Tick> play_ending(int rpt) {
        set_act(kEnding);
        ax = 138;
        ay = kGroundTop;
        Rpt_cnt = static_cast<std::uint8_t>(rpt);
        std::vector<Tick> ticks;
        while (act_no != kIdle && ticks.size() < 50 * 30 + 1) {
            const int frame = _Frm;
            Do_act();
            ticks.push_back(drawn(frame));
            if (_Frm < 7) ax = static_cast<std::int16_t>(ax - 1);
        }
        return ticks;
    }

    // The rules every tick keeps; `what` names the path for the message.
    void check(const std::vector<Tick>& ticks, const std::string& what) {
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const Tick& t = ticks[i];
            SCOPED_TRACE(what + ", tick " + std::to_string(i) + " (frame " +
                         std::to_string(t.frame) + ") at (" + std::to_string(t.x) + ", " +
                         std::to_string(t.y) + ")");
            // One canvas for every frame: the feet are the anchor.
            ASSERT_EQ(t.w, width_);
            ASSERT_EQ(t.h, height_);
            ASSERT_GE(t.x, 0);
            ASSERT_LE(t.x + t.w, 320);
            ASSERT_GE(t.y, 0);
            ASSERT_LE(t.y + t.h, 200);
            ASSERT_GE(t.lowest, 0) << "an empty frame";
            ASSERT_LE(t.y + t.lowest, feet_) << "below the ground line";
            if (t.y == kGroundTop) {
                ASSERT_EQ(t.y + t.lowest, feet_) << "standing in the air";
            }
        }
    }

    ActFile files_[7];
    int width_ = 0, height_ = 0, feet_ = 0;
};

TEST_F(Content, EveryActFitsTheLoaderAndThePlayer) {
    std::uint32_t stored = 0;
    for (int a = 0; a < 7; ++a) {
        SCOPED_TRACE(kFiles[a]);
        const ActFile& f = files_[a];
        EXPECT_LE(f.data_size, kMaxActData);
        ASSERT_FALSE(f.frames.empty());
        EXPECT_EQ(Fcnt[a], f.frames.size());
        std::size_t sum = 0;
        for (const FileFrame& fr : f.frames) {
            EXPECT_GE(fr.repeat, 1);
            EXPECT_LE(fr.repeat, 30);
            EXPECT_LE(fr.w * fr.h, 20000);
            EXPECT_EQ(fr.block, 71 + fr.w * fr.h);
            EXPECT_EQ(fr.w, width_);
            EXPECT_EQ(fr.h, height_);
            sum += fr.block;
        }
        EXPECT_EQ(sum, f.data_size);
        stored += stored_length(static_cast<std::uint32_t>(f.data_size));
    }
    EXPECT_EQ(xms_ptr, kActAreaStart + stored);
    EXPECT_LE(xms_ptr, 512000u);
}

// An act may begin part-way through a frame of the act before it, at any
// of the 30 pairs of its first frame; frame 4 of the jump is where the kick
// takes over. None of them may move the sprite up or down.
TEST_F(Content, FirstFramesAndTheTopOfTheJumpKeepTheHeight) {
    for (int a = 0; a < 7; ++a)
        for (int k = 0; k < 30; ++k)
            EXPECT_EQ(files_[a].frames[0].pairs[k][1], 0) << kFiles[a] << " pair " << k;
    ASSERT_GE(files_[kJump].frames.size(), 5u);
    for (int k = 0; k < 30; ++k)
        EXPECT_EQ(files_[kJump].frames[4].pairs[k][1], 0) << "pair " << k;

    for (int a = 0; a < 7; ++a)
        for (int rpt = 1; rpt <= 30; ++rpt) {
            ay = kGroundTop;
            Rpt_cnt = static_cast<std::uint8_t>(rpt);
            set_act(a);
            do {
                Do_act();
                ASSERT_EQ(ay, kGroundTop) << kFiles[a] << " entered with Rpt_cnt " << rpt;
            } while (act_no == a && _Frm == 0);
        }
}

TEST_F(Content, TheIdleActStandsStill) {
    for (int x = 0; x <= kRightmost; ++x) {
        const std::vector<Tick> ticks = play(kIdle, x, kGroundTop, 1, false);
        check(ticks, "idle from x " + std::to_string(x));
        for (const Tick& t : ticks)
            ASSERT_EQ(t.y, kGroundTop) << "any act may start from here";
        EXPECT_EQ(ticks.back().x, x);
    }
    check(play(kIdle, kRightmost, kGroundTop, 1, true), "idle with keypad 6 down");
}

TEST_F(Content, TheOpeningLandsOnTheGroundLine) {
    for (bool push : {false, true}) {
        const std::vector<Tick> ticks = play(kOpening, 250, 50, 1, push);
        check(ticks, push ? "opening with keypad 6 down" : "opening");
        EXPECT_EQ(ticks.back().y, kGroundTop);
        EXPECT_EQ(act_no, kIdle);
    }
}

// Keypads 7, 4 and 5 start their acts from the idle act, at any of its
// ticks and anywhere from x 0 to 250; keypad 6 may be down all along.
TEST_F(Content, KeyedActsStayOnScreenAndEndOnTheGroundLine) {
    const int entries = files_[kIdle].longest_frame();
    for (int act : {kJump, kWalk, kPunch})
        for (int rpt = 1; rpt <= entries; ++rpt)
            for (bool push : {false, true})
                for (int x = 0; x <= kRightmost; ++x) {
                    const std::string what = std::string(kFiles[act]) + " from x " +
                                             std::to_string(x) + ", Rpt_cnt " +
                                             std::to_string(rpt) + (push ? ", keypad 6" : "");
                    const std::vector<Tick> ticks = play(act, x, kGroundTop, rpt, push);
                    check(ticks, what);
                    ASSERT_EQ(ticks.back().y, kGroundTop) << what;
                }
}

// Keypad 7 held: the jump's frames 0-3, then the kick from frame 4, before
// it is drawn or after any of its ticks; the kick lands where the jump
// took off.
TEST_F(Content, TheFlyingKickLandsWhereTheJumpTookOff) {
    const int entries = files_[kIdle].longest_frame();
    const int top_ticks = std::max(1, files_[kJump].frames[4].repeat);
    for (int rpt = 1; rpt <= entries; ++rpt)
        for (int played = 0; played < top_ticks; ++played)
            for (bool push : {false, true})
                for (int x = 0; x <= kRightmost; ++x) {
                    const std::string what = "kick after " + std::to_string(played) +
                                             " ticks of the jump's top, from x " +
                                             std::to_string(x) + ", Rpt_cnt " +
                                             std::to_string(rpt) + (push ? ", keypad 6" : "");
                    ax = static_cast<std::int16_t>(x);
                    ay = kGroundTop;
                    Rpt_cnt = static_cast<std::uint8_t>(rpt);
                    set_act(kJump);
                    std::vector<Tick> ticks = play_on(kJump, push, 4);
                    for (int k = 0; k < played; ++k)
                        ticks.push_back(tick(push));
                    ASSERT_EQ(act_no, kJump);
                    ASSERT_EQ(_Frm, 4) << what;
                    const int top = ay;
                    ASSERT_LT(top, kGroundTop) << "the jump rises before frame 4";
                    set_act(kKick);
                    const std::vector<Tick> kick = play_on(kKick, push);
                    ticks.insert(ticks.end(), kick.begin(), kick.end());
                    check(ticks, what);
                    ASSERT_EQ(ticks.back().y, kGroundTop) << what;
                }
}

// Escape may come during any act at any tick; the ending starts at
// (138, 60) whatever the repeat counter holds.
TEST_F(Content, TheEndingWalksLeftAndWavesOnTheGroundLine) {
    for (int rpt = 1; rpt <= 30; ++rpt) {
        const std::vector<Tick> ticks = play_ending(rpt);
        const std::string what = "ending with Rpt_cnt " + std::to_string(rpt);
        check(ticks, what);
        EXPECT_EQ(ticks.back().y, kGroundTop) << what;
        const auto walked =
            std::find_if(ticks.begin(), ticks.end(), [](const Tick& t) { return t.frame == 7; });
        ASSERT_NE(walked, ticks.end()) << what;
        EXPECT_LT(walked->x, 138) << what << ": frames 0-6 walk left";
    }
}

} // namespace
