/*
 * Checks the window's scaler from the bottom up: the channel blend first, then the taps that map
 * output pixels to source pixels along one axis, then whole pictures scaled into a padded buffer.
 * The last tests cover updates: changed_part bounds what differs between two pictures, and scaling
 * only that part over the previous output must match a fresh scale of the new picture. Pictures
 * are seeded noise, so a failure repeats on the next run.
 */
#include "window/scaler.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using window::Rect;
using window::Scaler;
using window::Size;

// The picture's size. scale and changed_part take bare pixel pointers without a size, so these
// must agree with what the scaler assumes, or it would read outside the noise buffers.
constexpr int kW = 320, kH = 200;

// The weight runs from 0 (all first colour) to 256 (all second), and halves round down: 255 * 128
// / 256 is 127.5, which gives 0x7F.
TEST(ScalerMix, KeepsChannelsApartAndEndsExact) {
    EXPECT_EQ(window::mix(0x123456, 0xABCDEF, 0), 0x123456u);
    EXPECT_EQ(window::mix(0x123456, 0xABCDEF, 256), 0xABCDEFu);
    EXPECT_EQ(window::mix(0x000000, 0xFFFFFF, 128), 0x7F7F7Fu);
    // No carry from one channel into the next.
    EXPECT_EQ(window::mix(0x00FF00, 0xFF00FF, 128), 0x7F7F7Fu);
    // Two equal colours must come back unchanged at an uneven weight too: the shares 179 and 77
    // add up to 256, so no channel loses a step to rounding.
    EXPECT_EQ(window::mix(0xFFFFFF, 0xFFFFFF, 77), 0xFFFFFFu);
}

// At a whole multiple, sharp bilinear is pure blocks.
TEST(ScalerTaps, WholeMultipleIsBlocks) {
    for (i3_window_filter f : {I3_WINDOW_SHARP_BILINEAR, I3_WINDOW_NEAREST}) {
        const auto t = Scaler::taps(320, 960, f);
        ASSERT_EQ(t.size(), 960u);
        for (std::size_t i = 0; i < t.size(); ++i) {
            // At three times the size, outputs 0 to 2 take source 0 and outputs 957 to 959 take
            // source 319.
            EXPECT_EQ(t[i].a, i / 3) << i;
            EXPECT_EQ(t[i].weight, 0) << i;
        }
    }
}

struct AxisCase {
    int in, out;

    // GoogleTest finds this by argument-dependent lookup and names a failing case with it, as "200
    // to 720", instead of dumping its bytes.
    friend void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.in << " to " << c.out; }
};

class SharpAxisTest : public ::testing::TestWithParam<AxisCase> {};

// Source pixels come in order; a blend happens only across an edge between
// two neighbours, over at most two output pixels, rising from one to the
// other; from twice the size on, every source pixel also shows unblended.
// (Below twice the size the whole-factor step is 1, and sharp bilinear is
// plain bilinear.)
TEST_P(SharpAxisTest, BlendsOnlyAtEdges) {
    const AxisCase c = GetParam();
    const auto t = Scaler::taps(c.in, c.out, I3_WINDOW_SHARP_BILINEAR);
    ASSERT_EQ(t.size(), static_cast<std::size_t>(c.out));
    std::vector<int> blended(static_cast<std::size_t>(c.in), 0);
    std::vector<int> shown(static_cast<std::size_t>(c.in), 0);
    int last_a = 0, last_weight = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(t[i].a, last_a);
        EXPECT_TRUE(t[i].b == t[i].a || t[i].b == t[i].a + 1);
        // The last source pixel has no right neighbour, so a tap there must not point b past the
        // end of the row or column.
        EXPECT_LT(t[i].b, c.in);
        if (t[i].weight == 0) {
            ++shown[t[i].a];
        } else {
            ASSERT_EQ(t[i].b, t[i].a + 1);
            // Weights are compared only within one edge; the first blend after an unblended pixel,
            // or at a new edge, has no predecessor to rise from.
            if (t[i].a == last_a && last_weight != 0) {
                EXPECT_GT(t[i].weight, last_weight);
            }
            ++blended[t[i].a];
        }
        last_a = t[i].a;
        last_weight = t[i].weight;
    }
    for (int s = 0; s < c.in; ++s) {
        EXPECT_LE(blended[s], 2) << "edge after " << s;
        // 200 to 399 stops one short of twice the size and skips this check; 200 to 720 takes it.
        if (c.out >= 2 * c.in) {
            EXPECT_GE(shown[s], 1) << "source " << s;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SharpAxisTest,
                         ::testing::Values(AxisCase{200, 720}, AxisCase{200, 240},
                                           AxisCase{320, 1440}, AxisCase{200, 1080},
                                           AxisCase{320, 333}, AxisCase{200, 399}));

// 720 / 200 is 3.6, so blocks of 3 and 4 must mix: 120 of 4 and 80 of 3 make up the 720.
TEST(ScalerTaps, NearestNeverBlendsAndBlocksDifferByOne) {
    const auto t = Scaler::taps(200, 720, I3_WINDOW_NEAREST);
    std::vector<int> run(200, 0);
    for (const Scaler::Tap& tap : t) {
        EXPECT_EQ(tap.weight, 0);
        EXPECT_EQ(tap.a, tap.b);
        ++run[tap.a];
    }
    for (int n : run)
        EXPECT_TRUE(n == 3 || n == 4) << n;
}

std::vector<std::uint32_t> noise(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> p(kW * kH);
    for (auto& v : p)
        v = rng() & 0xFFFFFF;
    return p;
}

// An output buffer with a padded pitch; the padding must stay untouched.
struct Output {
    // Its top byte is set, while noise pixels keep to the low 24 bits, so a source pixel copied
    // into the padding cannot pass for it.
    static constexpr std::uint32_t kPad = 0xDEADBEEF;
    Size size;
    std::size_t stride; // pixels a row
    std::vector<std::uint32_t> px;
    // size, stride and px are initialised in the order they are declared, and px needs stride, so
    // keep that order. A width of 960 gives a stride of 963 pixels and a pitch of 3852 bytes.
    explicit Output(Size s)
        : size(s), stride(static_cast<std::size_t>(s.w) + 3),
          px(stride * static_cast<std::size_t>(s.h), kPad) {}
    std::size_t pitch() const { return stride * 4; }
    std::uint32_t at(int x, int y) const {
        return px[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)];
    }
    bool padding_intact() const {
        for (int y = 0; y < size.h; ++y)
            for (std::size_t x = static_cast<std::size_t>(size.w); x < stride; ++x)
                if (px[static_cast<std::size_t>(y) * stride + x] != kPad) return false;
        return true;
    }
};

TEST(ScalerScale, PixelCentresShowTheirSourcePixel) {
    const auto picture = noise(1);
    Scaler s;
    s.configure({960, 720}, I3_WINDOW_SHARP_BILINEAR);
    Output out({960, 720});
    EXPECT_EQ(s.scale(picture.data(), out.px.data(), out.pitch()), (Rect{0, 0, 960, 720}));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The middle of each source pixel's block, away from the blended edges. Across, the
            // factor is 3, so source 0 is looked up at 1; down, it is 3.6, so row 0 is at 1 (1.8
            // cut) and row 199 at 718 (718.2 cut).
            const int ox = x * 3 + 1, oy = static_cast<int>((y + 0.5) * 3.6);
            ASSERT_EQ(out.at(ox, oy), picture[y * kW + x]) << x << "," << y;
        }
    EXPECT_TRUE(out.padding_intact());
}

TEST(ScalerScale, SquarePixelsAtAWholeMultipleAreExactBlocks) {
    const auto picture = noise(2);
    Scaler s;
    s.configure({640, 400}, I3_WINDOW_SHARP_BILINEAR);
    Output out({640, 400});
    s.scale(picture.data(), out.px.data(), out.pitch());
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(out.at(x, y), picture[(y / 2) * kW + x / 2]) << x << "," << y;
}

struct PartCase {
    Size size;
    i3_window_filter filter;

    friend void PrintTo(const PartCase& c, std::ostream* os) {
        *os << c.size.w << " x " << c.size.h
            << (c.filter == I3_WINDOW_NEAREST ? " nearest" : " sharp");
    }
};

class PartialScaleTest : public ::testing::TestWithParam<PartCase> {};

// Scaling again only what a change reaches gives the same output as
// scaling the whole new picture.
TEST_P(PartialScaleTest, MatchesAWholeScale) {
    const PartCase c = GetParam();
    auto before = noise(3);
    Scaler s;
    s.configure(c.size, c.filter);
    Output out(c.size);
    s.scale(before.data(), out.px.data(), out.pitch());

    std::mt19937 rng(4);
    for (int round = 0; round < 20; ++round) {
        auto after = before;
        // A sprite-sized patch somewhere, edges included.
        const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 40);
        // The + 1 lets the patch touch the right and bottom edges: a patch 40 wide may start at 0
        // to 280, and from 280 it ends on column 319.
        const int x0 = static_cast<int>(rng() % (kW - w + 1)),
                  y0 = static_cast<int>(rng() % (kH - h + 1));
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                after[y * kW + x] = rng() & 0xFFFFFF;
        const auto part = window::changed_part(before.data(), after.data());
        ASSERT_TRUE(part);
        // out still holds the previous round's output, so a pixel that the change reaches by
        // blending but the partial scale misses stays stale and shows in the comparison below.
        s.scale(after.data(), out.px.data(), out.pitch(), *part);

        // A new scaler and buffer each round, so the expected output owes nothing to earlier
        // partial scales.
        Scaler whole;
        whole.configure(c.size, c.filter);
        Output expected(c.size);
        whole.scale(after.data(), expected.px.data(), expected.pitch());
        ASSERT_EQ(out.px, expected.px) << "round " << round;
        // Must follow what out now shows; otherwise the next changed part would be measured
        // against the wrong picture.
        before = after;
    }
    EXPECT_TRUE(out.padding_intact());
}

// Covers whole and fractional factors, and 200 x 150, which is smaller than the picture itself.
INSTANTIATE_TEST_SUITE_P(Sizes, PartialScaleTest,
                         ::testing::Values(PartCase{{960, 720}, I3_WINDOW_SHARP_BILINEAR},
                                           PartCase{{1440, 1080}, I3_WINDOW_SHARP_BILINEAR},
                                           PartCase{{667, 500}, I3_WINDOW_SHARP_BILINEAR},
                                           PartCase{{200, 150}, I3_WINDOW_SHARP_BILINEAR},
                                           PartCase{{960, 720}, I3_WINDOW_NEAREST},
                                           PartCase{{333, 201}, I3_WINDOW_NEAREST}));

TEST(ChangedPart, BoundsEveryDifference) {
    const auto a = noise(5);
    auto b = a;
    EXPECT_FALSE(window::changed_part(a.data(), b.data()));
    b[7 * kW + 300] ^= 1;
    EXPECT_EQ(window::changed_part(a.data(), b.data()), (Rect{300, 7, 1, 1}));
    b[150 * kW + 2] ^= 0x10000;
    // Columns 2 to 300 and rows 7 to 150, both ends included, make 299 by 144. The two differences
    // sit in opposite corners, so the left edge and the bottom come from the later one.
    EXPECT_EQ(window::changed_part(a.data(), b.data()), (Rect{2, 7, 299, 144}));
    b = a;
    b[0] ^= 1;
    b[kW * kH - 1] ^= 1;
    EXPECT_EQ(window::changed_part(a.data(), b.data()), (Rect{0, 0, kW, kH}));
}

} // namespace
