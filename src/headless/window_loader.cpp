#include "window/module.h"

#include "headless/data_dir.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace host {

namespace {

// libexec/i3demo/i3demo-window.so beside the executable's bin/.
std::filesystem::path module_path() {
    const std::optional<std::filesystem::path> bin = executable_dir();
    if (!bin) throw WindowUnavailable("no window module: the executable's folder is not known");
    return bin->parent_path() / "libexec" / "i3demo" / "i3demo-window.so";
}

// The module's entry point, the module opened the first time (and never
// closed).
WindowEntry entry() {
    static WindowEntry found = nullptr;
    if (found) return found;
    const std::filesystem::path path = module_path();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* error = dlerror();
        const std::string why = error ? error : "cannot be opened";
        std::error_code ec;
        // The module itself missing, or a library it needs (SDL2).
        if (!std::filesystem::exists(path, ec)) throw WindowUnavailable("no window module: " + why);
        throw WindowUnavailable("window module " + path.string() + ": " + why);
    }
    // POSIX: a function pointer converts from dlsym's void*.
    found = reinterpret_cast<WindowEntry>(dlsym(module, kWindowEntry));
    if (!found)
        throw WindowUnavailable("no window module: " + path.string() + " has no " + kWindowEntry);
    return found;
}

} // namespace

std::unique_ptr<WindowFrontEnd> open_window(const Options& opts) {
    std::string why;
    WindowFrontEnd* w = entry()(kWindowInterface, sizeof(Options), opts, why);
    if (!w) throw WindowUnavailable(why);
    return std::unique_ptr<WindowFrontEnd>(w);
}

} // namespace host
