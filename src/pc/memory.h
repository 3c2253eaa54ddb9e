// Real-mode memory: the first megabyte of the PC's address space.
//
// A far address is a 32-bit value with the segment in the high word and the
// offset in the low word; its linear address is segment * 16 + offset. On a
// real PC an address past the first megabyte wraps or reaches the HMA; here
// it is simply outside memory. Every access made through a far address or a
// linear address is bounds-checked: a read outside gives 0xFF (an open bus),
// a write outside is dropped, and no address reaches host memory outside the
// array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

namespace pc {

using FarPtr = std::uint32_t;

constexpr FarPtr make_far(std::uint16_t segment, std::uint16_t offset) {
    return (static_cast<FarPtr>(segment) << 16) | offset;
}
constexpr std::uint16_t far_segment(FarPtr p) { return static_cast<std::uint16_t>(p >> 16); }
constexpr std::uint16_t far_offset(FarPtr p) { return static_cast<std::uint16_t>(p & 0xFFFF); }
constexpr std::uint32_t linear(FarPtr p) {
    return static_cast<std::uint32_t>(far_segment(p)) * 16u + far_offset(p);
}

constexpr std::uint32_t kRealMemorySize = 0x100000;

// The memory map of the emulated PC.
constexpr std::uint32_t kVectorTable = 0x00000;  // 256 far pointers
constexpr std::uint16_t kBiosDataSeg = 0x0040;   // BIOS data area
constexpr std::uint16_t kProgramCodeSeg = 0x0800; // code addresses of program routines
constexpr std::uint16_t kScrBufSeg = 0x1000;     // the library's ScrBuf, 64000 bytes
constexpr std::uint16_t kBuf2ndSeg = 0x2000;     // the library's Buf2nd, 64000 bytes
constexpr std::uint16_t kTransferSeg = 0x3000;   // 64 KiB transfer buffer for host data
constexpr std::uint16_t kFreeSeg = 0x4000;       // free conventional memory up to kStackSeg
constexpr std::uint16_t kStackSeg = 0x9000;      // the program's stack, 64 KiB, grows down
constexpr std::uint16_t kVideoSeg = 0xA000;      // VGA graphics memory
constexpr std::uint16_t kTextSeg = 0xB800;       // colour text memory
constexpr std::uint16_t kBiosCodeSeg = 0xF000;   // code addresses of BIOS and driver routines

class RealMemory {
public:
    // Zeroed by calloc, which takes fresh pages that are zero already
    // instead of writing the whole megabyte: a run touches a few hundred
    // kilobytes of it, and a short run's start-up is mostly page faults.
    RealMemory()
        : bytes_(static_cast<std::uint8_t*>(std::calloc(kRealMemorySize, 1))) {
        if (!bytes_) throw std::bad_alloc();
    }

    bool contains(std::uint32_t lin, std::size_t n) const {
        return lin <= kRealMemorySize && n <= kRealMemorySize - lin;
    }
    // Host pointer to n bytes at a linear address, or nullptr when any of
    // them lies outside memory.
    std::uint8_t* at(std::uint32_t lin, std::size_t n) {
        return contains(lin, n) ? bytes_.get() + lin : nullptr;
    }
    const std::uint8_t* at(std::uint32_t lin, std::size_t n) const {
        return contains(lin, n) ? bytes_.get() + lin : nullptr;
    }
    std::uint8_t* at_far(FarPtr p, std::size_t n) { return at(linear(p), n); }

    std::uint8_t read8(std::uint32_t lin) const { return lin < kRealMemorySize ? bytes_[lin] : 0xFF; }
    void write8(std::uint32_t lin, std::uint8_t v) {
        if (lin < kRealMemorySize) bytes_[lin] = v;
    }
    std::uint16_t read16(std::uint32_t lin) const {
        return static_cast<std::uint16_t>(read8(lin) | (read8(lin + 1) << 8));
    }
    void write16(std::uint32_t lin, std::uint16_t v) {
        write8(lin, static_cast<std::uint8_t>(v));
        write8(lin + 1, static_cast<std::uint8_t>(v >> 8));
    }

    // The far address (segment = linear / 16, offset = linear % 16) of a host
    // pointer to n bytes inside this memory, or nothing when they are not all
    // inside it.
    std::optional<FarPtr> far_of(const void* host, std::size_t n) const;

    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }

private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t[], Free> bytes_;
};

} // namespace pc
