#include "web/state_view.h"

#include "game15/game15.h"
#include "pc/bios_keyboard.h"
#include "pc/keytable.h"
#include "pc/machine.h"
#include "pc/timer.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace web {

namespace {

using Json = nlohmann::ordered_json; // the members in the order written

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

Json keys_down() {
    Json keys = Json::array();
    for (unsigned code = 0; code < 128; ++code) {
        if (game15::_KEY[code] != 1) continue;
        const auto c = static_cast<std::uint8_t>(code);
        keys.push_back({{"code", code}, {"name", key_named({c})}, {"grey", key_named({0xE0, c})}});
    }
    return keys;
}

Json keyboard_buffer(const pc::RealMemory& mem, std::uint32_t bda) {
    Json words = Json::array();
    for (std::uint32_t off = pc::kKbdBufferStart; off < pc::kKbdBufferEnd; off += 2)
        words.push_back(mem.read16(bda + off));
    return {{"head", mem.read16(bda + pc::kKbdHeadOff)},
            {"tail", mem.read16(bda + pc::kKbdTailOff)},
            {"words", std::move(words)}};
}

Json act_player() {
    using namespace game15;
    const ActStep step = next_step();
    return {{"act_no", act_no},   {"frm", _Frm},
            {"rpt_cnt", Rpt_cnt}, {"rpt", _Rpt},
            {"bptr", Bptr},       {"ax", ax},
            {"ay", ay},           {"dx", int{step.dx}},
            {"dy", int{step.dy}}, {"frames", act_no < kMaxActs ? int{Fcnt[act_no]} : 0}};
}

Json vectors(const pc::Machine& m) {
    Json out = Json::array();
    for (const std::uint8_t n : {std::uint8_t{0x09}, std::uint8_t{0x1C}}) {
        const pc::FarPtr v = m.vector(n);
        out.push_back({{"n", n},
                       {"seg", pc::far_segment(v)},
                       {"off", pc::far_offset(v)},
                       {"owner", vector_owner(m, n)}});
    }
    return out;
}

Json extended_memory(pc::Machine& m) {
    using namespace game15;
    const std::vector<std::uint8_t>* block = XMS_xp ? m.xms().block(XMS_xp) : nullptr;
    Json acts = Json::array();
    for (int n = 0; n < kMaxActs; ++n) {
        if (Fcnt[n] == 0) continue;
        acts.push_back(
            {{"n", n}, {"at", act_IDX[n].lct}, {"len", act_IDX[n].siz}, {"frames", Fcnt[n]}});
    }
    return {{"handle", XMS_xp},
            {"size", block ? Json(block->size()) : Json(nullptr)},
            {"cursor", xms_ptr},
            {"page0", {{"at", 0}, {"len", kPageBytes}}},
            {"acts", std::move(acts)}};
}

// The DAC's 768 6-bit values as hex pairs.
std::string dac_hex(const pc::Vga& vga) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(768 * 2);
    for (const pc::DacEntry& e : vga.dac())
        for (const std::uint8_t v : {e.r, e.g, e.b}) {
            out += kHex[v >> 4 & 0xF];
            out += kHex[v & 0xF];
        }
    return out;
}

} // namespace

std::string state_json(pc::Machine& m) {
    const pc::RealMemory& mem = m.memory();
    const std::uint32_t bda = pc::kBiosDataSeg * 16u;
    const pc::Keyboard::RecentBytes recent = m.keyboard().recent_bytes();
    Json port60 = Json::array();
    for (std::size_t i = 0; i < recent.count; ++i)
        port60.push_back(recent.bytes[i]);
    const Json state = {
        {"ticks", m.timer().ticks()},
        {"timer_ok", unsigned{game15::Timer_OK}},
        {"bios_ticks", mem.read16(bda + 0x6C) | std::uint32_t{mem.read16(bda + 0x6E)} << 16},
        {"keys", keys_down()},
        {"port60", std::move(port60)},
        {"kbd", keyboard_buffer(mem, bda)},
        {"act", act_player()},
        {"vectors", vectors(m)},
        {"xms", extended_memory(m)},
        {"mode", m.vga().mode()},
        {"dac", dac_hex(m.vga())},
    };
    return state.dump();
}

std::vector<StateItem> state_items(pc::Machine& m) {
    using namespace game15;
    const pc::RealMemory& mem = m.memory();
    const std::uint32_t bda = pc::kBiosDataSeg * 16u;
    const auto num = [](auto v) { return std::to_string(v); };
    // Numbers joined by `sep`.
    const auto list = [](std::string& out, auto v, char sep = ',') {
        if (!out.empty() && out.back() != ';') out += sep;
        out += std::to_string(v);
    };
    std::vector<StateItem> items;
    items.push_back({"ticks", num(m.timer().ticks())});
    items.push_back({"timer_ok", num(unsigned{Timer_OK})});
    items.push_back(
        {"bios_ticks", num(mem.read16(bda + 0x6C) | std::uint32_t{mem.read16(bda + 0x6E)} << 16)});
    std::string keys;
    for (unsigned code = 0; code < 128; ++code) {
        if (_KEY[code] != 1) continue;
        const auto c = static_cast<std::uint8_t>(code);
        if (!keys.empty()) keys += ';';
        keys += std::to_string(code) + ',' + std::string(key_named({c})) + ',' +
                std::string(key_named({0xE0, c}));
    }
    items.push_back({"keys", keys});
    const pc::Keyboard::RecentBytes recent = m.keyboard().recent_bytes();
    std::string port60;
    for (std::size_t i = 0; i < recent.count; ++i)
        list(port60, unsigned{recent.bytes[i]});
    items.push_back({"port60", port60});
    std::string kbd;
    list(kbd, mem.read16(bda + pc::kKbdHeadOff));
    list(kbd, mem.read16(bda + pc::kKbdTailOff));
    for (std::uint32_t off = pc::kKbdBufferStart; off < pc::kKbdBufferEnd; off += 2)
        list(kbd, mem.read16(bda + off));
    items.push_back({"kbd", kbd});
    const ActStep step = next_step();
    items.push_back({"act_no", num(act_no)});
    items.push_back({"frm", num(_Frm)});
    items.push_back({"frames", num(act_no < kMaxActs ? int{Fcnt[act_no]} : 0)});
    items.push_back({"rpt_cnt", num(Rpt_cnt)});
    items.push_back({"rpt", num(_Rpt)});
    items.push_back({"bptr", num(Bptr)});
    items.push_back({"axy", num(ax) + ',' + num(ay)});
    items.push_back({"delta", num(int{step.dx}) + ',' + num(int{step.dy})});
    for (const std::uint8_t n : {std::uint8_t{0x09}, std::uint8_t{0x1C}}) {
        const pc::FarPtr v = m.vector(n);
        items.push_back({n == 0x09 ? "v09" : "v1c", num(pc::far_segment(v)) + ',' +
                                                        num(pc::far_offset(v)) + ',' +
                                                        vector_owner(m, n)});
    }
    const std::vector<std::uint8_t>* block = XMS_xp ? m.xms().block(XMS_xp) : nullptr;
    std::string xms = num(XMS_xp) + ',' + (block ? num(block->size()) : "-") + ',' + num(xms_ptr) +
                      ',' + num(kPageBytes);
    for (int n = 0; n < kMaxActs; ++n) {
        if (Fcnt[n] == 0) continue;
        xms += ';' + num(n) + ',' + num(act_IDX[n].lct) + ',' + num(act_IDX[n].siz) + ',' +
               num(Fcnt[n]);
    }
    items.push_back({"xms", xms});
    items.push_back({"mode", num(m.vga().mode())});
    items.push_back({"dac", dac_hex(m.vga())});
    return items;
}

} // namespace web
