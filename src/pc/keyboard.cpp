#include "pc/keyboard.h"

#include "pc/machine.h"

#include <algorithm>
#include <cstring>

namespace pc {

bool Keyboard::Key::same_as(const Key& other) const {
    return make_len == other.make_len && std::memcmp(make, other.make, make_len) == 0;
}

Keyboard::Key Keyboard::key_of(const KeyDef& k) {
    // A definition made elsewhere may claim more bytes than it holds; only
    // the bytes that fit are sent.
    Key key;
    key.make_len = std::min<std::uint8_t>(k.make_len, sizeof key.make);
    std::memcpy(key.make, k.make, key.make_len);
    key.brk_len = std::min<std::uint8_t>(k.brk_len, sizeof key.brk);
    std::memcpy(key.brk, k.brk, key.brk_len);
    // A key with no break bytes could never stop repeating.
    key.repeats = k.repeats && key.make_len > 0 && key.brk_len > 0;
    return key;
}

Cycles Keyboard::event_cycle(Cycles at) {
    last_ = std::max(last_, at);
    return last_;
}

void Keyboard::send(Cycles at, const std::uint8_t* bytes, std::size_t n, Typematic effect, const Key& k) {
    for (std::size_t i = 0; i < n; ++i) {
        pending_.push_back({at, bytes[i], effect, k});
        effect = Typematic::None; // only the event's first byte changes the repeat
    }
}

void Keyboard::key_down(Cycles at, const KeyDef& def) {
    at = event_cycle(at);
    const Key k = key_of(def);
    if (is_down(def)) return;
    down_.push_back(k);
    send(at, k.make, k.make_len, k.repeats ? Typematic::Start : Typematic::End, k);
}

void Keyboard::key_up(Cycles at, const KeyDef& def) {
    at = event_cycle(at);
    const Key k = key_of(def);
    const auto held = std::find_if(down_.begin(), down_.end(), [&](const Key& d) { return d.same_as(k); });
    if (held == down_.end()) return;
    const Key released = *held; // its own break bytes, as it went down
    down_.erase(held);
    send(at, released.brk, released.brk_len, Typematic::Stop, released);
}

bool Keyboard::is_down(const KeyDef& def) const {
    const Key k = key_of(def);
    return std::any_of(down_.begin(), down_.end(), [&](const Key& d) { return d.same_as(k); });
}

void Keyboard::release_all(Cycles at) {
    at = event_cycle(at);
    for (const Key& k : down_) send(at, k.brk, k.brk_len, Typematic::Stop, k);
    down_.clear();
}

void Keyboard::schedule_byte(Cycles at, std::uint8_t byte) {
    pending_.push_back({event_cycle(at), byte, Typematic::None, Key{}});
}

Cycles Keyboard::next_due() const {
    const Cycles physical = pending_.empty() ? kNever : pending_.front().at;
    // A key event on the repeat's cycle goes first.
    if (repeating_ && next_repeat_ < physical) return next_repeat_;
    return physical;
}

void Keyboard::take_effect(const Pending& p) {
    switch (p.effect) {
    case Typematic::None:
        break;
    case Typematic::Start:
        repeating_ = true;
        repeat_key_ = p.key;
        next_repeat_ = p.at + kRepeatDelay;
        break;
    case Typematic::Stop:
        if (repeating_ && repeat_key_.same_as(p.key)) repeating_ = false;
        break;
    case Typematic::End:
        repeating_ = false;
        break;
    }
}

void Keyboard::deliver(Machine& m) {
    if (repeating_ && (pending_.empty() || next_repeat_ < pending_.front().at)) {
        // The repeat's bytes, all due at its cycle, go out before the key
        // events due later.
        for (std::size_t i = repeat_key_.make_len; i-- > 0;)
            pending_.push_front({next_repeat_, repeat_key_.make[i], Typematic::None, Key{}});
        last_ = std::max(last_, next_repeat_);
        next_repeat_ += kRepeatPeriod;
    }
    if (pending_.empty()) return;
    const Pending p = pending_.front();
    pending_.pop_front();
    take_effect(p);
    port60_ = p.byte;
    recent_[recent_next_] = p.byte;
    recent_next_ = (recent_next_ + 1) % kRecentBytes;
    ++latched_;
    Regs r;
    m.raise_interrupt(0x09, r);
}

Keyboard::RecentBytes Keyboard::recent_bytes() const {
    RecentBytes out;
    out.count = latched_ < kRecentBytes ? static_cast<std::size_t>(latched_) : kRecentBytes;
    // The oldest kept byte: the ring's start until it has filled once.
    const std::size_t first = latched_ < kRecentBytes ? 0 : recent_next_;
    for (std::size_t i = 0; i < out.count; ++i)
        out.bytes[i] = recent_[(first + i) % kRecentBytes];
    return out;
}

} // namespace pc
