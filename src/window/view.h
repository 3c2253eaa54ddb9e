// The demo's window: an SDL2 window and renderer that show the VGA's
// visible picture, scaled as layout.h says.
//
// With a GPU the picture goes to it at its own size, 320 x 200, once per new
// frame, and the GPU scales it; sharp bilinear takes two passes there: a
// nearest-neighbour copy into a render target of the whole-factor size, then
// a linear copy of that into the picture's place.
//
// Without one (only SDL's software renderer, or OpenGL on a software
// rasterizer such as llvmpipe, which is what Xvfb offers) no renderer is
// used: the picture is scaled on the processor (scaler.h) into the
// window's own framebuffer, and of each new frame only the part that changed
// is scaled and sent to the display. A renderer named in SDL_RENDER_DRIVER
// is used as asked, even without a GPU.
//
// Nothing is drawn between frames, except when the window was uncovered or
// resized.
#pragma once

#include "headless/options.h"
#include "pc/vga.h"
#include "window/layout.h"
#include "window/scaler.h"
#include "window/unavailable.h"
#include "window/x11.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace host {

// How the window looks (i3demo's window options).
struct ViewConfig {
    int scale = 3; // the window's size, in whole multiples of the picture
    Filter filter = Filter::SharpBilinear;
    bool integer = false;
    bool no_aspect = false;
    bool fullscreen = false;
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

    std::uint32_t window_id() const;
    SDL_Window* sdl_window() const { return window_; }
    // How the picture is scaled: "opengl" (or another SDL renderer's name)
    // on a GPU, "processor" without one.
    std::string scaling() const;

  private:
    void make_renderer();
    void destroy_textures();
    SDL_Texture* gpu_scaled(const Rect& r);
    void gpu_redraw();
    void cpu_redraw();
    void cpu_update();

    const Layout layout_;
    const Filter filter_;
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
    std::array<std::uint32_t, pc::Vga::kScreenBytes> scaled_from_{};
    bool scaled_valid_ = false;

    std::array<std::uint32_t, pc::Vga::kScreenBytes> pixels_{}; // 0x00RRGGBB
};

} // namespace host
