// Writes a screen frame as an 8-bit indexed PNG with its palette.
#pragma once

#include "record/frame.h"

#include <filesystem>

namespace host {

// Throws OutputError. The file is written under a temporary name and
// renamed when complete.
void write_png(const std::filesystem::path& target, const ScreenFrame& frame);

} // namespace host
