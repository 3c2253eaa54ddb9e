// The act player's test fixture: a game block with an idle act, acts
// loaded from ACT files built in the test, and one tick played at a time
// with what it drew read back from ScrBuf.
#pragma once

#include "support/act_writer.h"
#include "support/fixture.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace player_test {

using namespace game15;
using test::act_file;
using test::solid_frame;
using test::TestFrame;

constexpr std::uint8_t kIdleColour = 200;

// Where one tick drew the sprite: the first non-zero pixel of ScrBuf, and
// how many pixels are not zero.
struct Drawn {
    int x = -1, y = -1;
    int colour = 0;
    int pixels = 0;
    bool operator==(const Drawn&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Drawn& d) {
    return os << "(" << d.x << ", " << d.y << ") colour " << d.colour << ", " << d.pixels
              << " pixels";
}

// A frame of w x h pixels of one colour whose delta pairs are given.
inline TestFrame frame(std::uint8_t colour, std::uint8_t repeat,
                       std::vector<std::pair<std::int8_t, std::int8_t>> pairs, std::uint8_t w = 2,
                       std::uint8_t h = 2) {
    TestFrame f = solid_frame(w, h, colour, repeat);
    for (std::size_t k = 0; k < f.pairs.size(); ++k)
        f.pairs[k] = k < pairs.size() ? pairs[k] : std::pair<std::int8_t, std::int8_t>{0, 0};
    return f;
}

// A loaded game block with an idle act 0 (one 1 x 1 frame of kIdleColour
// that does not move) and helpers to load more acts and play ticks. ScrBuf
// is cleared before every tick, as the frame loop puts the background back.
class Player : public test::MachineTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(run([] { game_xms(500); }), std::nullopt);
        xms_ptr = kActAreaStart;
        load(0, {frame(kIdleColour, 1, {}, 1, 1)});
    }
    void load(int act, const std::vector<TestFrame>& frames) {
        const std::string name = "a" + std::to_string(act) + ".act";
        dir_.write(name, act_file(frames));
        ASSERT_EQ(run([&] { act2xms(name.c_str(), act); }), std::nullopt) << name;
    }
    Drawn tick() {
        std::memset(ScrBuf, 0, kScreenBytes);
        Do_act();
        Drawn d;
        for (std::uint32_t i = 0; i < kScreenBytes; ++i) {
            if (ScrBuf[i] == 0) continue;
            if (d.pixels++ == 0) {
                d.x = static_cast<int>(i % 320);
                d.y = static_cast<int>(i / 320);
                d.colour = ScrBuf[i];
            }
        }
        return d;
    }
    // The act's data as it lies in the block.
    std::vector<std::uint8_t> stored(int act) {
        auto& b = block(XMS_xp);
        return {b.begin() + act_IDX[act].lct, b.begin() + act_IDX[act].lct + act_IDX[act].siz};
    }
    bool buf2nd_holds(int act) {
        const auto s = stored(act);
        return std::equal(s.begin(), s.end(), Buf2nd);
    }
    void place(std::int16_t x, std::int16_t y) {
        ax = x;
        ay = y;
    }
};

inline Drawn at(int x, int y, int colour, int pixels = 4) {
    return {x, y, colour, pixels};
}

} // namespace player_test
