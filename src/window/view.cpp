#include "window/view.h"

#include "window/icon_pixels.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace host {

namespace {

constexpr int kWidth = I3_WINDOW_PICTURE_WIDTH;
constexpr int kHeight = I3_WINDOW_PICTURE_HEIGHT;

std::string sdl_error() {
    return SDL_GetError();
}

// The largest whole scale, up to the one asked for, at which the window
// fits the desktop's usable area (the user can still make it larger).
int fitting_scale(const Layout& layout, int scale) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return scale;
    while (scale > 1) {
        const Size s = layout.window_size(scale);
        if (s.w <= usable.w && s.h <= usable.h) break;
        --scale;
    }
    return scale;
}

// Whether an OpenGL renderer runs on a software rasterizer (Mesa's
// llvmpipe, softpipe or swrast): then the processor does the GPU's work,
// with threads of its own, for every pixel of the window.
bool software_gl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    const std::string_view name = info.name;
    if (name != "opengl" && name != "opengles2") return false;
    using GetString = const unsigned char* (*)(unsigned int);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;
    const auto* text = reinterpret_cast<const char*>(get_string(kGlRenderer));
    if (!text) return false;
    const std::string_view r = text;
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (r.find(soft) != std::string_view::npos) return true;
    return false;
}

// Whether the machine has a GPU that a renderer could use: a DRM device
// (/dev/dri/renderD*, /dev/dri/card*) or NVIDIA's own. Without one an
// OpenGL renderer can only be a software rasterizer, and is not even tried
// (it would load a GL driver of 60 MB and a thread per core for nothing).
bool has_gpu_device() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return std::filesystem::exists("/dev/nvidia0", ec);
}

// The demo's icon, from the pixels built in (icon_pixels.h).
void set_icon(SDL_Window* window) {
    static std::array<std::uint32_t, icon::kSize * icon::kSize> argb;
    for (std::size_t i = 0; i < argb.size(); ++i)
        argb[i] = 0xFF000000u | icon::kColours.at(icon::kPixels[i]);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), icon::kSize, icon::kSize, 32,
                                                        icon::kSize * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    SDL_SetWindowIcon(window, s);
    SDL_FreeSurface(s);
}

SDL_Texture* make_texture(SDL_Renderer* r, int access, Size size, SDL_ScaleMode mode) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, access, size.w, size.h);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(t, mode);
    return t;
}

void destroy(SDL_Texture*& t) {
    if (t) SDL_DestroyTexture(t);
    t = nullptr;
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return value;
}

// The displays the environment names: SDL's video drivers for them, in
// SDL's own order of preference ("x11,wayland"), and what they are for a
// message ("X display :0 or Wayland display wayland-0").
struct Displays {
    std::string drivers;
    std::string names;
};

Displays displays_in_environment() {
    Displays d;
    auto add = [&](const char* driver, const std::string& name) {
        d.drivers += (d.drivers.empty() ? "" : ",") + std::string(driver);
        d.names += (d.names.empty() ? "" : " or ") + name;
    };
    if (const auto x = environment("DISPLAY")) add("x11", "X display " + *x);
    if (const auto w = environment("WAYLAND_DISPLAY"))
        add("wayland", "Wayland display " + *w);
    else if (environment("WAYLAND_SOCKET"))
        add("wayland", "the Wayland socket of WAYLAND_SOCKET");
    return d;
}

} // namespace

SdlVideo::SdlVideo() {
    // SIGINT and SIGTERM are the command's own (status 130 and 143).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL's software renderer draws into the window's own framebuffer, not
    // through a hidden OpenGL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The window's class (X11) and app id (Wayland): the desktop entry's
    // name and StartupWMClass, so that a dock ties the window to its entry.
    // Set in the environment, the user's own wins.
    // SDL reads them from the environment as its video starts.
    ::setenv("SDL_VIDEO_X11_WMCLASS", WindowView::kAppId, 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", WindowView::kAppId, 0);
    const std::optional<std::string> asked = environment("SDL_VIDEODRIVER");
    if (asked) {
        // The user's choice, whatever it is (even "offscreen").
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            throw WindowUnavailable("no display for SDL_VIDEODRIVER=" + *asked + ": " +
                                    sdl_error());
        return;
    }
    // Otherwise only a display someone can see: SDL would go on from a
    // display it cannot reach to drivers that show nothing ("offscreen",
    // "dummy") or take over the console ("KMSDRM"), and the demo would run
    // in real time in a window nobody sees.
    const Displays displays = displays_in_environment();
    if (displays.drivers.empty())
        throw WindowUnavailable("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, displays.drivers.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw WindowUnavailable("no display: cannot connect to " + displays.names);
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string_view name = driver ? driver : "";
    if (name != "x11" && name != "wayland") {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        throw WindowUnavailable("no display: SDL's video driver is \"" + std::string(name) + "\"");
    }
}

SdlVideo::~SdlVideo() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

WindowView::WindowView(const ViewConfig& config)
    : layout_{!config.no_aspect, config.integer}, filter_(config.filter), render_(config.render) {
    // Never smaller than the picture once: 320 x 240 (320 x 200 with
    // square pixels).
    const Size smallest = layout_.window_size(1);
    Size size = layout_.window_size(fitting_scale(layout_, config.scale));
    if (config.size)
        size = {std::max(config.size->w, smallest.w), std::max(config.size->h, smallest.h)};
    std::optional<Point> place;
    if (config.place && on_a_display(*config.place, size)) place = config.place;
    // A size remembered from a larger screen (or written by hand) is made
    // to fit the screen the window opens on, and then lies inside it.
    const Rect usable = usable_area(place);
    const Rect wanted{place ? place->x : 0, place ? place->y : 0, size.w, size.h};
    const Rect fitted = fit_window(wanted, usable, smallest);
    if (fitted.w != size.w || fitted.h != size.h) {
        size = {fitted.w, fitted.h};
        place = Point{fitted.x, fitted.y};
        fit_frame_ = true;
    }
    // A place is the frame's top-left: a window manager puts the frame of
    // a window asked to be at x, y there (and note_geometry keeps that).
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    windowed_ = {size, place, false};
    if (place) {
        x = place->x;
        y = place->y;
    }
    // Hidden until its renderer is made: an OpenGL renderer makes SDL
    // create the window again, and a window shown before would come and go.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("i3demo", x, y, size.w, size.h, flags);
    if (!window_) throw WindowUnavailable(sdl_error());
    try {
        make_renderer();
    } catch (...) {
        SDL_DestroyWindow(window_);
        throw;
    }
    SDL_SetWindowMinimumSize(window_, smallest.w, smallest.h);
    set_icon(window_);
    SDL_ShowWindow(window_);
    if (config.fullscreen) SDL_ShowCursor(SDL_DISABLE);
    redraw(); // black until the first frame
}

bool WindowView::on_a_display(Point p, Size size) {
    // Some of the title bar's width must be on a display to be reached.
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(i, &r) != 0) continue;
        if (p.x + size.w > r.x + 40 && p.x < r.x + r.w - 40 && p.y >= r.y && p.y < r.y + r.h - 40)
            return true;
    }
    return false;
}

Rect WindowView::usable_area(std::optional<Point> place) {
    // The display that holds the place; the first display otherwise (where
    // SDL centres a window).
    int index = 0;
    for (int i = 0; place && i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) == 0 && place->x >= r.x && place->x < r.x + r.w &&
            place->y >= r.y && place->y < r.y + r.h) {
            index = i;
            break;
        }
    }
    SDL_Rect u;
    if (SDL_GetDisplayUsableBounds(index, &u) != 0) return {};
    return {u.x, u.y, u.w, u.h};
}

void WindowView::note_geometry() {
    if (SDL_GetWindowFlags(window_) &
        (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))
        return;
    // The frame a window manager put round the window (_NET_FRAME_EXTENTS
    // on X11), as last known outside fullscreen.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0)
        frame_ = {left, top, left + right, top + bottom};
    if (fit_frame_ && (frame_.w > 0 || frame_.h > 0)) {
        fit_frame_ = false;
        fit_with_frame();
    }
    SDL_GetWindowSize(window_, &windowed_.size.w, &windowed_.size.h);
    Point p;
    SDL_GetWindowPosition(window_, &p.x, &p.y);
    // Kept as the frame's place, which is what the window manager places
    // at the next start: the window's own would move it down and right by
    // its frame at every start.
    windowed_.place = Point{p.x - frame_.x, p.y - frame_.y};
}

// A window made to fit the screen, now that its frame is known: the frame
// too inside the usable area, the window smaller by it.
void WindowView::fit_with_frame() {
    Point p;
    Size s;
    SDL_GetWindowPosition(window_, &p.x, &p.y);
    SDL_GetWindowSize(window_, &s.w, &s.h);
    const Size smallest = layout_.window_size(1);
    const Rect outer{p.x - frame_.x, p.y - frame_.y, s.w + frame_.w, s.h + frame_.h};
    const Rect fitted = fit_window(outer, usable_area(Point{outer.x, outer.y}),
                                   {smallest.w + frame_.w, smallest.h + frame_.h});
    if (fitted == outer) return;
    SDL_SetWindowSize(window_, fitted.w - frame_.w, fitted.h - frame_.h);
    SDL_SetWindowPosition(window_, fitted.x + frame_.x, fitted.y + frame_.y);
}

ViewGeometry WindowView::geometry() const {
    ViewGeometry g = windowed_;
    g.fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    return g;
}

void WindowView::set_title(const char* title) {
    SDL_SetWindowTitle(window_, title);
}

WindowView::~WindowView() {
    destroy_textures();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
}

void WindowView::make_renderer() {
    // A renderer named in SDL_RENDER_DRIVER, or --render gpu, scales as
    // asked, whatever it runs on; --render processor takes none; otherwise
    // one is tried only where there is a GPU device, and kept only where it
    // runs on the GPU.
    const bool asked = render_ == I3_WINDOW_RENDER_GPU ||
                       (render_ == I3_WINDOW_RENDER_AUTO && SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr);
    const bool try_gpu = asked || (render_ == I3_WINDOW_RENDER_AUTO && has_gpu_device());
    renderer_ = try_gpu ? SDL_CreateRenderer(window_, -1, 0) : nullptr;
    if (renderer_) {
        SDL_RendererInfo info;
        const bool software = SDL_GetRendererInfo(renderer_, &info) != 0 ||
                              (info.flags & SDL_RENDERER_SOFTWARE) || software_gl(renderer_);
        if (asked || !software) {
            picture_ = make_texture(renderer_, SDL_TEXTUREACCESS_STREAMING, {kWidth, kHeight},
                                    SDL_ScaleModeNearest);
            if (picture_) {
                SDL_UpdateTexture(picture_, nullptr, pixels_.data(), kWidth * 4);
                return;
            }
        }
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    // The processor scales into the window's framebuffer.
    if (!SDL_GetWindowSurface(window_)) throw WindowUnavailable(sdl_error());
}

std::uint32_t WindowView::window_id() const {
    return SDL_GetWindowID(window_);
}

std::string WindowView::scaling() const {
    SDL_RendererInfo info;
    if (!renderer_) return "processor";
    return SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "unknown";
}

void WindowView::destroy_textures() {
    destroy(picture_);
    destroy(prescaled_);
}

void WindowView::show(const std::uint8_t* rgb) {
    const std::uint8_t* in = rgb;
    for (std::uint32_t& p : pixels_) {
        p = std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
        in += 3;
    }
    if (renderer_) {
        if (picture_) SDL_UpdateTexture(picture_, nullptr, pixels_.data(), kWidth * 4);
        gpu_redraw();
    } else {
        cpu_update();
    }
}

void WindowView::redraw() {
    if (renderer_)
        gpu_redraw();
    else
        cpu_redraw();
}

// The GPU's sharp bilinear: the whole-factor step into a render target,
// unless that step is already the picture's size (then one nearest copy is
// the same).
SDL_Texture* WindowView::gpu_scaled(const Rect& r) {
    const Size pre = prescaled_size({r.w, r.h});
    if (filter_ != I3_WINDOW_SHARP_BILINEAR || pre == Size{r.w, r.h}) return picture_;
    if (!prescaled_ || pre != prescaled_size_) {
        destroy(prescaled_);
        prescaled_ = make_texture(renderer_, SDL_TEXTUREACCESS_TARGET, pre, SDL_ScaleModeLinear);
        prescaled_size_ = pre;
    }
    if (!prescaled_ || SDL_SetRenderTarget(renderer_, prescaled_) != 0) return picture_;
    SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    return prescaled_;
}

void WindowView::gpu_redraw() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const Rect r = layout_.picture({w, h});
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (picture_ && r.w > 0 && r.h > 0) {
        SDL_Texture* source = gpu_scaled(r);
        const SDL_Rect dst{r.x, r.y, r.w, r.h};
        SDL_RenderCopy(renderer_, source, nullptr, &dst);
    }
    SDL_RenderPresent(renderer_);
}

namespace {

// Copies part of the scaled picture (`from`, in its own coordinates) into
// the window's framebuffer at the picture's place; SDL converts the pixels
// if the framebuffer has another format.
void put(SDL_Surface* window, std::vector<std::uint32_t>& scaled, Size size, const Rect& place,
         const Rect& from) {
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(scaled.data(), size.w, size.h, 32,
                                                          size.w * 4, SDL_PIXELFORMAT_RGB888);
    if (!src) return;
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    SDL_Rect s{from.x, from.y, from.w, from.h};
    SDL_Rect d{place.x + from.x, place.y + from.y, from.w, from.h};
    SDL_BlitSurface(src, &s, window, &d);
    SDL_FreeSurface(src);
}

} // namespace

// The whole window again: black borders, the whole picture scaled.
void WindowView::cpu_redraw() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    place_ = layout_.picture({surface->w, surface->h});
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    scaled_valid_ = false;
    if (place_.w > 0 && place_.h > 0) {
        const Size size{place_.w, place_.h};
        scaler_.configure(size, filter_);
        scaled_.assign(static_cast<std::size_t>(size.w) * static_cast<std::size_t>(size.h), 0);
        const Rect all =
            scaler_.scale(pixels_.data(), scaled_.data(), static_cast<std::size_t>(size.w) * 4);
        put(surface, scaled_, size, place_, all);
        scaled_from_ = pixels_;
        scaled_valid_ = true;
    }
    SDL_UpdateWindowSurface(window_);
}

// A new frame: only the part that changed since the last one shown.
void WindowView::cpu_update() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    if (!scaled_valid_ || layout_.picture({surface->w, surface->h}) != place_) {
        cpu_redraw();
        return;
    }
    const std::optional<Rect> part = changed_part(scaled_from_.data(), pixels_.data());
    if (!part) return;
    const Size size{place_.w, place_.h};
    const Rect out =
        scaler_.scale(pixels_.data(), scaled_.data(), static_cast<std::size_t>(size.w) * 4, *part);
    put(surface, scaled_, size, place_, out);
    scaled_from_ = pixels_;
    const SDL_Rect r{place_.x + out.x, place_.y + out.y, out.w, out.h};
    SDL_UpdateWindowSurfaceRects(window_, &r, 1);
}

void WindowView::textures_lost() {
    // The old textures went with the device; only their handles are left.
    if (!renderer_) return;
    destroy_textures();
    picture_ = make_texture(renderer_, SDL_TEXTUREACCESS_STREAMING, {kWidth, kHeight},
                            SDL_ScaleModeNearest);
    if (picture_) SDL_UpdateTexture(picture_, nullptr, pixels_.data(), kWidth * 4);
    gpu_redraw();
}

void WindowView::toggle_fullscreen() {
    const bool on = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
    redraw();
}

const char* const WindowView::kAppId = "io.github.i3demo.i3demo";

} // namespace host
