#include "command/window_loader.h"

#include "command/data_dir.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace command {

namespace {

// libexec/i3demo/i3demo-window.so beside the executable's bin/.
std::filesystem::path module_path() {
    const std::optional<std::filesystem::path> bin = executable_dir();
    if (!bin)
        throw window::WindowUnavailable("no window module: the executable's folder is not known");
    return bin->parent_path() / "libexec" / "i3demo" / "i3demo-window.so";
}

const i3_window_module& load() {
    const std::filesystem::path path = module_path();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* error = dlerror();
        const std::string why = error ? error : "cannot be opened";
        std::error_code ec;
        // The module itself missing, or a library it needs (SDL2).
        if (!std::filesystem::exists(path, ec))
            throw window::WindowUnavailable("no window module: " + why);
        throw window::WindowUnavailable("window module " + path.string() + ": " + why);
    }
    // POSIX: a function pointer converts from dlsym's void*.
    const auto entry = reinterpret_cast<i3_window_entry>(dlsym(module, I3_WINDOW_ENTRY));
    if (!entry)
        throw window::WindowUnavailable("no window module: " + path.string() + " has no " +
                                        I3_WINDOW_ENTRY);
    // A module of another build: another interface, or calls missing.
    const i3_window_module* calls = entry();
    if (!calls || calls->interface != I3_WINDOW_INTERFACE ||
        calls->size < sizeof(i3_window_module) || !calls->open || !calls->close || !calls->show ||
        !calls->next_event || !calls->message_box || !calls->set_title || !calls->geometry)
        throw window::WindowUnavailable(
            "no window module: i3demo-window.so is of another build of i3demo");
    return *calls;
}

} // namespace

const i3_window_module& window_module() {
    // Once found, for the rest of the process; a failure is looked into
    // again the next time.
    static const i3_window_module* found = nullptr;
    if (!found) found = &load();
    return *found;
}

std::unique_ptr<window::Window> open_window(const Options& opts) {
    return std::make_unique<window::Window>(window_module(), opts);
}

} // namespace command
