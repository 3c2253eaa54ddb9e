// The XMS driver (eXtended Memory Specification 3.0), as far as the program
// uses it.
//
// Found through the multiplex interrupt 2Fh: AX = 4300h answers AL = 80h
// when the driver is installed, AX = 4310h gives its entry point in ES:BX.
// The entry is called with the function number in AH and answers AX = 1 on
// success, AX = 0 with the error code in BL on failure:
//   09h allocate DX kilobytes        -> DX = handle (0 on failure; A0h, A1h)
//   0Ah free handle DX               -> A2h for a bad handle
//   0Bh move, DS:SI -> move structure -> A3h..A7h
// Choices where real drivers differ: 32 handles; a 0 KB block is allowed; an
// odd length is refused with A7h; checks run in the order length parity,
// source handle, source offset, source range, then the same for the
// destination; an offset at or past a block's size is A4h/A6h (so a block of
// 0 KB can take no move); a range past a block's end, or with handle 0 past
// the end of real-mode memory, is A7h; overlapping moves are done as
// memmove. A refused move changes nothing. BL is 0 after a successful
// allocate or free and left as it was after a successful move.
#pragma once

#include "pc/cpu.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace pc {

class Machine;

namespace xms_code {
constexpr std::uint8_t kNotImplemented = 0x80;
constexpr std::uint8_t kOutOfMemory = 0xA0;
constexpr std::uint8_t kOutOfHandles = 0xA1;
constexpr std::uint8_t kBadHandle = 0xA2;
constexpr std::uint8_t kBadSourceHandle = 0xA3;
constexpr std::uint8_t kBadSourceOffset = 0xA4;
constexpr std::uint8_t kBadDestHandle = 0xA5;
constexpr std::uint8_t kBadDestOffset = 0xA6;
constexpr std::uint8_t kBadLength = 0xA7;
} // namespace xms_code

class XmsDriver {
public:
    static constexpr int kHandles = 32;

    XmsDriver(Machine& m, bool installed, std::uint32_t free_kb)
        : m_(m), installed_(installed), free_kb_(free_kb) {}

    bool installed() const { return installed_; }
    std::uint32_t free_kb() const { return free_kb_; }
    // Handles of the blocks now allocated.
    std::vector<std::uint16_t> live_handles() const;
    // A block's bytes, for tests and tools; nullptr when the handle is free.
    std::vector<std::uint8_t>* block(std::uint16_t handle);

    // The driver's services; each returns 0 on success or an error code.
    std::uint8_t allocate(std::uint16_t kb, std::uint16_t& handle);
    std::uint8_t free(std::uint16_t handle);
    std::uint8_t move(std::uint32_t length, std::uint16_t src_handle, std::uint32_t src_offset,
                      std::uint16_t dst_handle, std::uint32_t dst_offset);

private:
    struct Block {
        bool used = false;
        std::vector<std::uint8_t> bytes;
    };
    std::uint8_t* locate(std::uint16_t handle, std::uint32_t offset, std::uint32_t length,
                         std::uint8_t bad_handle, std::uint8_t bad_offset, std::uint8_t& error);

    Machine& m_;
    bool installed_;
    std::uint32_t free_kb_;
    Block blocks_[kHandles];
};

// Interrupt 2Fh (the multiplex interrupt, XMS functions only) and the
// driver's entry point.
void bios_int2f(Regs& r);
void xms_entry(Regs& r);

} // namespace pc
