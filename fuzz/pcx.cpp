// The PCX decoder and loaders on arbitrary bytes given as back.pcx: pcx2buf,
// pcx2xms to two pages (page 0 and one taken from the input, which may lie
// outside the block) and load_320 of both. What was decoded is checked
// against a plain reading of the format: header and trailer as read, every
// run and literal from byte 128 on, end of file as runs of 63 of colour 255.
#include "fuzz_support.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace game15;

std::vector<std::uint8_t> reference_decode(const std::uint8_t* data, std::size_t n) {
    std::vector<std::uint8_t> out(kScreenBytes);
    std::size_t at = 128;
    auto next = [&]() -> int { return at < n ? data[at++] : -1; };
    std::uint32_t i = 0;
    while (i < kScreenBytes) {
        int ch = next();
        if ((ch & 0xC0) == 0xC0) {
            std::uint32_t count = static_cast<std::uint32_t>(ch & 0x3F);
            ch = next();
            count = std::min(count, kScreenBytes - i);
            std::fill_n(out.begin() + i, count, static_cast<std::uint8_t>(ch));
            i += count;
        } else {
            out[i++] = static_cast<std::uint8_t>(ch);
        }
    }
    return out;
}

void check_header_and_trailer(const std::uint8_t* data, std::size_t n) {
    std::uint8_t header[128] = {};
    std::memcpy(header, data, std::min<std::size_t>(n, 128));
    FUZZ_CHECK(std::memcmp(&PCX, header, 128) == 0);
    std::uint8_t trailer[769] = {};
    if (n >= 769) std::memcpy(trailer, data + n - 769, 769);
    FUZZ_CHECK(std::memcmp(&p256, trailer, 769) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::write_file(fuzz::scratch() / "back.pcx", data, size);
    const std::vector<std::uint8_t> expected = reference_decode(data, size);
    // A page number from the input: any signed 16-bit value.
    std::int16_t page = 3;
    if (size >= 2) page = static_cast<std::int16_t>(data[size / 2] | (data[size - 1] << 8));

    fuzz::ProgramMachine pm;
    FUZZ_CHECK(pm.run([] { game_xms(500); }) == std::nullopt);

    FUZZ_CHECK(pm.run([] { pcx2buf("back.pcx"); }) == std::nullopt);
    FUZZ_CHECK(std::memcmp(ScrBuf, expected.data(), kScreenBytes) == 0);
    check_header_and_trailer(data, size);

    std::memset(ScrBuf, 0, kScreenBytes);
    FUZZ_CHECK(pm.run([&] {
        pcx2xms("back.pcx", 0);
        pcx2xms("back.pcx", page);
    }) == std::nullopt);
    FUZZ_CHECK(std::memcmp(ScrBuf, expected.data(), kScreenBytes) == 0);
    const std::vector<std::uint8_t>* block = pm.m().xms().block(XMS_xp);
    FUZZ_CHECK(block && block->size() == 500u * 1024u);
    FUZZ_CHECK(std::equal(expected.begin(), expected.end(), block->begin()));

    std::memset(ScrBuf, 0, kScreenBytes);
    FUZZ_CHECK(pm.run([&] {
        load_320(page);
        load_320(0);
    }) == std::nullopt);
    // Page 0 went last: the screen and ScrBuf show it.
    FUZZ_CHECK(std::memcmp(ScrBuf, expected.data(), kScreenBytes) == 0);
    const std::uint8_t* video = pc::far_to_host(Scr, kScreenBytes);
    FUZZ_CHECK(video && std::memcmp(video, expected.data(), kScreenBytes) == 0);
    return 0;
}
