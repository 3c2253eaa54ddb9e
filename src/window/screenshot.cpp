#include "window/screenshot.h"

#include "record/frame.h"
#include "record/output_file.h"
#include "record/png_writer.h"
#include "pc/machine.h"

#include <ctime>
#include <filesystem>

namespace host {

namespace {

std::filesystem::path screenshot_name() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::path name = std::string("i3demo-") + stamp + ".png";
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(name, ec); ++n)
        name = std::string("i3demo-") + stamp + "-" + std::to_string(n) + ".png";
    return name;
}

} // namespace

std::string window_screenshot(pc::Machine& m) {
    try {
        ScreenFrame frame; // black, unless the screen is in mode 13h
        if (m.vga().mode() == 0x13) capture_frame(m, frame);
        const std::filesystem::path name = screenshot_name();
        write_png(name, frame);
        return "screenshot " + name.string();
    } catch (const std::exception& e) {
        return std::string("screenshot: ") + e.what();
    }
}

} // namespace host
