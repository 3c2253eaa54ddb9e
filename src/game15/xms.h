// The XMS driver interface: find the driver, allocate, free and move
// extended-memory blocks. Each operation is one call of the driver; the
// layer prints nothing, never ends the program and never retries.
#pragma once

#include "pc/cpu.h"
#include "pc/memory.h"

#include <cstddef>
#include <cstdint>

namespace game15 {

// The Extended Memory Move Structure, 16 bytes, little-endian, no gaps.
#pragma pack(push, 1)
struct extmemmove_t {
    std::uint32_t length;       // bytes to move; must be even
    std::uint16_t sourcehandle; // 0: conventional memory
    std::uint32_t sourceoffset; // with handle 0, a real-mode far address
    std::uint16_t desthandle;
    std::uint32_t destoffset;
};
#pragma pack(pop)
using XMSMOVE = extmemmove_t;

static_assert(sizeof(XMSMOVE) == 16);
static_assert(offsetof(XMSMOVE, length) == 0);
static_assert(offsetof(XMSMOVE, sourcehandle) == 4);
static_assert(offsetof(XMSMOVE, sourceoffset) == 6);
static_assert(offsetof(XMSMOVE, desthandle) == 10);
static_assert(offsetof(XMSMOVE, destoffset) == 12);

// The driver's entry point (a far code address); null_func's until
// xms_init finds a driver.
extern pc::FarPtr xms_function;
// The driver's error code (its BL, high byte 0) after a refused free or
// move, and, by this port's choice, after a refused allocation too; 0 when
// no error is recorded. A call that reached null_func records 0: no driver
// gave a code.
extern std::uint16_t xms_error;

// Returns at once and changes nothing, so a driver call made through it
// never sees the success status.
void null_func(pc::Regs& r);

int xms_init();
int xms_alloc_ext(std::uint16_t size);
int xms_free_ext(int handle);
int xms_move_ext(XMSMOVE* ExtMove);
int xms_move(std::int32_t length, int srch, std::uint32_t srcoff, int desth,
             std::uint32_t destoff);

} // namespace game15
