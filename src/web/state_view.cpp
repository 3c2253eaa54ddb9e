#include "web/state_view.h"

#include "game15/game15.h"
#include "pc/bios_keyboard.h"
#include "pc/keytable.h"
#include "pc/machine.h"
#include "pc/timer.h"

#include <cstdarg>
#include <cstdio>

namespace web {

namespace {

// printf onto the end of `out`.
void put(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void put(std::string& out, const char* format, ...) {
    char chunk[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(chunk, sizeof chunk, format, args);
    va_end(args);
    if (n > 0) out.append(chunk, static_cast<std::size_t>(n) < sizeof chunk ? n : sizeof chunk - 1);
}

// The named key whose make bytes are exactly `make`, or "".
std::string_view key_named(std::initializer_list<std::uint8_t> make) {
    for (const pc::KeyDef& k : pc::key_table()) {
        if (k.make_len != make.size()) continue;
        bool same = true;
        std::size_t i = 0;
        for (std::uint8_t b : make)
            same = same && k.make[i++] == b;
        if (same) return k.name;
    }
    return {};
}

const char* vector_owner(const pc::Machine& m, std::uint8_t n) {
    const pc::CodeFn fn = m.code_at(m.vector(n));
    if (n == 0x09) {
        if (fn == game15::NEW_KEY) return "program";
        if (fn == pc::bios_int09) return "bios";
    } else if (n == 0x1C) {
        if (fn == game15::NEW_TIMER) return "program";
        if (fn == pc::bios_iret) return "bios";
    }
    return "other";
}

// A byte of the act the player holds in Buf2nd; 0 past its end or before
// the buffer is there, as the player reads it.
std::uint8_t act_byte(std::uint32_t offset) {
    return game15::Buf2nd && offset < game15::kBuf2ndBytes ? game15::Buf2nd[offset] : 0;
}

} // namespace

std::string state_json(pc::Machine& m) {
    using namespace game15;
    const pc::RealMemory& mem = m.memory();
    const std::uint32_t bda = pc::kBiosDataSeg * 16u;
    std::string out;
    out.reserve(4096);

    put(out, "{\"ticks\":%llu,\"timer_ok\":%u,\"bios_ticks\":%lu",
        static_cast<unsigned long long>(m.timer().ticks()), unsigned{Timer_OK},
        static_cast<unsigned long>(mem.read16(bda + 0x6C) |
                                   static_cast<std::uint32_t>(mem.read16(bda + 0x6E)) << 16));

    out += ",\"keys\":[";
    const char* sep = "";
    for (unsigned code = 0; code < 128; ++code) {
        if (_KEY[code] != 1) continue;
        const auto c = static_cast<std::uint8_t>(code);
        const std::string_view name = key_named({c});
        const std::string_view grey = key_named({0xE0, c});
        put(out, "%s{\"code\":%u,\"name\":\"%.*s\",\"grey\":\"%.*s\"}", sep, code,
            static_cast<int>(name.size()), name.data(), static_cast<int>(grey.size()), grey.data());
        sep = ",";
    }

    out += "],\"port60\":[";
    const pc::Keyboard::RecentBytes recent = m.keyboard().recent_bytes();
    for (std::size_t i = 0; i < recent.count; ++i)
        put(out, "%s%u", i ? "," : "", unsigned{recent.bytes[i]});

    put(out, "],\"kbd\":{\"head\":%u,\"tail\":%u,\"words\":[",
        unsigned{mem.read16(bda + pc::kKbdHeadOff)}, unsigned{mem.read16(bda + pc::kKbdTailOff)});
    for (std::uint32_t off = pc::kKbdBufferStart; off < pc::kKbdBufferEnd; off += 2)
        put(out, "%s%u", off == pc::kKbdBufferStart ? "" : ",", unsigned{mem.read16(bda + off)});

    // The delta pair of the player's next tick: k = Rpt_cnt - 1 in 8 bits,
    // as Do_act counts it.
    const std::uint32_t k = static_cast<std::uint8_t>(Rpt_cnt - 1);
    const int frames = act_no < kMaxActs ? Fcnt[act_no] : 0;
    put(out,
        "]},\"act\":{\"act_no\":%u,\"frm\":%u,\"rpt_cnt\":%u,\"rpt\":%u,\"bptr\":%lu,\"ax\":%d,"
        "\"ay\":%d,\"dx\":%d,\"dy\":%d,\"frames\":%d}",
        unsigned{act_no}, unsigned{_Frm}, unsigned{Rpt_cnt}, unsigned{_Rpt},
        static_cast<unsigned long>(Bptr), int{ax}, int{ay},
        int{static_cast<std::int8_t>(act_byte(Bptr + 1 + 2 * k))},
        int{static_cast<std::int8_t>(act_byte(Bptr + 2 + 2 * k))}, frames);

    out += ",\"vectors\":[";
    for (const std::uint8_t n : {std::uint8_t{0x09}, std::uint8_t{0x1C}}) {
        const pc::FarPtr v = m.vector(n);
        put(out, "%s{\"n\":%u,\"seg\":%u,\"off\":%u,\"owner\":\"%s\"}", n == 0x09 ? "" : ",",
            unsigned{n}, unsigned{pc::far_segment(v)}, unsigned{pc::far_offset(v)},
            vector_owner(m, n));
    }

    const std::vector<std::uint8_t>* block = XMS_xp ? m.xms().block(XMS_xp) : nullptr;
    put(out, "],\"xms\":{\"handle\":%u,\"size\":", unsigned{XMS_xp});
    if (block)
        put(out, "%zu", block->size());
    else
        out += "null";
    put(out, ",\"cursor\":%lu,\"page0\":{\"at\":0,\"len\":%lu},\"acts\":[",
        static_cast<unsigned long>(xms_ptr), static_cast<unsigned long>(kPageBytes));
    sep = "";
    for (int n = 0; n < kMaxActs; ++n) {
        if (Fcnt[n] == 0) continue;
        put(out, "%s{\"n\":%d,\"at\":%lu,\"len\":%u,\"frames\":%u}", sep, n,
            static_cast<unsigned long>(act_IDX[n].lct), unsigned{act_IDX[n].siz},
            unsigned{Fcnt[n]});
        sep = ",";
    }

    put(out, "]},\"mode\":%u,\"dac\":\"", unsigned{m.vga().mode()});
    // 768 hex pairs, written directly: this runs once a display frame.
    static constexpr char kHex[] = "0123456789abcdef";
    for (const pc::DacEntry& e : m.vga().dac())
        for (const std::uint8_t v : {e.r, e.g, e.b}) {
            out += kHex[v >> 4 & 0xF];
            out += kHex[v & 0xF];
        }
    out += "\"}";
    return out;
}

} // namespace web
