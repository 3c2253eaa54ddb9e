// The ACT loader on arbitrary bytes, then every loaded act played.
//
// Input: a count byte (up to 4 files), then per file an act-number byte
// (value % 22 - 1: -1 to 20, so the refused numbers come up too), a 16-bit
// length and that many bytes of ACT file; then play commands of 8 bytes
// each: act number, sprite x and y (16 bits each), Rpt_cnt, and a tick
// count (16 bits, taken modulo 400), at most 2000 ticks in all.
//
// Checked: a file is either loaded exactly (its data in the block at the
// act's place) or refused with the loader's console text and status 255;
// playing changes nothing in the block.
#include "fuzz_support.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace game15;

struct Reader {
    const std::uint8_t* data;
    std::size_t size, at = 0;
    std::size_t left() const { return size - at; }
    std::uint8_t u8() { return at < size ? data[at++] : 0; }
    std::uint16_t u16() {
        const std::uint8_t lo = u8();
        return static_cast<std::uint16_t>(lo | (u8() << 8));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    fuzz::ProgramMachine pm;
    FUZZ_CHECK(pm.run([] { game_xms(500); }) == std::nullopt);
    xms_ptr = kActAreaStart;

    const int files = in.u8() % 5;
    for (int f = 0; f < files; ++f) {
        const int act = in.u8() % 22 - 1;
        const std::size_t length = std::min<std::size_t>(in.u16(), in.left());
        const std::uint8_t* bytes = data + in.at;
        in.at += length;
        const std::string name = "a" + std::to_string(f) + ".act";
        fuzz::write_file(fuzz::scratch() / name, bytes, length);

        const std::uint32_t place = xms_ptr;
        pm.console.clear();
        const std::optional<int> status = pm.run([&] { act2xms(name.c_str(), act); });
        if (status) {
            FUZZ_CHECK(*status == 255);
            FUZZ_CHECK(pm.console == " ACT file error !!! ");
            FUZZ_CHECK(xms_ptr == place);
            continue;
        }
        FUZZ_CHECK(act >= 0 && act < kMaxActs && length >= 128);
        FUZZ_CHECK(act_IDX[act].lct == place);
        FUZZ_CHECK(act_IDX[act].siz == stored_length(static_cast<std::uint32_t>(length - 128)));
        FUZZ_CHECK(Fcnt[act] >= 1 && Fcnt[act] <= kMaxFrames);
        const std::vector<std::uint8_t>& block = *pm.m().xms().block(XMS_xp);
        FUZZ_CHECK(std::equal(bytes + 128, bytes + length, block.begin() + place));
    }

    const std::vector<std::uint8_t> block_before = *pm.m().xms().block(XMS_xp);
    int ticks_left = 2000;
    while (in.left() > 0 && ticks_left > 0) {
        const int act = in.u8() % 22 - 1;
        ax = static_cast<std::int16_t>(in.u16());
        ay = static_cast<std::int16_t>(in.u16());
        Rpt_cnt = in.u8();
        const int ticks = std::min(in.u16() % 400, ticks_left);
        ticks_left -= ticks;
        set_act(act);
        for (int t = 0; t < ticks; ++t) {
            Do_act();
            FUZZ_CHECK(act_no < kMaxActs);
        }
    }
    FUZZ_CHECK(*pm.m().xms().block(XMS_xp) == block_before);
    return 0;
}
