/*
 * Keeps the window's state as a small TOML file and reads it back. Writing formats the whole state
 * as text and commits it through an output file; reading limits the file's length, parses it and
 * checks each value, so a damaged or hand-edited file yields nothing or loses only its place or
 * fullscreen.
 */
#include "window/window_state.h"

#include "input/bounded_file.h"
#include "record/output_file.h"

#include <toml++/toml.h>

#include <system_error>

namespace window {

namespace fs = std::filesystem;

std::optional<fs::path> window_state_path(const XdgEnvironment& env) {
    if (env.state_home) return *env.state_home / "i3demo" / "window.toml";
    if (env.home) return *env.home / ".local" / "state" / "i3demo" / "window.toml";
    return std::nullopt;
}

std::optional<WindowState> parse_window_state(const std::string& text) {
    toml::table t;
    try {
        t = toml::parse(text);
    } catch (const toml::parse_error&) {
        return std::nullopt;
    }
    constexpr std::int64_t kMax = 16384;
    // value_exact converts nothing: width = 640.0 is a float and counts as missing.
    const auto w = t["width"].value_exact<std::int64_t>();
    const auto h = t["height"].value_exact<std::int64_t>();
    // The size is required, and both limits are allowed: 16384 passes, 16385 rejects the whole
    // state.
    if (!w || !h || *w < 1 || *h < 1 || *w > kMax || *h > kMax) return std::nullopt;
    WindowState s;
    s.width = static_cast<int>(*w);
    s.height = static_cast<int>(*h);
    const auto x = t["x"].value_exact<std::int64_t>();
    const auto y = t["y"].value_exact<std::int64_t>();
    // A bad place costs only the place: x = 100 with y = 20000 drops both but keeps the size.
    // Negative values down to -16383 pass.
    if (x && y && *x > -kMax && *x<kMax&& * y> - kMax && *y < kMax) {
        s.x = static_cast<int>(*x);
        s.y = static_cast<int>(*y);
    }
    s.fullscreen = t["fullscreen"].value_exact<bool>().value_or(false);
    return s;
}

std::optional<WindowState> read_window_state(const fs::path& file) {
    // A state file is a few lines: anything much longer is not one, nor is
    // anything but a regular file.
    constexpr std::size_t kLimit = 4096;
    std::string why;
    // The reason is dropped, since a missing file is normal on a first run.
    const std::optional<std::string> text = input::read_small_file(file, kLimit, why);
    return text ? parse_window_state(*text) : std::nullopt;
}

std::string format_window_state(const WindowState& s) {
    std::string text = "# The i3demo window's last size and place, kept by i3demo.\n";
    text += "width = " + std::to_string(s.width) + "\n";
    text += "height = " + std::to_string(s.height) + "\n";
    // Written only as a pair, because the parser ignores one without the other.
    if (s.x && s.y) {
        text += "x = " + std::to_string(*s.x) + "\n";
        text += "y = " + std::to_string(*s.y) + "\n";
    }
    text += std::string("fullscreen = ") + (s.fullscreen ? "true" : "false") + "\n";
    return text;
}

std::optional<std::string> write_window_state(const fs::path& file, const WindowState& s) {
    try {
        std::error_code ec;
        // A folder that already exists is no error here.
        fs::create_directories(file.parent_path(), ec);
        if (ec) return "cannot make " + file.parent_path().string() + ": " + ec.message();
        record::OutputFile out(file);
        const std::string text = format_window_state(s);
        std::fwrite(text.data(), 1, text.size(), out.stream());
        out.commit();
    } catch (const std::exception& e) {
        // Window's destructor gets here through keep_state, so failures are returned as text
        // instead of leaving as exceptions.
        return e.what();
    }
    return std::nullopt;
}

} // namespace window
