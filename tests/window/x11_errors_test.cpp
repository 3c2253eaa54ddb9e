// The X error filter on a real X server: an X error that Xlib's default
// handler would end the process for, each in a child process of its own.
#include "window/x11.h"
#include "window/display_fixture.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>

namespace {

// No window has this id: the clients' ids start at 0x200000, and the
// server's own (the root window's) are far lower.
constexpr Window kNoWindow = 0x1FFFFF;

class X11ErrorFilterTest : public test::DisplayTest {
  protected:
    X11ErrorFilterTest() : DisplayTest(false) {}
};

// What SDL's wakeup does when the window went first: a ClientMessage sent
// to a window that is not there.
void send_to_no_window(Display* d) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = kNoWindow;
    e.xclient.format = 32;
    XSendEvent(d, kNoWindow, False, NoEventMask, &e);
    XSync(d, False);
}

TEST_F(X11ErrorFilterTest, ASendEventToAWindowThatIsGoneEndsNothing) {
    EXPECT_EXIT(
        {
            const window::X11ErrorFilter filter;
            Display* d = XOpenDisplay(x_->display().c_str());
            if (!d) std::exit(3);
            send_to_no_window(d);
            XCloseDisplay(d);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Every other X error still goes to the handler before: here Xlib's
// default one, which says it and ends the process with status 1. So does
// the wakeup's error once the filter is gone.
TEST_F(X11ErrorFilterTest, OtherErrorsStillGoToTheHandlerBefore) {
    EXPECT_EXIT(
        {
            const window::X11ErrorFilter filter;
            Display* d = XOpenDisplay(x_->display().c_str());
            if (!d) std::exit(3);
            XDestroyWindow(d, kNoWindow);
            XSync(d, False);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "BadWindow");
    EXPECT_EXIT(
        {
            Display* d = XOpenDisplay(x_->display().c_str());
            if (!d) std::exit(3);
            { const window::X11ErrorFilter filter; }
            send_to_no_window(d);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "BadWindow");
}

} // namespace
