/*
 * Swaps Xlib's process-wide error handler for one that drops a single kind of error.
 */
#include "window/x11.h"

#ifdef I3_HAVE_X11

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace window {

namespace {

// Shared by the whole process, so two filters alive at once would overwrite each other's saved
// handler.
XErrorHandler before = nullptr;

int filter(Display* display, XErrorEvent* e) {
    if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
    return before ? before(display, e) : 0;
}

} // namespace

X11ErrorFilter::X11ErrorFilter() {
    before = XSetErrorHandler(filter);
}

X11ErrorFilter::~X11ErrorFilter() {
    XSetErrorHandler(before);
    before = nullptr;
}

} // namespace window

#else

namespace window {

// Built without Xlib's headers: nothing to filter with.
X11ErrorFilter::X11ErrorFilter() = default;
X11ErrorFilter::~X11ErrorFilter() = default;

} // namespace window

#endif
