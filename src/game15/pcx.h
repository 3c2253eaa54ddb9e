// PCX background pictures: 320 x 200, 8 bits in one plane, run-length
// coded, with the 256-colour palette trailer as the file's last 769 bytes.
#pragma once

#include "game15/screen.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace game15 {

#pragma pack(push, 1)
struct PCXFileHeader {
    std::uint8_t header, version, encode, bit_pix;
    std::uint16_t x1, y1, x2, y2, hres, vres;
};
struct PCXInfo {
    std::uint8_t Vmode, Num_plane;
    std::uint16_t Byte_line;
    std::uint8_t Un_used[60];
};
struct PCX_File {
    PCXFileHeader PCXHeader;
    ColorRegister Palette[16];
    PCXInfo Info;
};
struct ExtendPalette {
    std::uint8_t ExtendPalette; // the marker byte, 12 in a conforming file
    ColorRegister Palette[256];
};
#pragma pack(pop)

static_assert(sizeof(PCXFileHeader) == 16);
static_assert(offsetof(PCXFileHeader, x1) == 4 && offsetof(PCXFileHeader, vres) == 14);
static_assert(sizeof(PCXInfo) == 64);
static_assert(offsetof(PCXInfo, Byte_line) == 2 && offsetof(PCXInfo, Un_used) == 4);
static_assert(sizeof(PCX_File) == 128);
static_assert(offsetof(PCX_File, Palette) == 16 && offsetof(PCX_File, Info) == 64);
static_assert(sizeof(ExtendPalette) == 769);
static_assert(offsetof(ExtendPalette, Palette) == 1);

extern PCX_File PCX;
extern ExtendPalette p256;

void expand_pcx(std::FILE* pcx);
void pcx2xms(const char* pcx_name, int _frame);
void pcx2buf(const char* pcx_name);
void load_320(int kk);

} // namespace game15
