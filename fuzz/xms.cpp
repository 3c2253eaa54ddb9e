// The emulated XMS driver on arbitrary sequences of allocate, free, move and
// unknown functions, called as the program calls it: the entry point from
// interrupt 2Fh, the function in AH, a move structure at DS:SI.
//
// Input: a byte for the free memory (0-127 KB), then operations. Handles
// are picked from 0 (conventional memory), the handles given out so far
// (freed ones included) or taken raw; offsets and lengths are small or raw.
//
// Checked after every call: the reply is AX = 1 or AX = 0 with one of the
// codes the driver documents for that function; BL is 0 after a successful
// allocate or free and unchanged after a successful move; a refused call
// changes no byte of memory or of any block; a move changes exactly its
// destination, which then holds what its source held; the free memory
// adds up.
#include "fuzz_support.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using namespace pc::xms_code;

struct Reader {
    const std::uint8_t* data;
    std::size_t size, at = 0;
    bool more() const { return at < size; }
    std::uint8_t u8() { return at < size ? data[at++] : 0; }
    std::uint16_t u16() {
        const std::uint8_t lo = u8();
        return static_cast<std::uint16_t>(lo | (u8() << 8));
    }
    std::uint32_t u32() {
        const std::uint16_t lo = u16();
        return lo | (static_cast<std::uint32_t>(u16()) << 16);
    }
};

// What memory and the blocks should hold: real-mode memory and every
// block, kept up to date with each call's expected effect and compared
// with the machine's after it.
struct Model {
    std::vector<std::uint8_t> memory;
    std::array<std::vector<std::uint8_t>, pc::XmsDriver::kHandles + 1> blocks;
    std::array<bool, pc::XmsDriver::kHandles + 1> live{};
};

bool matches(const Model& model, pc::Machine& m) {
    if (std::memcmp(model.memory.data(), m.memory().data(), pc::kRealMemorySize) != 0) return false;
    for (std::uint16_t h = 1; h <= pc::XmsDriver::kHandles; ++h) {
        const std::vector<std::uint8_t>* b = m.xms().block(h);
        if ((b != nullptr) != model.live[h]) return false;
        if (b && *b != model.blocks[h]) return false;
    }
    return true;
}

// The bytes a handle names in the model, and where a range starts in
// them; nullptr when the range is not all inside.
std::vector<std::uint8_t>* area(Model& s, std::uint16_t handle, std::uint32_t offset,
                                std::uint32_t length, std::size_t& start) {
    std::vector<std::uint8_t>* bytes = nullptr;
    if (handle == 0) {
        bytes = &s.memory;
        start = pc::linear(offset);
    } else if (handle <= pc::XmsDriver::kHandles && s.live[handle]) {
        bytes = &s.blocks[handle];
        start = offset;
    } else {
        return nullptr;
    }
    if (start > bytes->size() || length > bytes->size() - start) return nullptr;
    return bytes;
}

std::uint32_t block_kb(const Model& s) {
    std::uint32_t kb = 0;
    for (const std::vector<std::uint8_t>& b : s.blocks)
        kb += static_cast<std::uint32_t>(b.size() / 1024);
    return kb;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    pc::MachineSettings settings;
    settings.xms_free_kb = in.u8() % 128;
    const std::uint32_t total_kb = settings.xms_free_kb;
    fuzz::ProgramMachine pm(settings);
    pc::Machine& m = pm.m();

    pc::Regs q;
    q.ax = 0x4310;
    pc::int86(0x2F, q);
    const pc::FarPtr entry = pc::make_far(q.es, q.bx);

    Model model;
    model.memory.assign(m.memory().data(), m.memory().data() + pc::kRealMemorySize);
    std::vector<std::uint16_t> handles{0};
    auto pick_handle = [&] {
        const std::uint8_t s = in.u8();
        return (s & 0x80) ? in.u16() : handles[s % handles.size()];
    };
    auto pick_value = [&](std::uint32_t small_mask) {
        const std::uint8_t s = in.u8();
        return (s & 1) ? in.u32() : (in.u16() & small_mask);
    };

    for (int op = 0; op < 32 && in.more(); ++op) {
        const std::uint8_t kind = in.u8();
        pc::Regs r;
        r.bx = in.u16();
        const std::uint16_t bx_before = r.bx;
        std::uint8_t function = 0;
        std::uint32_t length = 0, src_offset = 0, dst_offset = 0;
        std::uint16_t src_handle = 0, dst_handle = 0, requested_kb = 0;
        switch (kind % 4) {
        case 0:
            function = 0x09;
            r.dx = in.u8() % 2 ? in.u16() : in.u8() % 48;
            requested_kb = r.dx;
            break;
        case 1:
            function = 0x0A;
            r.dx = pick_handle();
            break;
        case 2: {
            function = 0x0B;
            length = pick_value(0xFFFF);
            src_handle = pick_handle();
            src_offset = pick_value(0xFFFF);
            dst_handle = pick_handle();
            dst_offset = pick_value(0xFFFF);
            // The structure in the transfer buffer, or at any DS:SI.
            if (in.u8() & 1) {
                r.ds = in.u16();
                r.si = in.u16();
            } else {
                r.ds = pc::kTransferSeg;
                r.si = in.u16() & 0xFFF0;
            }
            std::uint8_t s[16];
            auto put32 = [&s](int o, std::uint32_t v) {
                for (int k = 0; k < 4; ++k)
                    s[o + k] = static_cast<std::uint8_t>(v >> (8 * k));
            };
            put32(0, length);
            s[4] = static_cast<std::uint8_t>(src_handle);
            s[5] = static_cast<std::uint8_t>(src_handle >> 8);
            put32(6, src_offset);
            s[10] = static_cast<std::uint8_t>(dst_handle);
            s[11] = static_cast<std::uint8_t>(dst_handle >> 8);
            put32(12, dst_offset);
            const std::uint32_t at = pc::linear(pc::make_far(r.ds, r.si));
            for (std::uint32_t k = 0; k < 16; ++k) {
                m.memory().write8(at + k, s[k]);
                if (at + k < pc::kRealMemorySize) model.memory[at + k] = s[k];
            }
            break;
        }
        default:
            function = static_cast<std::uint8_t>(in.u8());
            if (function == 0x09 || function == 0x0A || function == 0x0B) function = 0x08;
            break;
        }
        r.set_ah(function);

        pc::call_far(entry, r);

        FUZZ_CHECK(r.ax == 0 || r.ax == 1);
        if (r.ax == 0) {
            FUZZ_CHECK(matches(model, m));
            const std::uint8_t code = r.bl();
            switch (function) {
            case 0x09:
                FUZZ_CHECK((code == kOutOfMemory || code == kOutOfHandles) && r.dx == 0);
                break;
            case 0x0A:
                FUZZ_CHECK(code == kBadHandle);
                break;
            case 0x0B:
                FUZZ_CHECK(code >= kBadSourceHandle && code <= kBadLength);
                break;
            default:
                FUZZ_CHECK(code == kNotImplemented);
                break;
            }
            continue;
        }
        FUZZ_CHECK(function == 0x09 || function == 0x0A || function == 0x0B);
        if (function == 0x09) {
            FUZZ_CHECK(r.bl() == 0);
            FUZZ_CHECK(r.dx >= 1 && r.dx <= pc::XmsDriver::kHandles);
            FUZZ_CHECK(!model.live[r.dx]);
            model.live[r.dx] = true;
            model.blocks[r.dx].assign(std::size_t{requested_kb} * 1024, 0);
            FUZZ_CHECK(matches(model, m));
            if (std::find(handles.begin(), handles.end(), r.dx) == handles.end())
                handles.push_back(r.dx);
        } else if (function == 0x0A) {
            FUZZ_CHECK(r.bl() == 0);
            FUZZ_CHECK(r.dx >= 1 && r.dx <= pc::XmsDriver::kHandles && model.live[r.dx]);
            model.live[r.dx] = false;
            model.blocks[r.dx].clear();
            FUZZ_CHECK(matches(model, m));
        } else {
            FUZZ_CHECK(r.bx == bx_before);
            FUZZ_CHECK(length % 2 == 0);
            std::size_t src_start = 0, dst_start = 0;
            std::vector<std::uint8_t>* src = area(model, src_handle, src_offset, length, src_start);
            std::vector<std::uint8_t>* dst = area(model, dst_handle, dst_offset, length, dst_start);
            FUZZ_CHECK(src && dst);
            const std::vector<std::uint8_t> moved(
                src->begin() + static_cast<std::ptrdiff_t>(src_start),
                src->begin() + static_cast<std::ptrdiff_t>(src_start + length));
            std::copy(moved.begin(), moved.end(),
                      dst->begin() + static_cast<std::ptrdiff_t>(dst_start));
            FUZZ_CHECK(matches(model, m));
        }
        FUZZ_CHECK(block_kb(model) + m.xms().free_kb() == total_kb);
    }
    return 0;
}
