#include "window/layout.h"

#include <algorithm>
#include <cstdint>

namespace host {

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kAspectHeight = 240;
} // namespace

Size Layout::window_size(int scale) const {
    return {kWidth * scale, (aspect ? kAspectHeight : kHeight) * scale};
}

Rect Layout::picture(Size out) const {
    const int units_h = aspect ? kAspectHeight : kHeight;
    if (out.w <= 0 || out.h <= 0) return {};
    Size p;
    // In 1366 x 768 with aspect correction k is min(4, 3) = 3, so whole multiples give 960 x 720,
    // while the fitted picture is 1024 x 768.
    const int k = std::min(out.w / kWidth, out.h / units_h);
    if (integer && k >= 1) {
        p = {kWidth * k, units_h * k};
    } else if (std::int64_t{out.w} * units_h <= std::int64_t{out.h} * kWidth) {
        // The width limits: full width, the height that keeps the shape.
        p = {out.w, static_cast<int>((std::int64_t{out.w} * units_h + kWidth / 2) / kWidth)};
    } else {
        p = {static_cast<int>((std::int64_t{out.h} * kWidth + units_h / 2) / units_h), out.h};
    }
    p.w = std::clamp(p.w, 1, out.w);
    p.h = std::clamp(p.h, 1, out.h);
    return {(out.w - p.w) / 2, (out.h - p.h) / 2, p.w, p.h};
}

Rect fit_window(Rect wanted, Rect usable, Size smallest) {
    if (usable.w <= 0 || usable.h <= 0) return wanted;
    Rect r = wanted;
    r.w = std::max(std::min(wanted.w, usable.w), smallest.w);
    r.h = std::max(std::min(wanted.h, usable.h), smallest.h);
    if (r.w == wanted.w && r.h == wanted.h) return r;
    // Inside the area as far as it goes: the top-left first, so that the
    // title bar stays reachable on a screen smaller than the smallest size.
    r.x = std::max(std::min(r.x, usable.x + usable.w - r.w), usable.x);
    r.y = std::max(std::min(r.y, usable.y + usable.h - r.h), usable.y);
    return r;
}

Size prescaled_size(Size picture) {
    // Each direction has its own factor: 1600 x 1200 takes 5 across and 6 down.
    return {kWidth * std::max(1, picture.w / kWidth), kHeight * std::max(1, picture.h / kHeight)};
}

} // namespace host
