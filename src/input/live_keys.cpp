/*
 * Funnels key, button and stick changes through LiveKeys::change, which stamps each with the next
 * tick boundary and tags it with a source number. HeldKeys counts the sources of each PC key, and
 * the feed hears only of the first press and the last release. Short presses also leave a record
 * in pressed_, and a release that comes too early waits in held_back_ until feed() or a later
 * change gives it. Waiting releases that are due go out before the change at hand, which keeps the
 * feed in time order.
 */
#include "input/live_keys.h"

#include "input/key_script.h"

#include <algorithm>

namespace input {

KeyMap::KeyMap() {
    pairs_.emplace_back(pc::key_by_name("up"), pc::key_by_name("kp7"));
    pairs_.emplace_back(pc::key_by_name("down"), pc::key_by_name("kp5"));
}

std::optional<std::string> KeyMap::add(std::string_view mapping) {
    if (mapping == "none") {
        pairs_.clear();
        return std::nullopt;
    }
    // Splits at the first '='. Both names are looked up before pairs_ is touched, so a mapping
    // that is refused leaves the map as it was.
    const std::size_t eq = mapping.find('=');
    if (eq == std::string_view::npos)
        return "'" + std::string(mapping) + "' is not HOST=PC (or none)";
    const std::string_view host_name = mapping.substr(0, eq);
    const std::string_view pc_name = mapping.substr(eq + 1);
    const pc::KeyDef* from = pc::key_by_name(host_name);
    if (!from) return "unknown key '" + std::string(host_name) + "'";
    const pc::KeyDef* to = pc::key_by_name(pc_name);
    if (!to) return "unknown key '" + std::string(pc_name) + "'";
    const auto it = std::find_if(pairs_.begin(), pairs_.end(),
                                 [&](const auto& p) { return same_key(*p.first, *from); });
    if (it != pairs_.end())
        it->second = to;
    else
        pairs_.emplace_back(from, to);
    return std::nullopt;
}

// One step only, never a chain: with a=b and b=c, host key a plays b, not c.
const pc::KeyDef& KeyMap::apply(const pc::KeyDef& host) const {
    for (const auto& [from, to] : pairs_)
        if (same_key(*from, host)) return *to;
    return host;
}

bool HeldKeys::press(const pc::KeyDef& key, std::uint32_t source) {
    const auto it = std::find_if(held_.begin(), held_.end(),
                                 [&](const Held& h) { return same_key(*h.key, key); });
    if (it == held_.end()) {
        held_.push_back({&key, {source}});
        return true;
    }
    // A source counts once however often it repeats its press (a host's auto-repeat, say), so a
    // single release is enough to undo it.
    if (std::find(it->sources.begin(), it->sources.end(), source) == it->sources.end())
        it->sources.push_back(source);
    return false;
}

bool HeldKeys::release(const pc::KeyDef& key, std::uint32_t source) {
    const auto it = std::find_if(held_.begin(), held_.end(),
                                 [&](const Held& h) { return same_key(*h.key, key); });
    if (it == held_.end()) return false;
    const auto s = std::find(it->sources.begin(), it->sources.end(), source);
    if (s == it->sources.end()) return false;
    it->sources.erase(s);
    if (!it->sources.empty()) return false;
    held_.erase(it);
    return true;
}

namespace {

// HeldKeys sources: a host key by its make bytes (unique in the key table),
// an on-screen key by the same with bit 30 set, a pad's control by pad and
// control, with bit 31 set.
std::uint32_t make_bytes(const pc::KeyDef& k) {
    // Bytes are packed from the top and short codes padded with zeros: E0 48 gives 0xE04800. The
    // result stays within 24 bits, which leaves bits 30 and 31 free to mark the other kinds of
    // source.
    std::uint32_t s = 0;
    for (std::size_t i = 0; i < 3; ++i)
        s = s << 8 | (i < k.make_len ? k.make[i] : 0u);
    return s;
}

std::uint32_t key_source(const pc::KeyDef& k) {
    return make_bytes(k);
}

std::uint32_t screen_source(const pc::KeyDef& k) {
    return 0x40000000u | make_bytes(k);
}

constexpr int kLastControl = static_cast<int>(PadControl::StickRight);
// pad_source gives the control the low four bits; a value of 16 or more would run into the pad
// number.
static_assert(kLastControl < 16);

std::uint32_t pad_source(std::uint32_t pad, PadControl c) {
    // Pad 2 with South (4) gives 0x80000024. The mask keeps the pad number in bits 4 to 29, clear
    // of the two marker bits.
    return 0x80000000u | (pad & 0x3FFFFFFu) << 4 | static_cast<std::uint32_t>(c);
}

} // namespace

LiveKeys::LiveKeys(KeyFeed& feed, KeyMap map, TickCount ticks)
    : feed_(feed), map_(std::move(map)), ticks_(std::move(ticks)) {}

pc::Cycles LiveKeys::live_cycle() const {
    return pc::tick_due(ticks_() + 1);
}

bool LiveKeys::let_go(const pc::KeyDef& key, std::uint32_t source, pc::Cycles at) {
    // The feed is told only when this was the key's last source; otherwise the key stays down.
    return held_.release(key, source) && feed_.key_up(at, key);
}

bool LiveKeys::release_due(pc::Cycles at) {
    bool changed = false;
    while (!held_back_.empty() && held_back_.front().at <= at) {
        // A copy, because the entry is erased before its fields are used.
        const HeldBack b = held_back_.front();
        held_back_.erase(held_back_.begin());
        // The press record goes with its release, so that the source's next press is recorded with
        // a cycle of its own.
        std::erase_if(pressed_, [&](const Pressed& p) { return p.source == b.source; });
        changed |= let_go(*b.key, b.source, b.at);
    }
    return changed;
}

bool LiveKeys::change(const pc::KeyDef* key, std::uint32_t source, bool down, bool short_press) {
    if (!key) return false;
    const pc::Cycles at = live_cycle();
    // What was held back to before this change goes first, in time order.
    const bool released = release_due(at);
    // Looked up only after release_due, which erases from both vectors and would leave earlier
    // iterators invalid.
    const auto held_back = std::find_if(held_back_.begin(), held_back_.end(),
                                        [&](const HeldBack& b) { return b.source == source; });
    const auto pressed = std::find_if(pressed_.begin(), pressed_.end(),
                                      [&](const Pressed& p) { return p.source == source; });
    if (down) {
        // Pressed again while its release waits: it simply stays down.
        if (held_back != held_back_.end()) {
            held_back_.erase(held_back);
            return took(released);
        }
        if (short_press && pressed == pressed_.end()) pressed_.push_back({source, at});
        // The press stands first in the `||`: with `released` in front, a release just given would
        // skip the press. The same holds for let_go below.
        return took((held_.press(*key, source) && feed_.key_down(at, *key)) || released);
    }
    if (held_back != held_back_.end()) return took(released); // already let go
    if (pressed != pressed_.end()) {
        // Let go before the program has had the tick its press was given
        // at: down for that one tick.
        if (at <= pressed->at) {
            held_back_.push_back({key, source, pressed->at + pc::kTickCycles});
            return took(released);
        }
        pressed_.erase(pressed);
    }
    return took(let_go(*key, source, at) || released);
}

bool LiveKeys::host_key(const pc::KeyDef& key, bool down) {
    // The source is the host key, not the PC key it plays, so two host keys mapped to one PC key
    // count as two holders.
    return change(&map_.apply(key), key_source(key), down, false);
}

bool LiveKeys::screen_key(const pc::KeyDef& key, bool down) {
    return change(&key, screen_source(key), down, true);
}

bool LiveKeys::pad_control(std::uint32_t pad, PadControl control, bool down) {
    return change(pad_key(control), pad_source(pad, control), down, true);
}

bool LiveKeys::pad_stick(std::uint32_t pad, double x) {
    // -1 left, 0 inside the dead zone (or not a number), 1 right.
    const int now = x < -kStickDeadZone ? -1 : x > kStickDeadZone ? 1 : 0;
    const auto it =
        std::find_if(sticks_.begin(), sticks_.end(), [&](const auto& s) { return s.first == pad; });
    const int before = it != sticks_.end() ? it->second : 0;
    if (now == before) return false;
    auto control = [](int side) {
        return side < 0 ? PadControl::StickLeft : PadControl::StickRight;
    };
    bool changed = false;
    // A swing from one side straight to the other lets go of the old side before pressing the new
    // one. A nonzero `before` also means that `it` points at an entry.
    if (before) {
        changed |= pad_control(pad, control(before), false);
        sticks_.erase(it);
    }
    if (now) {
        changed |= pad_control(pad, control(now), true);
        sticks_.emplace_back(pad, now);
    }
    return changed;
}

bool LiveKeys::pad_gone(std::uint32_t pad) {
    bool changed = false;
    // Letting go of a control that is not held changes nothing, so there is no need to know which
    // ones were down.
    for (int c = 0; c <= kLastControl; ++c)
        changed |= pad_control(pad, static_cast<PadControl>(c), false);
    std::erase_if(sticks_, [&](const auto& s) { return s.first == pad; });
    return changed;
}

bool LiveKeys::release_all() {
    const pc::Cycles at = live_cycle();
    const bool released = release_due(at);
    // With the sources forgotten, a late release from a control still held finds nothing to undo
    // and never reaches the feed.
    held_.clear();
    sticks_.clear();
    pressed_.clear();
    held_back_.clear();
    if (!feed_.any_down()) return took(released);
    feed_.release_all(at);
    return took(true);
}

pc::Cycles LiveKeys::next_due() const {
    const pc::Cycles script = feed_.next_script_due();
    return held_back_.empty() ? script : std::min(script, held_back_.front().at);
}

bool LiveKeys::feed(pc::Cycles now) {
    const bool released = release_due(now);
    return took(feed_.feed_script(now) || released);
}

} // namespace input
