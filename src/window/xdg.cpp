/*
 * Reads the user's folders from the environment.
 */
#include "window/xdg.h"

#include <cstdlib>

namespace window {

namespace {

std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to an empty string counts as unset, just like a missing one.
    if (!v || !*v) return std::nullopt;
    const std::filesystem::path p(v);
    if (!p.is_absolute()) return std::nullopt;
    return p;
}

} // namespace

XdgEnvironment xdg_here() {
    return {absolute_env("HOME"), absolute_env("XDG_CONFIG_HOME"), absolute_env("XDG_STATE_HOME")};
}

} // namespace window
