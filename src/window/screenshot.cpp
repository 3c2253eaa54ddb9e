/*
 * Saves the emulated screen as a PNG and works out which folder it belongs in. screenshot_dir()
 * picks the folder, reading the desktop's user-dirs.dirs through pictures_dir() when none was
 * asked for. window_screenshot() takes a folder, creates it if needed, writes the file and returns
 * a line of text for the user, on failure as well as on success.
 */
#include "window/screenshot.h"

#include "input/bounded_file.h"
#include "pc/machine.h"
#include "record/frame.h"
#include "record/output_file.h"
#include "record/png_writer.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>

namespace window {

namespace fs = std::filesystem;

namespace {

fs::path screenshot_name(const fs::path& dir) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    fs::path name = dir / (std::string("i3demo-") + stamp + ".png");
    std::error_code ec;
    // A second shot within the same second gets "-2", the next "-3". If the check itself fails,
    // exists() returns false and the loop ends with the current name.
    for (int n = 2; fs::exists(name, ec); ++n)
        name = dir / (std::string("i3demo-") + stamp + "-" + std::to_string(n) + ".png");
    return name;
}

// user-dirs.dirs is a few lines; nothing when it cannot be read.
std::string read_user_dirs(const fs::path& p) {
    std::string why;
    // The reason for a failure is dropped: an unreadable file counts as empty, which leads to the
    // default folder.
    return input::read_small_file(p, std::size_t{64} << 10, why).value_or("");
}

} // namespace

// The first usable line wins. Without a home directory there is no answer, even if the text holds
// an absolute path.
std::optional<fs::path> pictures_dir(const std::string& user_dirs, const XdgEnvironment& env) {
    if (!env.home) return std::nullopt;
    std::istringstream lines(user_dirs);
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=\"";
    while (std::getline(lines, line)) {
        const auto start = line.find_first_not_of(" \t");
        // The key must be the first thing after the indentation, so a line commented out with #
        // does not match.
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        const auto from = start + key.size();
        const auto end = line.find('"', from);
        if (end == std::string::npos) continue;
        const std::string value = line.substr(from, end - from);
        // "$HOME/..." or an absolute path, as xdg-user-dirs writes it;
        // "$HOME/" alone means no pictures folder of its own.
        if (value.rfind("$HOME", 0) == 0) {
            const std::string rest = value.substr(5);
            if (rest.empty() || rest == "/") break;
            // Something like "$HOMEX/a" is another variable, not the home directory, so the line
            // is skipped.
            if (rest[0] != '/') continue;
            // The leading slash has to go: joining a path with an absolute one would discard the
            // home part.
            return *env.home / rest.substr(1);
        }
        if (!value.empty() && value[0] == '/') return fs::path(value);
    }
    return *env.home / "Pictures";
}

fs::path screenshot_dir(const std::optional<fs::path>& asked, const XdgEnvironment& env) {
    // A folder that was asked for is used as it stands, with no "i3demo" folder added.
    if (asked) return *asked;
    const std::optional<fs::path> config = env.config_home ? env.config_home
                                           : env.home      ? std::optional(*env.home / ".config")
                                                           : std::nullopt;
    const std::string user_dirs = config ? read_user_dirs(*config / "user-dirs.dirs") : "";
    if (const auto pictures = pictures_dir(user_dirs, env)) return *pictures / "i3demo";
    // With no home directory, pictures go to the current directory.
    return ".";
}

std::string display_path(const fs::path& p, const XdgEnvironment& env) {
    if (env.home) {
        const std::string home = env.home->string();
        const std::string s = p.string();
        // The slash keeps a home of /home/a from matching /home/ab/x.png, while /home/a/x.png
        // becomes ~/x.png.
        if (!home.empty() && home != "/" && s.rfind(home + "/", 0) == 0)
            return "~" + s.substr(home.size());
    }
    return p.string();
}

ScreenshotResult window_screenshot(pc::Machine& m, const fs::path& dir, const XdgEnvironment& env) {
    try {
        record::ScreenFrame frame; // black, unless the screen is in mode 13h
        if (m.vga().mode() == 0x13) record::capture_frame(m, frame);
        std::error_code ec;
        // A folder that already exists is not an error here.
        fs::create_directories(dir, ec);
        if (ec)
            return {false, "screenshot not saved: cannot make " + display_path(dir, env) + ": " +
                               ec.message()};
        const fs::path name = screenshot_name(dir);
        record::write_png(name, frame);
        return {true, "saved " + display_path(name, env)};
    } catch (const std::exception& e) {
        return {false, std::string("screenshot not saved: ") + e.what()};
    }
}

} // namespace window
