// The demo's window: an SDL2 window and renderer that show the VGA's
// visible picture, scaled as layout.h says.
//
// With a GPU the picture goes to it at its own size, 320 x 200, once per new
// frame, and the GPU scales it; sharp bilinear takes two passes there: a
// nearest-neighbour copy into a render target of the whole-factor size, then
// a linear copy of that into the picture's place.
//
// Without one (no GPU device at all, in which case no renderer is even
// tried; only SDL's software renderer; or OpenGL on a software rasterizer
// such as llvmpipe) no renderer is used: the picture is scaled on the
// processor (scaler.h) into the window's own framebuffer, and of each new
// frame only the part that changed is scaled and sent to the display. A
// renderer named in SDL_RENDER_DRIVER, or --render gpu, is used as asked,
// even without a GPU; --render processor never uses one.
//
// The window carries the demo's icon and the desktop entry's name as its
// class, is never smaller than the picture at scale 1 (320 x 240, or
// 320 x 200 with square pixels), and opens at the size and place it is
// given (the last run's, which the executable keeps) or else at its scale,
// centred. A place is the frame's top-left, as a window manager places
// windows, and so is the place it gives back. A size larger than the usable
// area of the screen it opens on is made to fit it (and the window manager's
// frame too, once it is known), and moved inside it.
//
// Nothing is drawn between frames, except when the window was uncovered or
// resized.
#pragma once

#include "window/module.h"
#include "window/layout.h"
#include "window/scaler.h"
#include "window/unavailable.h"
#include "window/x11.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace host {

struct Point {
    int x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// How the window looks and where it opens (i3demo's window options, and
// the last run's window).
struct ViewConfig {
    int scale = 3; // the window's size, in whole multiples of the picture
    i3_window_filter filter = I3_WINDOW_SHARP_BILINEAR;
    bool integer = false;
    bool no_aspect = false;
    bool fullscreen = false;
    i3_window_render render = I3_WINDOW_RENDER_AUTO;
    std::optional<Size> size;   // instead of scale's (never below the smallest)
    std::optional<Point> place; // where it opens, if it can be reached there
};

// The window's size and place outside fullscreen, and whether it is in
// fullscreen.
struct ViewGeometry {
    Size size;
    std::optional<Point> place;
    bool fullscreen = false;
    friend bool operator==(const ViewGeometry&, const ViewGeometry&) = default;
};

// SDL's video subsystem, for as long as this lives. Unless SDL_VIDEODRIVER
// names a driver, only a display someone can see will do: the X display of
// DISPLAY or the Wayland display of WAYLAND_DISPLAY, never SDL's drivers
// that show nothing ("offscreen", "dummy") or take the console ("KMSDRM").
class SdlVideo {
  public:
    SdlVideo(); // throws WindowUnavailable
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

  private:
    // From before SDL's start to after its quit.
    X11ErrorFilter x11_errors_;
};

class WindowView {
  public:
    explicit WindowView(const ViewConfig& config); // throws WindowUnavailable
    ~WindowView();
    WindowView(const WindowView&) = delete;
    WindowView& operator=(const WindowView&) = delete;

    // Shows a picture: 320 x 200 pixels of R, G, B bytes, row by row.
    void show(const std::uint8_t* rgb);
    // Draws the last picture again (the window was uncovered or resized).
    void redraw();
    // The renderer lost every texture (SDL_RENDER_DEVICE_RESET): make them
    // again and draw.
    void textures_lost();
    // Desktop fullscreen on or off.
    void toggle_fullscreen();

    // The window's size and place outside fullscreen, taken when it moves
    // or is resized; what the next run is to start with.
    void note_geometry();
    ViewGeometry geometry() const;
    void set_title(const char* title);

    // The desktop entry's name: the window's class and app id.
    static const char* const kAppId;

    std::uint32_t window_id() const;
    SDL_Window* sdl_window() const { return window_; }
    // How the picture is scaled: "opengl" (or another SDL renderer's name)
    // on a GPU, "processor" without one.
    std::string scaling() const;

  private:
    void make_renderer();
    static bool on_a_display(Point place, Size size);
    // The usable area of the display a window placed at `place` opens on.
    static Rect usable_area(std::optional<Point> place);
    void fit_with_frame();
    void destroy_textures();
    SDL_Texture* gpu_scaled(const Rect& r);
    void gpu_redraw();
    void cpu_redraw();
    void cpu_update();

    const Layout layout_;
    const i3_window_filter filter_;
    const i3_window_render render_;
    ViewGeometry windowed_; // its fullscreen unused
    // The window manager's frame round the window: x, y its left and top,
    // w, h what it adds to the window's size (0 without one).
    Rect frame_;
    // Made to fit the screen at its opening: the frame too, once known.
    bool fit_frame_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr; // none when the processor scales

    // GPU scaling
    SDL_Texture* picture_ = nullptr;   // 320 x 200, nearest
    SDL_Texture* prescaled_ = nullptr; // the whole-factor step, linear
    Size prescaled_size_;

    // Processor scaling
    Scaler scaler_;
    Rect place_;                        // of the picture in the window
    std::vector<std::uint32_t> scaled_; // the picture at its size there
    std::array<std::uint32_t, I3_WINDOW_PICTURE_WIDTH * I3_WINDOW_PICTURE_HEIGHT> scaled_from_{};
    bool scaled_valid_ = false;

    std::array<std::uint32_t, I3_WINDOW_PICTURE_WIDTH * I3_WINDOW_PICTURE_HEIGHT> pixels_{}; // 0x00RRGGBB
};

} // namespace host
