// SDL's X11 driver wakes its own event wait (SDL_WaitEventTimeout) with a
// message to the window, sent on a second connection to the X server. A
// wakeup sent just before the window is destroyed can reach the server
// after the destruction; the server answers it with an error (BadWindow on
// the SendEvent request), which Xlib reads when SDL closes that connection
// at its quit, and Xlib's default handler ends the program with status 1.
// An X11ErrorFilter lets exactly that error go: every other X error goes to
// the handler that was there before.
#pragma once

namespace window {

class X11ErrorFilter {
  public:
    X11ErrorFilter();  // installs the filter
    ~X11ErrorFilter(); // puts back the handler that was there before
    X11ErrorFilter(const X11ErrorFilter&) = delete;
    X11ErrorFilter& operator=(const X11ErrorFilter&) = delete;
};

} // namespace window
