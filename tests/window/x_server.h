// A private X server (Xvfb) for tests of the window, and what a person does
// with a window there: find it, focus it, press keys (xdotool, through the
// XTEST extension, as a keyboard would), take a screenshot (the window's
// pixels, read with Xlib), and close it as a window manager does
// (WM_DELETE_WINDOW).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace test {

// An RGB picture read from a PPM.
struct Image {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t at(int x, int y) const; // 0xRRGGBB
};

class XServer {
  public:
    // Starts Xvfb on a free display, 1280 x 1024 x 24, and sets DISPLAY
    // for this process and its children (and unsets WAYLAND_DISPLAY and
    // SDL_VIDEODRIVER). Nothing when it cannot: `why` says.
    static std::unique_ptr<XServer> start(std::string& why);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display() const { return display_; }

    // The window with this exact title, once it is mapped.
    std::optional<unsigned long> find_window(const std::string& title,
                                             std::chrono::milliseconds timeout);
    void focus(unsigned long window);
    // A key held down for `hold`, then released; names are X keysyms.
    void press(const std::string& keysym,
               std::chrono::milliseconds hold = std::chrono::milliseconds(150));
    void key_down(const std::string& keysym);
    void key_up(const std::string& keysym);
    void resize(unsigned long window, int w, int h);
    // The window's title, and what xprop says of one of its properties
    // ("_NET_WM_ICON", "WM_CLASS").
    std::string title(unsigned long window);
    std::string property(unsigned long window, const std::string& name);
    // The window's size, as the X server has it.
    std::optional<std::pair<int, int>> size(unsigned long window);
    std::optional<Image> screenshot(unsigned long window);
    // What a window manager sends when the user closes the window.
    bool close(unsigned long window);

  private:
    XServer(int pid, std::string display) : pid_(pid), display_(std::move(display)) {}
    bool xdotool(const std::vector<std::string>& args, std::string* out = nullptr);

    int pid_;
    std::string display_;
};

// Which top-level windows are mapped (shown) on a server from now on.
class MapWatch {
  public:
    explicit MapWatch(const std::string& display);
    ~MapWatch();
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    bool ok() const { return display_ != nullptr; }
    // Every map since the watch began, in order (a window mapped twice is
    // there twice).
    std::vector<unsigned long> mapped();

  private:
    _XDisplay* display_;
    std::vector<unsigned long> mapped_;
};

// The first `name` found on PATH.
std::optional<std::string> find_program(const std::string& name);

// Parses a binary PPM (P6, maxval 255).
std::optional<Image> parse_ppm(const std::string& data);

} // namespace test
