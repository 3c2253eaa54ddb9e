#include "window/backend.h"

#include "window/view.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace host {

namespace {

// SDL's game controllers, for as long as this lives: none when SDL cannot
// start its game controller subsystem.
class Gamepads {
  public:
    Gamepads() {
        // SDL would otherwise poll its events every millisecond while a pad
        // is plugged in, instead of sleeping in the display's own wait.
        SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
        running_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    }
    ~Gamepads() {
        for (SDL_GameController* c : open_)
            SDL_GameControllerClose(c);
        if (running_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // A pad plugged in (SDL's device index): opened, unless it is open.
    void added(int device_index) {
        if (!running_) return;
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
        for (SDL_GameController* c : open_)
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id) return;
        if (SDL_GameController* c = SDL_GameControllerOpen(device_index)) open_.push_back(c);
    }
    // A pad gone (SDL's instance id): closed.
    void removed(SDL_JoystickID instance_id) {
        std::erase_if(open_, [&](SDL_GameController* c) {
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != instance_id)
                return false;
            SDL_GameControllerClose(c);
            return true;
        });
    }
    // Reads the pads (and looks for new ones): their events are queued.
    void update() {
        if (running_) SDL_GameControllerUpdate();
    }
    bool any_open() const { return !open_.empty(); }

  private:
    bool running_ = false;
    std::vector<SDL_GameController*> open_;
};

// The pad control of a game controller button; nothing for the others.
std::optional<i3_window_pad_control> pad_control(std::uint8_t button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return I3_PAD_SOUTH;
    case SDL_CONTROLLER_BUTTON_B:
        return I3_PAD_EAST;
    case SDL_CONTROLLER_BUTTON_X:
        return I3_PAD_WEST;
    case SDL_CONTROLLER_BUTTON_Y:
        return I3_PAD_NORTH;
    case SDL_CONTROLLER_BUTTON_BACK:
        return I3_PAD_BACK;
    case SDL_CONTROLLER_BUTTON_START:
        return I3_PAD_START;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return I3_PAD_DPAD_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return I3_PAD_DPAD_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return I3_PAD_DPAD_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return I3_PAD_DPAD_RIGHT;
    default:
        return std::nullopt;
    }
}

// Whether `s`, a struct of the interface that starts with its own size,
// holds `field`: one of an older build holds fewer fields.
template <class Struct, class Field> bool holds(const Struct& s, Field Struct::*field) {
    const auto* start = reinterpret_cast<const char*>(&s);
    const auto* at = reinterpret_cast<const char*>(&(s.*field));
    return s.size >= static_cast<std::size_t>(at - start) + sizeof(Field);
}

ViewConfig view_config(const i3_window_config& c) {
    // A config of an older build holds fewer fields: the rest keep their
    // defaults.
    ViewConfig v;
    if (holds(c, &i3_window_config::scale)) v.scale = std::max(c.scale, 1);
    if (holds(c, &i3_window_config::filter))
        v.filter = c.filter == I3_WINDOW_NEAREST ? I3_WINDOW_NEAREST : I3_WINDOW_SHARP_BILINEAR;
    if (holds(c, &i3_window_config::integer)) v.integer = c.integer != 0;
    if (holds(c, &i3_window_config::no_aspect)) v.no_aspect = c.no_aspect != 0;
    if (holds(c, &i3_window_config::fullscreen)) v.fullscreen = c.fullscreen != 0;
    if (holds(c, &i3_window_config::render))
        v.render = c.render == I3_WINDOW_RENDER_GPU         ? I3_WINDOW_RENDER_GPU
                   : c.render == I3_WINDOW_RENDER_PROCESSOR ? I3_WINDOW_RENDER_PROCESSOR
                                                            : I3_WINDOW_RENDER_AUTO;
    // A size of another window's making: within what a window can be.
    constexpr int kLargest = 16384;
    if (holds(c, &i3_window_config::height) && c.width > 0 && c.height > 0)
        v.size = Size{std::min(c.width, kLargest), std::min(c.height, kLargest)};
    if (holds(c, &i3_window_config::y) && c.has_position && c.x > -kLargest && c.x < kLargest &&
        c.y > -kLargest && c.y < kLargest)
        v.place = Point{c.x, c.y};
    return v;
}

void put_why(char* why, std::size_t why_size, const char* text) {
    if (why && why_size > 0) std::snprintf(why, why_size, "%s", text);
}

// SDL's X11 message box draws in a child process of its own, which holds a
// copy of the window's connection to the X server: were the executable to
// end while the box shows (SIGTERM), the box, and the dead run's window
// with it, would stay ("not responding") until someone closed them. A
// process forked while a box is being shown ends with the thread that
// forked it.
std::atomic<pid_t> g_box_parent{0};

void on_fork_in_child() {
    const pid_t parent = g_box_parent.load();
    if (parent == 0) return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have gone before the request was made.
    if (::getppid() != parent) ::_exit(1);
}

class BoxChildrenEndWithTheRun {
  public:
    BoxChildrenEndWithTheRun() {
        static std::once_flag once;
        std::call_once(once, [] { ::pthread_atfork(nullptr, nullptr, on_fork_in_child); });
        g_box_parent = ::getpid();
    }
    ~BoxChildrenEndWithTheRun() { g_box_parent = 0; }
    BoxChildrenEndWithTheRun(const BoxChildrenEndWithTheRun&) = delete;
    BoxChildrenEndWithTheRun& operator=(const BoxChildrenEndWithTheRun&) = delete;
};

} // namespace

} // namespace host

// One open window. SDL's video subsystem is started before the view and
// stopped after it.
struct i3_window {
    explicit i3_window(const host::ViewConfig& config) : view(config) {}

    // The interface's event for an SDL event, or nothing when it is none of
    // the executable's business (answered here, or of no meaning to it).
    std::optional<i3_window_event> translate(const SDL_Event& e);

    host::SdlVideo video;
    host::WindowView view;
    host::Gamepads pads;
};

std::optional<i3_window_event> i3_window::translate(const SDL_Event& e) {
    i3_window_event out{};
    switch (e.type) {
    case SDL_QUIT:
        out.type = I3_WINDOW_CLOSED;
        return out;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            out.type = I3_WINDOW_CLOSED;
            return out;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out.type = I3_WINDOW_FOCUS_LOST;
            return out;
        case SDL_WINDOWEVENT_EXPOSED:
            view.redraw();
            return std::nullopt;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            view.note_geometry();
            view.redraw();
            return std::nullopt;
        case SDL_WINDOWEVENT_MOVED:
            view.note_geometry();
            return std::nullopt;
        default:
            return std::nullopt;
        }
    case SDL_RENDER_TARGETS_RESET:
        view.redraw();
        return std::nullopt;
    case SDL_RENDER_DEVICE_RESET:
        view.textures_lost();
        return std::nullopt;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_KeyboardEvent& k = e.key;
        // The emulated keyboard repeats held keys at its own typematic rate.
        if (k.repeat) return std::nullopt;
        const bool down = e.type == SDL_KEYDOWN;
        const SDL_Scancode sc = k.keysym.scancode;
        // Only a key going down is a hotkey. A key going up always goes on:
        // Enter pressed before Alt is down in the emulated keyboard and must
        // go up there, Alt or not.
        if (down && sc == SDL_SCANCODE_RETURN && (k.keysym.mod & KMOD_ALT)) {
            view.toggle_fullscreen();
            return std::nullopt;
        }
        if (down && sc == SDL_SCANCODE_F12) {
            out.type = I3_WINDOW_SCREENSHOT;
            return out;
        }
        out.type = I3_WINDOW_KEY;
        out.down = down ? 1 : 0;
        out.scancode = sc;
        return out;
    }
    case SDL_CONTROLLERDEVICEADDED:
        pads.added(e.cdevice.which);
        return std::nullopt;
    case SDL_CONTROLLERDEVICEREMOVED:
        pads.removed(e.cdevice.which);
        out.type = I3_WINDOW_PAD_GONE;
        out.pad = static_cast<std::uint32_t>(e.cdevice.which);
        return out;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const std::optional<i3_window_pad_control> c = host::pad_control(e.cbutton.button);
        if (!c) return std::nullopt;
        out.type = I3_WINDOW_PAD_BUTTON;
        out.pad = static_cast<std::uint32_t>(e.cbutton.which);
        out.control = *c;
        out.down = e.type == SDL_CONTROLLERBUTTONDOWN ? 1 : 0;
        return out;
    }
    case SDL_CONTROLLERAXISMOTION:
        if (e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX) return std::nullopt;
        out.type = I3_WINDOW_PAD_STICK;
        out.pad = static_cast<std::uint32_t>(e.caxis.which);
        out.stick = std::max(e.caxis.value / 32767.0, -1.0);
        return out;
    default:
        return std::nullopt;
    }
}

namespace host {

namespace {

// The calls catch whatever the C++ code under them throws: nothing
// unwinds into the executable.
i3_window* open_window(const i3_window_config* config, char* why, std::size_t why_size) {
    if (!config) {
        put_why(why, why_size, "no window configuration");
        return nullptr;
    }
    try {
        return new i3_window(view_config(*config));
    } catch (const std::exception& e) {
        put_why(why, why_size, e.what());
    } catch (...) {
        put_why(why, why_size, "the window could not be opened");
    }
    return nullptr;
}

void close_window(i3_window* w) {
    delete w;
}

void show(i3_window* w, const std::uint8_t* rgb) {
    if (!w || !rgb) return;
    try {
        w->view.show(rgb);
    } catch (...) {
        // A picture that cannot be shown (out of memory) is not shown.
    }
}

int next_event(i3_window* w, int timeout_ms, i3_window_event* event) {
    if (!w || !event) return 0;
    try {
        w->pads.update();
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (const std::optional<i3_window_event> out = w->translate(e)) {
                *event = *out;
                return 1;
            }
        if (timeout_ms <= 0) return 0;
        if (w->pads.any_open()) timeout_ms = std::min(timeout_ms, kPadPollMs);
        if (!SDL_WaitEventTimeout(&e, timeout_ms)) return 0;
        if (const std::optional<i3_window_event> out = w->translate(e)) {
            *event = *out;
            return 1;
        }
    } catch (...) {
        // An event that cannot be handled (out of memory) is dropped.
    }
    return 0;
}

int message_box(i3_window* w, const char* title, const char* text, char* why,
                std::size_t why_size) {
    const BoxChildrenEndWithTheRun box_children;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title ? title : "", text ? text : "",
                                 w ? w->view.sdl_window() : nullptr) == 0)
        return 1;
    put_why(why, why_size, SDL_GetError());
    return 0;
}

void set_title(i3_window* w, const char* title) {
    if (w && title) w->view.set_title(title);
}

int geometry(i3_window* w, i3_window_geometry* out) {
    if (!w || !out) return 0;
    // The caller's struct may be of an older build, with fewer fields.
    w->view.note_geometry();
    const ViewGeometry g = w->view.geometry();
    if (holds(*out, &i3_window_geometry::height)) {
        out->width = g.size.w;
        out->height = g.size.h;
    }
    if (holds(*out, &i3_window_geometry::y)) {
        out->has_position = g.place ? 1 : 0;
        out->x = g.place ? g.place->x : 0;
        out->y = g.place ? g.place->y : 0;
    }
    if (holds(*out, &i3_window_geometry::fullscreen)) out->fullscreen = g.fullscreen ? 1 : 0;
    return 1;
}

constexpr i3_window_module kModule{
    sizeof(i3_window_module),
    I3_WINDOW_INTERFACE,
    open_window,
    close_window,
    show,
    next_event,
    message_box,
    set_title,
    geometry,
};

} // namespace

const i3_window_module& sdl_window_module() {
    return kModule;
}

} // namespace host
