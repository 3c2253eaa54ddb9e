// Fixtures for the game15 command's tests: PNG pictures written and read
// with libpng in the test itself, and the command run in-process.
#pragma once

#include "support/act_writer.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tooltest {

using Bytes = std::vector<std::uint8_t>;
using Rgb = std::array<std::uint8_t, 3>;

struct Png {
    int width = 0, height = 0;
    bool indexed = false;
    Bytes pixels;             // indices, or RGBA
    std::vector<Rgb> palette; // indexed only
};

// Writes an 8-bit indexed PNG (palette.size() entries; `alpha`, when given,
// as its tRNS) or an RGBA PNG.
void write_indexed_png(const std::filesystem::path& p, int w, int h, const Bytes& indices,
                       const std::vector<Rgb>& palette, const Bytes& alpha = {});
void write_rgba_png(const std::filesystem::path& p, int w, int h, const Bytes& rgba);
// A PNG of a few dozen bytes whose header claims a w x h picture (8-bit
// indexed with the test palette, or RGBA) and whose image data is a few
// zero bytes: every chunk well formed, the data far too short.
Bytes png_claiming(std::uint32_t w, std::uint32_t h, bool indexed);
// Reads a PNG as it is stored: the indices and PLTE of an indexed 8-bit
// PNG, or RGBA for an 8-bit RGBA PNG.
Png read_png(const std::filesystem::path& p);

// A palette whose entry i is (i, 255 - i, (7 * i) % 256): all different.
std::vector<Rgb> test_palette();

struct Result {
    int status = -1;
    std::string out, err;
};

// The game15 command, in-process; `args` without the program name.
Result run_tool(const std::vector<std::string>& args, const std::string& input = "");

Bytes read_bytes(const std::filesystem::path& p);

class ToolTest : public ::testing::Test {
  protected:
    std::filesystem::path path(const std::string& name) const { return dir_.path() / name; }
    std::string str(const std::string& name) const { return path(name).string(); }
    std::filesystem::path write(const std::string& name, const Bytes& bytes) const {
        std::filesystem::create_directories(path(name).parent_path());
        return dir_.write(name, bytes);
    }
    std::filesystem::path write_text(const std::string& name, const std::string& text) const {
        return write(name, Bytes(text.begin(), text.end()));
    }
    test::TempDir dir_;
};

} // namespace tooltest
