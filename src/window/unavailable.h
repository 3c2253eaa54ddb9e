// No window can be opened (no module, no display, or SDL failed): one line
// saying why. The module throws it inside itself and the executable inside
// itself; it never crosses the module's interface (module.h).
#pragma once

#include <stdexcept>

namespace window {

struct WindowUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace window
