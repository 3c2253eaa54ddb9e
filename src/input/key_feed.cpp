#include "input/key_feed.h"

#include <algorithm>

namespace host {

namespace {
constexpr const char* kLogHeader =
    "# i3demo --save-keys: a live session; replay it with --headless --keys FILE\n";
} // namespace

// Into NAME.partial, each line flushed as it comes, so that a run that is
// killed or crashes leaves its session so far; renamed to NAME by finish().
// A FIFO or a device is written directly.
KeyLog::KeyLog(std::filesystem::path target)
    : out_(std::in_place, std::move(target), OutputFile::Temporary::Partial) {
    put(kLogHeader);
}

KeyLog::KeyLog() {
    put(kLogHeader);
}

void KeyLog::add(std::uint64_t tick, bool down, const pc::KeyDef& key) {
    put(std::to_string(tick) + (down ? " down " : " up ") + pc::key_script_name(key) + "\n");
}

void KeyLog::put(const std::string& line) {
    if (out_) {
        std::fputs(line.c_str(), out_->stream());
        std::fflush(out_->stream());
    } else
        text_ += line;
}

void KeyLog::finish() {
    if (out_) out_->commit();
}

std::uint64_t script_tick(pc::Cycles at) {
    return (at + pc::kTickCycles - 1) / pc::kTickCycles;
}

void schedule_script(pc::Keyboard& keyboard, const std::vector<KeyEvent>& script) {
    for (const KeyEvent& e : script) {
        if (e.down)
            keyboard.key_down(pc::tick_due(e.tick), *e.key);
        else
            keyboard.key_up(pc::tick_due(e.tick), *e.key);
    }
}

KeyFeed::KeyFeed(pc::Keyboard& keyboard, std::vector<KeyEvent> script, KeyLog* log)
    : keyboard_(keyboard), script_(std::move(script)), log_(log) {}

pc::Cycles KeyFeed::next_script_due() const {
    return next_ < script_.size() ? pc::tick_due(script_[next_].tick) : pc::kNever;
}

bool KeyFeed::feed_script(pc::Cycles now) {
    bool fed = false;
    while (next_ < script_.size() && pc::tick_due(script_[next_].tick) <= now) {
        const KeyEvent& e = script_[next_++];
        change(pc::tick_due(e.tick), *e.key, e.down);
        fed = true;
    }
    return fed;
}

// A live event first lets every script event due by its cycle go before
// it, so that the keyboard gets them all in time order.
bool KeyFeed::key_down(pc::Cycles at, const pc::KeyDef& key) {
    feed_script(at);
    return change(at, key, true);
}

bool KeyFeed::key_up(pc::Cycles at, const pc::KeyDef& key) {
    feed_script(at);
    return change(at, key, false);
}

void KeyFeed::release_all(pc::Cycles at) {
    feed_script(at);
    if (log_)
        for (const pc::KeyDef* k : held_)
            log_->add(script_tick(at), false, *k);
    held_.clear();
    keyboard_.release_all(at);
}

bool KeyFeed::change(pc::Cycles at, const pc::KeyDef& key, bool down) {
    const auto it = std::find_if(held_.begin(), held_.end(),
                                 [&](const pc::KeyDef* k) { return same_key(*k, key); });
    if (down == (it != held_.end())) return false;
    if (down) {
        held_.push_back(&key);
        keyboard_.key_down(at, key);
    } else {
        held_.erase(it);
        keyboard_.key_up(at, key);
    }
    if (log_) log_->add(script_tick(at), down, key);
    return true;
}

namespace {

// HeldKeys sources: a host key by its make bytes (unique in the key
// table), a pad's control by pad and control, above every key's.
std::uint32_t key_source(const pc::KeyDef& k) {
    std::uint32_t s = 0;
    for (std::size_t i = 0; i < 3; ++i)
        s = s << 8 | (i < k.make_len ? k.make[i] : 0u);
    return s;
}

constexpr int kLastControl = static_cast<int>(PadControl::StickRight);
static_assert(kLastControl < 16);

std::uint32_t pad_source(std::uint32_t pad, PadControl c) {
    return 0x80000000u | (pad & 0x3FFFFFFu) << 4 | static_cast<std::uint32_t>(c);
}

} // namespace

bool LiveKeys::press(pc::Cycles at, const pc::KeyDef* key, std::uint32_t source, bool down) {
    if (!key) return false;
    if (down) return held_.press(*key, source) && feed_.key_down(at, *key);
    return held_.release(*key, source) && feed_.key_up(at, *key);
}

bool LiveKeys::host_key(pc::Cycles at, const pc::KeyDef& key, bool down) {
    return press(at, &map_.apply(key), key_source(key), down);
}

bool LiveKeys::pad_control(pc::Cycles at, std::uint32_t pad, PadControl control, bool down) {
    return press(at, pad_key(control), pad_source(pad, control), down);
}

bool LiveKeys::pad_stick(pc::Cycles at, std::uint32_t pad, double x) {
    // -1 left, 0 inside the dead zone, 1 right.
    const int now = x < -kStickDeadZone ? -1 : x > kStickDeadZone ? 1 : 0;
    const auto it =
        std::find_if(sticks_.begin(), sticks_.end(), [&](const auto& s) { return s.first == pad; });
    const int before = it != sticks_.end() ? it->second : 0;
    if (now == before) return false;
    auto control = [](int side) {
        return side < 0 ? PadControl::StickLeft : PadControl::StickRight;
    };
    bool took = false;
    if (before) {
        took |= pad_control(at, pad, control(before), false);
        sticks_.erase(it);
    }
    if (now) {
        took |= pad_control(at, pad, control(now), true);
        sticks_.emplace_back(pad, now);
    }
    return took;
}

bool LiveKeys::pad_gone(pc::Cycles at, std::uint32_t pad) {
    bool took = false;
    for (int c = 0; c <= kLastControl; ++c)
        took |= pad_control(at, pad, static_cast<PadControl>(c), false);
    std::erase_if(sticks_, [&](const auto& s) { return s.first == pad; });
    return took;
}

bool LiveKeys::release_all(pc::Cycles at) {
    held_.clear();
    sticks_.clear();
    if (!feed_.any_down()) return false;
    feed_.release_all(at);
    return true;
}

} // namespace host
