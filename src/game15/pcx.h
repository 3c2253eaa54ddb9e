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

// Each type is the exact image of its part of the file.
static_assert(sizeof(PCXFileHeader) == 16);
static_assert(offsetof(PCXFileHeader, header) == 0 && offsetof(PCXFileHeader, version) == 1 &&
              offsetof(PCXFileHeader, encode) == 2 && offsetof(PCXFileHeader, bit_pix) == 3);
static_assert(offsetof(PCXFileHeader, x1) == 4 && offsetof(PCXFileHeader, y1) == 6 &&
              offsetof(PCXFileHeader, x2) == 8 && offsetof(PCXFileHeader, y2) == 10 &&
              offsetof(PCXFileHeader, hres) == 12 && offsetof(PCXFileHeader, vres) == 14);
static_assert(sizeof(PCXInfo) == 64);
static_assert(offsetof(PCXInfo, Vmode) == 0 && offsetof(PCXInfo, Num_plane) == 1 &&
              offsetof(PCXInfo, Byte_line) == 2 && offsetof(PCXInfo, Un_used) == 4);
static_assert(sizeof(PCX_File) == 128);
static_assert(offsetof(PCX_File, PCXHeader) == 0 && offsetof(PCX_File, Palette) == 16 &&
              offsetof(PCX_File, Info) == 64);
static_assert(sizeof(ExtendPalette) == 769);
static_assert(offsetof(ExtendPalette, ExtendPalette) == 0 && offsetof(ExtendPalette, Palette) == 1);

// The header and the trailer of the last file loaded. A file shorter than
// the 128-byte header leaves PCX zero past the bytes read; a file shorter
// than the 769-byte trailer leaves p256 all zero. Neither is refused: only
// a file that cannot be opened is.

extern PCX_File PCX;
extern ExtendPalette p256;

// Decodes into ScrBuf until 64000 bytes are written (end of file acts as a
// run of 63 of colour 255).
void expand_pcx(std::FILE* pcx);
// The same decode built from standard C++ alone (fast_bytes.h), as a
// compiler without GCC's vector types or a C library without POSIX's
// unlocked getc would build expand_pcx: the same pixels, the stream left at
// the same place.
void expand_pcx_portable(std::FILE* pcx);
// The page numbers are signed 16-bit values, as on DOS: each is narrowed to
// 16 bits before its 32-bit product with 64000.
void pcx2xms(const char* pcx_name, int _frame);
void pcx2buf(const char* pcx_name);
void load_320(int kk);

} // namespace game15
