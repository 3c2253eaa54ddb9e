// The window module's calls (module.h) in a real window, in this process,
// as the executable makes them: a window opens at the size and place its
// config gives (never below the smallest), tells where it is when asked,
// into as many fields as the caller's struct holds, and takes its title.
#include "window/backend.h"
#include "window/module.h"
#include "window/display_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;

class ModuleTest : public test::DisplayTest {
  protected:
    ModuleTest() : DisplayTest(false) {}

    // A window as `config` says; closed at the end of the test.
    i3_window* open(i3_window_config config) {
        config.size = sizeof config;
        if (config.scale == 0) config.scale = 1;
        char why[256] = "";
        i3_window* w = calls_.open(&config, why, sizeof why);
        EXPECT_NE(w, nullptr) << why;
        if (w) open_.push_back(w);
        return w;
    }

    // Lets the module hear from the X server for a while.
    void pump(i3_window* w, std::chrono::milliseconds time = 300ms) {
        const auto until = std::chrono::steady_clock::now() + time;
        i3_window_event e;
        while (std::chrono::steady_clock::now() < until)
            calls_.next_event(w, 20, &e);
    }

    static i3_window_geometry geometry_of(i3_window* w) {
        i3_window_geometry g{};
        g.size = sizeof g;
        EXPECT_EQ(calls_.geometry(w, &g), 1);
        return g;
    }

    void TearDown() override {
        for (i3_window* w : open_)
            calls_.close(w);
    }

    static inline const i3_window_module& calls_ = window::sdl_window_module();
    std::vector<i3_window*> open_;
};

TEST_F(ModuleTest, OpensAtTheSizeAndPlaceGivenAndSaysSo) {
    i3_window_config c{};
    c.width = 500;
    c.height = 420;
    c.has_position = 1;
    c.x = 100;
    c.y = 80;
    i3_window* w = open(c);
    ASSERT_NE(w, nullptr);
    pump(w);
    const auto id = x_->find_window("i3demo", 20s);
    ASSERT_TRUE(id);
    EXPECT_EQ(x_->size(*id), std::pair(500, 420));
    const i3_window_geometry g = geometry_of(w);
    EXPECT_EQ(g.width, 500);
    EXPECT_EQ(g.height, 420);
    EXPECT_EQ(g.has_position, 1);
    EXPECT_EQ(g.x, 100);
    EXPECT_EQ(g.y, 80);
    EXPECT_EQ(g.fullscreen, 0);
}

// Smaller than the picture at scale 1 is made that size: 320 x 240, or
// 320 x 200 with square pixels. A size of 0 is the scale's.
TEST_F(ModuleTest, NeverOpensSmallerThanThePicture) {
    const struct {
        int width, height, no_aspect, scale;
        std::pair<int, int> size;
    } cases[] = {
        {100, 50, 0, 1, {320, 240}},
        {100, 50, 1, 1, {320, 200}},
        {200, 600, 0, 1, {320, 600}},
        {0, 0, 0, 2, {640, 480}},
    };
    for (const auto& k : cases) {
        i3_window_config c{};
        c.width = k.width;
        c.height = k.height;
        c.no_aspect = k.no_aspect;
        c.scale = k.scale;
        i3_window* w = open(c);
        ASSERT_NE(w, nullptr);
        const i3_window_geometry g = geometry_of(w);
        EXPECT_EQ(std::pair(g.width, g.height), k.size) << k.width << " x " << k.height;
        calls_.close(w);
        open_.pop_back();
    }
}

// A place no display shows (a screen since unplugged) is not used: the
// window opens centred, and says where that is.
TEST_F(ModuleTest, APlaceOffEveryDisplayIsNotUsed) {
    i3_window_config c{};
    c.width = 400;
    c.height = 300;
    c.has_position = 1;
    c.x = 9000;
    c.y = 7000;
    i3_window* w = open(c);
    ASSERT_NE(w, nullptr);
    pump(w);
    const i3_window_geometry g = geometry_of(w);
    EXPECT_EQ(g.has_position, 1);
    EXPECT_LT(g.x, 1280);
    EXPECT_LT(g.y, 1024);
    EXPECT_EQ(std::pair(g.width, g.height), std::pair(400, 300));
}

// In fullscreen the size kept is the one outside it.
TEST_F(ModuleTest, InFullscreenTheWindowedSizeIsKept) {
    i3_window_config c{};
    c.width = 480;
    c.height = 360;
    c.fullscreen = 1;
    i3_window* w = open(c);
    ASSERT_NE(w, nullptr);
    pump(w);
    const i3_window_geometry g = geometry_of(w);
    EXPECT_EQ(g.fullscreen, 1);
    EXPECT_EQ(std::pair(g.width, g.height), std::pair(480, 360));
}

// A caller of an older build, whose struct ends before the place: only its
// fields are written.
TEST_F(ModuleTest, AnOlderGeometryGetsOnlyItsFields) {
    i3_window_config c{};
    c.width = 400;
    c.height = 300;
    i3_window* w = open(c);
    ASSERT_NE(w, nullptr);
    i3_window_geometry g{};
    g.size = offsetof(i3_window_geometry, has_position);
    g.has_position = g.x = g.y = g.fullscreen = -7;
    ASSERT_EQ(calls_.geometry(w, &g), 1);
    EXPECT_EQ(std::pair(g.width, g.height), std::pair(400, 300));
    EXPECT_EQ(g.has_position, -7);
    EXPECT_EQ(g.x, -7);
    EXPECT_EQ(g.y, -7);
    EXPECT_EQ(g.fullscreen, -7);
}

TEST_F(ModuleTest, TakesTheTitleItIsGiven) {
    i3_window* w = open({});
    ASSERT_NE(w, nullptr);
    pump(w);
    const auto id = x_->find_window("i3demo", 20s);
    ASSERT_TRUE(id);
    calls_.set_title(w, "i3demo - press a key");
    std::string title;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while ((title = x_->title(*id)) != "i3demo - press a key" &&
           std::chrono::steady_clock::now() < deadline)
        pump(w, 50ms);
    EXPECT_EQ(title, "i3demo - press a key");
    calls_.set_title(w, nullptr); // nothing happens
    pump(w, 100ms);
    EXPECT_EQ(x_->title(*id), "i3demo - press a key");
}

} // namespace
