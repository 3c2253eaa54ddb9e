/*
 * Provides extended memory as blocks held in host vectors, outside the emulated megabyte. A
 * program finds the driver through interrupt 2Fh, which hands out the far address of xms_entry,
 * and then calls that address with a function number in AH. xms_entry unpacks the registers, lets
 * allocate, free or move do the work, and turns their error code, 0 for success, into AX and BL.
 * Free kilobytes and the block slots are the state these calls share.
 */
#include "pc/xms.h"

#include "pc/machine.h"

#include <cstring>

namespace pc {

std::vector<std::uint16_t> XmsDriver::live_handles() const {
    std::vector<std::uint16_t> out;
    for (int i = 0; i < kHandles; ++i)
        if (blocks_[i].used) out.push_back(static_cast<std::uint16_t>(i + 1));
    return out;
}

// Handles are slot numbers plus one, which leaves 0 free to mean conventional memory in a move. A
// freed handle gives nullptr until its slot is allocated again.
std::vector<std::uint8_t>* XmsDriver::block(std::uint16_t handle) {
    if (handle < 1 || handle > kHandles || !blocks_[handle - 1].used) return nullptr;
    return &blocks_[handle - 1].bytes;
}

std::uint8_t XmsDriver::allocate(std::uint16_t kb, std::uint16_t& handle) {
    handle = 0;
    int slot = -1;
    for (int i = 0; i < kHandles && slot < 0; ++i)
        if (!blocks_[i].used) slot = i;
    // A missing slot is reported before a shortage of memory. Either failure leaves the handle at
    // 0 and the free count unchanged.
    if (slot < 0) return xms_code::kOutOfHandles;
    if (kb > free_kb_) return xms_code::kOutOfMemory;
    blocks_[slot].used = true;
    blocks_[slot].bytes.assign(static_cast<std::size_t>(kb) * 1024, 0);
    free_kb_ -= kb;
    handle = static_cast<std::uint16_t>(slot + 1);
    return 0;
}

std::uint8_t XmsDriver::free(std::uint16_t handle) {
    std::vector<std::uint8_t>* b = block(handle);
    if (!b) return xms_code::kBadHandle;
    // Block sizes are whole kilobytes, so the division returns exactly what allocate took.
    free_kb_ += static_cast<std::uint32_t>(b->size() / 1024);
    blocks_[handle - 1].used = false;
    blocks_[handle - 1].bytes = {};
    return 0;
}

// Turns one end of a move into a host pointer. The caller passes the codes for a bad handle and a
// bad offset, because source and destination report different ones; error is written only on
// failure.
std::uint8_t* XmsDriver::locate(std::uint16_t handle, std::uint32_t offset, std::uint32_t length,
                                std::uint8_t bad_handle, std::uint8_t bad_offset,
                                std::uint8_t& error) {
    if (handle == 0) {
        // Conventional memory, named by a real-mode far pointer.
        std::uint8_t* p = m_.memory().at(linear(offset), length);
        if (!p) error = xms_code::kBadLength;
        return p;
    }
    std::vector<std::uint8_t>* b = block(handle);
    if (!b) {
        error = bad_handle;
        return nullptr;
    }
    if (offset >= b->size()) {
        error = bad_offset;
        return nullptr;
    }
    // Subtracting cannot wrap, as the offset is already known to be below the size. In a 64 KiB
    // block, offset 65530 leaves 6 bytes, so a length of 10 fails.
    if (length > b->size() - offset) {
        error = xms_code::kBadLength;
        return nullptr;
    }
    return b->data() + offset;
}

std::uint8_t XmsDriver::move(std::uint32_t length, std::uint16_t src_handle,
                             std::uint32_t src_offset, std::uint16_t dst_handle,
                             std::uint32_t dst_offset) {
    if (length & 1) return xms_code::kBadLength;
    std::uint8_t error = 0;
    const std::uint8_t* src = locate(src_handle, src_offset, length, xms_code::kBadSourceHandle,
                                     xms_code::kBadSourceOffset, error);
    if (!src) return error;
    std::uint8_t* dst = locate(dst_handle, dst_offset, length, xms_code::kBadDestHandle,
                               xms_code::kBadDestOffset, error);
    if (!dst) return error;
    // A zero length still has both ends checked first, so a bad handle is reported even when
    // nothing would be copied.
    if (length == 0) return 0;
    // Both ends may lie in the same block and overlap, which memcpy would not allow.
    std::memmove(dst, src, length);
    // Tells the VGA about the copy: 64000 bytes moved to A000:0000 in mode 13h count as a present.
    if (dst_handle == 0) m_.note_write(linear(dst_offset), length);
    return 0;
}

void bios_int2f(Regs& r) {
    Machine& m = machine();
    // Without the driver the registers stay untouched, so AL never receives the 80h that announces
    // it.
    if (!m.xms().installed()) return;
    if (r.ax == 0x4300) {
        r.set_al(0x80);
    } else if (r.ax == 0x4310) {
        const FarPtr entry = m.code_address(xms_entry, kBiosCodeSeg);
        r.es = far_segment(entry);
        r.bx = far_offset(entry);
    }
}

void xms_entry(Regs& r) {
    Machine& m = machine();
    XmsDriver& x = m.xms();
    std::uint8_t error = 0;
    switch (r.ah()) {
    case 0x09: {
        std::uint16_t handle = 0;
        error = x.allocate(r.dx, handle);
        // After a failed allocation this puts 0 in DX.
        r.dx = handle;
        if (!error) r.set_bl(0);
        break;
    }
    case 0x0A:
        error = x.free(r.dx);
        if (!error) r.set_bl(0);
        break;
    case 0x0B: {
        // The 16-byte move structure at DS:SI, little-endian.
        const std::uint32_t at = linear(make_far(r.ds, r.si));
        const std::uint8_t* s = m.memory().at(at, 16);
        if (!s) {
            error = xms_code::kBadLength;
            break;
        }
        auto u32 = [s](int o) {
            return static_cast<std::uint32_t>(s[o]) | (static_cast<std::uint32_t>(s[o + 1]) << 8) |
                   (static_cast<std::uint32_t>(s[o + 2]) << 16) |
                   (static_cast<std::uint32_t>(s[o + 3]) << 24);
        };
        auto u16 = [s](int o) { return static_cast<std::uint16_t>(s[o] | (s[o + 1] << 8)); };
        // The fields are packed without padding: length at 0, source handle at 4 and offset at 6,
        // destination handle at 10 and offset at 12.
        error = x.move(u32(0), u16(4), u32(6), u16(10), u32(12));
        break;
    }
    default:
        error = xms_code::kNotImplemented;
        break;
    }
    if (error) {
        r.ax = 0;
        r.set_bl(error);
    } else {
        r.ax = 1;
    }
}

} // namespace pc
