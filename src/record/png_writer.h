// Writes a screen frame as an 8-bit indexed PNG with its palette.
#pragma once

#include "record/capture.h"
#include "record/frame.h"

#include <filesystem>

namespace record {

// Throws OutputError. The file is written under a temporary name and
// renamed when complete.
void write_png(const std::filesystem::path& target, const ScreenFrame& frame);

// The last presented frame as a PNG, an output of the capture point; that
// `target` can be written is checked now.
std::unique_ptr<CaptureOutput> screenshot_output(const std::filesystem::path& target);

} // namespace record
