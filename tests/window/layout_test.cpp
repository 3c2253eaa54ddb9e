/*
 * Checks the window geometry arithmetic on plain numbers, without opening a window. Layout turns a
 * scale into a window size and a window size into the picture's rectangle; its two flags choose
 * the 4:3 shape over square pixels, and whole multiples over a free fit. Prescaling and fitting a
 * remembered window to a usable area are free functions tested beside it. Picture and fit cases
 * are tables, each row run as its own test.
 */
#include "window/layout.h"

#include <gtest/gtest.h>

namespace {

using host::Layout;
using host::Rect;
using host::Size;

// The unit is 320 x 240 with the first flag and 320 x 200 without, so scale 3 gives 960 x 720 or
// 960 x 600.
TEST(WindowLayout, WindowSizeIsTheScaleTimesTheUnits) {
    EXPECT_EQ((Layout{true, false}.window_size(3)), (Size{960, 720}));
    EXPECT_EQ((Layout{false, false}.window_size(3)), (Size{960, 600}));
    EXPECT_EQ((Layout{true, false}.window_size(1)), (Size{320, 240}));
    EXPECT_EQ((Layout{false, true}.window_size(5)), (Size{1600, 1000}));
}

struct PictureCase {
    const char* what;
    bool aspect, integer;
    Size out;
    Rect expected;

    // GoogleTest finds this by argument-dependent lookup and names a failing case with it instead
    // of dumping bytes.
    friend void PrintTo(const PictureCase& c, std::ostream* os) {
        *os << c.what << ": " << c.out.w << " x " << c.out.h;
    }
};

class PictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureTest, FitsCentredWithItsShape) {
    const PictureCase& c = GetParam();
    EXPECT_EQ((Layout{c.aspect, c.integer}.picture(c.out)), c.expected) << c.what;
}

// Sizes round to nearest and offsets round down: 1001 wide wants 750.75 high, giving 751, and
// (2000 - 751) / 2 = 624.5 gives a top of 624.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureTest,
    ::testing::Values(
        PictureCase{"default window", true, false, {960, 720}, {0, 0, 960, 720}},
        PictureCase{"wide window: pillars", true, false, {1920, 1080}, {240, 0, 1440, 1080}},
        PictureCase{"tall window: bars", true, false, {800, 1000}, {0, 200, 800, 600}},
        PictureCase{"odd size rounds", true, false, {1001, 2000}, {0, 624, 1001, 751}},
        PictureCase{"square pixels", false, false, {1920, 1080}, {96, 0, 1728, 1080}},
        PictureCase{"smaller than the picture", true, false, {160, 120}, {0, 0, 160, 120}},
        PictureCase{
            "integer: largest whole multiple", true, true, {1920, 1080}, {320, 60, 1280, 960}},
        PictureCase{"integer, square pixels", false, true, {1920, 1080}, {160, 40, 1600, 1000}},
        PictureCase{"integer at an exact multiple", true, true, {960, 720}, {0, 0, 960, 720}},
        PictureCase{
            "integer, too small for one: fitted", true, true, {300, 200}, {16, 0, 267, 200}},
        PictureCase{"a 1 x 1 window", true, false, {1, 1}, {0, 0, 1, 1}},
        PictureCase{"no window at all", true, false, {0, 0}, {0, 0, 0, 0}}));

// Each axis takes its own factor, so the shape may change: 1440 / 320 gives 4 and 1080 / 200 gives
// 5. A factor of 0, as for 150 / 200, becomes 1.
TEST(WindowLayout, PrescaleIsTheLargestWholeFactorEachWay) {
    EXPECT_EQ(host::prescaled_size({960, 720}), (Size{960, 600}));     // 3 x 3
    EXPECT_EQ(host::prescaled_size({1440, 1080}), (Size{1280, 1000})); // 4 x 5
    EXPECT_EQ(host::prescaled_size({640, 400}), (Size{640, 400}));     // exact
    EXPECT_EQ(host::prescaled_size({200, 150}), (Size{320, 200}));     // at least 1
}

} // namespace

namespace {

struct FitCase {
    const char* what;
    Rect wanted, usable;
    Rect expected;

    friend void PrintTo(const FitCase& c, std::ostream* os) { *os << c.what; }
};

class FitWindowTest : public ::testing::TestWithParam<FitCase> {};

// A remembered window larger than the screen is made to fit its usable
// area, inside it; one that fits stays as and where it was.
TEST_P(FitWindowTest, FitsTheUsableArea) {
    const FitCase& c = GetParam();
    EXPECT_EQ(host::fit_window(c.wanted, c.usable, {320, 240}), c.expected) << c.what;
}

// Size decides, not position: the row at x 1500 ends at 2460, past 1920, yet stays because 960 x
// 720 fits. A side that is too long is cut and moved inside: on the second screen 3000 becomes
// 1280 and x goes from 2000 to 1920, while y stays 100 because 900 fits in 1024.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitWindowTest,
    ::testing::Values(
        FitCase{"fits: kept", {100, 80, 960, 720}, {0, 0, 1920, 1080}, {100, 80, 960, 720}},
        FitCase{"fits, partly off the screen by the user: kept",
                {1500, 900, 960, 720},
                {0, 0, 1920, 1080},
                {1500, 900, 960, 720}},
        FitCase{"larger: the whole usable area",
                {10, 10, 2400, 1800},
                {0, 0, 1920, 1080},
                {0, 0, 1920, 1080}},
        FitCase{"the largest a state may be",
                {0, 0, 16384, 16384},
                {0, 24, 1280, 1000},
                {0, 24, 1280, 1000}},
        FitCase{"too tall only: moved up inside, width kept",
                {300, 400, 800, 1200},
                {0, 30, 1920, 1050},
                {300, 30, 800, 1050}},
        FitCase{"a second screen to the right",
                {2000, 100, 3000, 900},
                {1920, 0, 1280, 1024},
                {1920, 100, 1280, 900}},
        FitCase{"a screen below the smallest size: the smallest, at its top-left",
                {50, 50, 640, 480},
                {0, 0, 300, 200},
                {0, 0, 320, 240}},
        FitCase{"no usable area known: as asked",
                {10, 10, 2400, 1800},
                {0, 0, 0, 0},
                {10, 10, 2400, 1800}}));

} // namespace
