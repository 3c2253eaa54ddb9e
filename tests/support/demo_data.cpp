/*
 * Builds the demo's files in memory and writes them out: simple_act fills the act table in
 * DemoData's constructor, and write_demo turns each entry into file bytes with act_file, next to a
 * picture made by background_pcx.
 */
#include "support/demo_data.h"

#include <fstream>

namespace test {

DemoAct simple_act(int act, int frames, std::uint8_t repeat, std::int8_t dx, std::int8_t dy) {
    DemoAct a;
    // Up to 16 frames keep an act's colours apart from the next act's: act 2 starts at 33, act 3
    // at 49.
    for (int f = 0; f < frames; ++f)
        a.frames.push_back(
            solid_frame(4, 4, static_cast<std::uint8_t>(16 * act + f + 1), repeat, dx, dy));
    return a;
}

DemoData::DemoData() {
    acts[0] = simple_act(0, 2, 1);          // idle: two frames, still
    acts[1] = simple_act(1, 6, 1, -2, 0);   // "jump": six frames, 2 left a tick
    acts[2] = simple_act(2, 3, 2, -5, 0);   // "walk left"
    acts[3] = simple_act(3, 2, 1, 0, 0);    // follow-on of act 1
    acts[4] = simple_act(4, 2, 1, 0, 0);    // "punch"
    acts[5] = simple_act(5, 3, 1, -1, 1);   // opening
    acts[6] = simple_act(6, 9, 1, 0, 0);    // ending
}

std::vector<std::uint8_t> background_pcx() {
    std::vector<std::uint8_t> f(128, 0);
    f[0] = 10;
    f[1] = 5;
    f[2] = 1;
    f[3] = 8;
    // Sizes are stored low byte first: 319 becomes 63, then 1.
    f[8] = 319 & 0xFF;
    f[9] = 319 >> 8;
    f[10] = 199;
    f[65] = 1;
    f[66] = 320 & 0xFF;
    f[67] = 320 >> 8;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // The modulus keeps values at 159 (9Fh) or less, so no pixel reads as a run count.
            const auto v = static_cast<std::uint8_t>((x + y) % 160);
            f.push_back(v); // below C0h: a literal
        }
    // Marks the 768 palette bytes that end the file.
    f.push_back(12);
    for (int i = 0; i < 256; ++i) {
        f.push_back(static_cast<std::uint8_t>(i));
        f.push_back(static_cast<std::uint8_t>(255 - i));
        f.push_back(static_cast<std::uint8_t>(2 * i));
    }
    return f;
}

void write_demo(const std::filesystem::path& dir, const DemoData& data) {
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    };
    write(demo_data::kDataFiles[0], background_pcx());
    // The index pairs act and file, so both arrays must keep the same order.
    for (int a = 0; a < 7; ++a) write(kActFiles[a], act_file(data.acts[a].frames));
}

} // namespace test
