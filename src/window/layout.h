// Where the 320 x 200 picture goes in a window, and how it is scaled.
//
// A VGA monitor shows mode 13h's 200 lines over the same height as 240
// square pixels would take: each pixel is 1.2 times as tall as wide, and the
// picture is 4:3. With aspect correction the picture keeps that shape
// (320 x 240 units); without it, pixels are square (320 x 200). The picture
// is as large as the window allows, centred, with black borders where the
// window's shape differs; the window's shape is the user's.
//
// Whole-number scaling (--integer) makes the picture a whole multiple of its
// 320 x 240 (or 320 x 200) units: every column is the same width, and with
// aspect correction off every pixel is the same square block. A window too
// small for one whole multiple gets the fitted picture.
//
// Sharp bilinear: the picture is first blown up by the largest whole factor
// in each direction that still fits (nearest neighbour, crisp blocks), and
// that is scaled by a linear filter to the picture's size, so that only the
// edges between pixels are blended, over one or two output pixels. (Below
// twice the picture's size the whole factor is 1, and this is plain
// bilinear.)
#pragma once

namespace host {

struct Size {
    int w = 0, h = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Layout {
    bool aspect = true;   // 4:3 aspect correction
    bool integer = false; // whole multiples only

    // The window's size (in points) at a whole `scale`: 320 x 240 (or
    // 320 x 200 without aspect correction) times `scale`.
    Size window_size(int scale) const;
    // The picture's place in an output of `out` pixels.
    Rect picture(Size out) const;
};

// Where a window goes on a screen whose usable area (without panels and
// docks) is `usable`, when it was to be `wanted` (its frame's top-left and
// its size: a size remembered from a larger screen, or a hand-edited one):
// no wider or taller than that area, never below `smallest`; and, when it
// had to be made smaller, moved so that it lies inside the area. A window
// that fits keeps its place, wherever the user left it.
Rect fit_window(Rect wanted, Rect usable, Size smallest);

// The nearest-neighbour step of sharp bilinear for a picture of `picture`
// pixels: 320 x 200 times the largest whole factors (at least 1) that fit.
Size prescaled_size(Size picture);

} // namespace host
