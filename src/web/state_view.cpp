/*
 * Turns the machine's state and the game library's globals into text for the page, in two forms
 * that carry the same facts. state_json writes one nested object through JsonText, handing the
 * writer to a helper for each larger part. state_items builds a flat list of name and value pairs,
 * which web_state_changes compares with what it sent before. Both share key_named, vector_owner
 * and dac_hex, so the two forms agree on names, owners and colours. A field added to one form has
 * to be added to the other by hand.
 */
#include "web/state_view.h"

#include "game15/game15.h"
#include "pc/bios_keyboard.h"
#include "pc/keytable.h"
#include "pc/machine.h"
#include "pc/timer.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace web {

namespace {

// The JSON text of the state, written in order as it is read: what the
// page parses. Numbers are integers; names are the key table's.
class JsonText {
  public:
    JsonText& begin_object() { return open('{'); }
    JsonText& end_object() { return close('}'); }
    JsonText& begin_array() { return open('['); }
    JsonText& end_array() { return close(']'); }

    // The next member's name; its value follows.
    JsonText& key(std::string_view name) {
        separate();
        quoted(name);
        text_ += ':';
        after_key_ = true;
        return *this;
    }
    // Small integer types promote to int in std::to_string, so a byte of 65 is written as 65 and
    // not as the letter A.
    template <class Int> JsonText& number(Int v) {
        separate();
        text_ += std::to_string(v);
        return *this;
    }
    JsonText& string(std::string_view s) {
        separate();
        quoted(s);
        return *this;
    }
    JsonText& null() {
        separate();
        text_ += "null";
        return *this;
    }
    template <class Int> JsonText& member(std::string_view name, Int v) {
        return key(name).number(v);
    }

    // Moves the text out, so it is the last call on a writer, made once every container is closed.
    std::string take() { return std::move(text_); }

  private:
    // The container is itself an item of its parent, so separate() runs before first_ is set for
    // the new, still empty level.
    JsonText& open(char c) {
        separate();
        text_ += c;
        first_ = true;
        return *this;
    }
    // No stack of levels is needed: whatever was just closed is an item of its parent, so the
    // parent's next item takes a comma, even after an empty []. Nesting is not checked; callers
    // must pair the calls.
    JsonText& close(char c) {
        text_ += c;
        first_ = false;
        return *this;
    }
    // A comma before every item of a container but its first; none between
    // a member's name and its value.
    void separate() {
        // key() has already placed the comma and cleared first_, so the value only uses up the
        // flag. For {"a":1,"b":2}: the key a finds first_ true and writes no comma, 1 finds
        // after_key_, and the key b writes the comma.
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (!first_) text_ += ',';
        first_ = false;
    }
    void quoted(std::string_view s) {
        text_ += '"';
        for (const char c : s) {
            // Where char is signed, bytes from 0x80 up are negative and would pass the test for
            // control characters below; as unsigned they are copied through unchanged, which keeps
            // UTF-8 sequences whole.
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                text_ += '\\';
                text_ += c;
            } else if (const char* brief = short_escape(c)) {
                text_ += brief;
            } else if (u < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", u);
                text_ += escape;
            } else {
                text_ += c;
            }
        }
        text_ += '"';
    }

    static const char* short_escape(char c) {
        switch (c) {
        case '\b':
            return "\\b";
        case '\f':
            return "\\f";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            return nullptr;
        }
    }

    std::string text_;
    bool first_ = true, after_key_ = false;
};

// The named key whose make bytes are exactly `make`, or "".
std::string_view key_named(std::initializer_list<std::uint8_t> make) {
    for (const pc::KeyDef& k : pc::key_table()) {
        // With the lengths equal, the loop below cannot read past the key's make bytes, and a
        // one-byte code never matches a key whose code is E0 and that byte.
        if (k.make_len != make.size()) continue;
        bool same = true;
        std::size_t i = 0;
        for (std::uint8_t b : make)
            same = same && k.make[i++] == b;
        if (same) return k.name;
    }
    return {};
}

// Judges by the function the vector leads to, not by its address. Only 09h and 1Ch have known
// owners here; for another n the answer is "other".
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

void keys_down(JsonText& j) {
    j.begin_array();
    // Make codes take seven bits, so 128 entries cover them. The entry's index is the code, and it
    // is written out because released keys leave gaps in the array.
    for (unsigned code = 0; code < 128; ++code) {
        if (game15::_KEY[code] != 1) continue;
        const auto c = static_cast<std::uint8_t>(code);
        j.begin_object()
            .member("code", code)
            .key("name")
            .string(key_named({c}))
            .key("grey")
            .string(key_named({0xE0, c}))
            .end_object();
    }
    j.end_array();
}

void keyboard_buffer(JsonText& j, const pc::RealMemory& mem, std::uint32_t bda) {
    j.begin_object()
        .member("head", mem.read16(bda + pc::kKbdHeadOff))
        .member("tail", mem.read16(bda + pc::kKbdTailOff))
        .key("words")
        .begin_array();
    // Goes through the buffer in memory order whatever head and tail say, so words already taken
    // by the program show too. Head equal to tail means that no key waits.
    for (std::uint32_t off = pc::kKbdBufferStart; off < pc::kKbdBufferEnd; off += 2)
        j.number(mem.read16(bda + off));
    j.end_array().end_object();
}

void act_player(JsonText& j) {
    using namespace game15;
    const ActStep step = next_step();
    j.begin_object()
        .member("act_no", act_no)
        .member("frm", _Frm)
        .member("rpt_cnt", Rpt_cnt)
        .member("rpt", _Rpt)
        .member("bptr", Bptr)
        .member("ax", ax)
        .member("ay", ay)
        .member("dx", int{step.dx})
        .member("dy", int{step.dy})
        .member("frames", act_no < kMaxActs ? int{Fcnt[act_no]} : 0)
        .end_object();
}

void vectors(JsonText& j, const pc::Machine& m) {
    j.begin_array();
    for (const std::uint8_t n : {std::uint8_t{0x09}, std::uint8_t{0x1C}}) {
        const pc::FarPtr v = m.vector(n);
        j.begin_object()
            .member("n", n)
            .member("seg", pc::far_segment(v))
            .member("off", pc::far_offset(v))
            .key("owner")
            .string(vector_owner(m, n))
            .end_object();
    }
    j.end_array();
}

void extended_memory(JsonText& j, pc::Machine& m) {
    using namespace game15;
    // A handle of 0 is not looked up. The pointer stays null then, as it does when the driver has
    // no block for the handle, and size becomes null.
    const std::vector<std::uint8_t>* block = XMS_xp ? m.xms().block(XMS_xp) : nullptr;
    j.begin_object().member("handle", XMS_xp).key("size");
    if (block)
        j.number(block->size());
    else
        j.null();
    j.member("cursor", xms_ptr)
        .key("page0")
        .begin_object()
        .member("at", 0)
        .member("len", kPageBytes)
        .end_object()
        .key("acts")
        .begin_array();
    for (int n = 0; n < kMaxActs; ++n) {
        // An act without frames is left out, so an entry's place in the array is not its number; n
        // carries that.
        if (Fcnt[n] == 0) continue;
        j.begin_object()
            .member("n", n)
            .member("at", act_IDX[n].lct)
            .member("len", act_IDX[n].siz)
            .member("frames", Fcnt[n])
            .end_object();
    }
    j.end_array().end_object();
}

// The DAC's 768 6-bit values as hex pairs.
std::string dac_hex(const pc::Vga& vga) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(768 * 2);
    for (const pc::DacEntry& e : vga.dac())
        for (const std::uint8_t v : {e.r, e.g, e.b}) {
            // The shift binds tighter than the mask, so this is the high digit: 63 gives "3f" and
            // 10 gives "0a". The leading zero keeps every value two characters wide, so the page
            // can find one by position.
            out += kHex[v >> 4 & 0xF];
            out += kHex[v & 0xF];
        }
    return out;
}

} // namespace

std::string state_json(pc::Machine& m) {
    const pc::RealMemory& mem = m.memory();
    // A real-mode segment counts units of 16 bytes: 0040h starts at linear 0x400, which puts the
    // tick count at 0x46C.
    const std::uint32_t bda = pc::kBiosDataSeg * 16u;
    const pc::Keyboard::RecentBytes recent = m.keyboard().recent_bytes();
    JsonText j;
    j.begin_object()
        .member("ticks", m.timer().ticks())
        .member("timer_ok", unsigned{game15::Timer_OK})
        .member("bios_ticks", mem.read16(bda + 0x6C) | std::uint32_t{mem.read16(bda + 0x6E)} << 16)
        .key("keys");
    // Each helper writes exactly one JSON value, so it must directly follow a key().
    keys_down(j);
    j.key("port60").begin_array();
    for (std::size_t i = 0; i < recent.count; ++i)
        j.number(recent.bytes[i]);
    j.end_array().key("kbd");
    keyboard_buffer(j, mem, bda);
    j.key("act");
    act_player(j);
    j.key("vectors");
    vectors(j, m);
    j.key("xms");
    extended_memory(j, m);
    j.member("mode", m.vga().mode()).key("dac").string(dac_hex(m.vga())).end_object();
    return j.take();
}

// web_state_changes matches items by index, so their number and order must not depend on the
// state: a part with nothing to show still gets its item, with an empty value. Values must hold no
// tab or newline, since those end the fields of its lines.
std::vector<StateItem> state_items(pc::Machine& m) {
    using namespace game15;
    const pc::RealMemory& mem = m.memory();
    const std::uint32_t bda = pc::kBiosDataSeg * 16u;
    const auto num = [](auto v) { return std::to_string(v); };
    // Numbers joined by `sep`.
    const auto list = [](std::string& out, auto v, char sep = ',') {
        // No separator goes before the first number or straight after a ';' that has begun a new
        // record. Bytes 30 and 158 give "30,158".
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
        // Both commas are written even when a name is empty, so a record has three fields in any
        // case.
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
        // StateItem keeps only the pointer to its name, so names must be literals or otherwise
        // outlive the list.
        items.push_back({n == 0x09 ? "v09" : "v1c", num(pc::far_segment(v)) + ',' +
                                                        num(pc::far_offset(v)) + ',' +
                                                        vector_owner(m, n)});
    }
    const std::vector<std::uint8_t>* block = XMS_xp ? m.xms().block(XMS_xp) : nullptr;
    // The "-" holds the size's place when there is no block, so the cursor and page bytes stay the
    // third and fourth fields.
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
