/*
 * Merges scripted and live key events into one stream for the emulated keyboard and can log the
 * result as a replayable script. Both kinds end in change(), which checks them against held_ and
 * passes on just those that alter what is down; release_all() empties held_ itself. Ahead of a
 * live event, a pending branch may drop the rest of the script, and then whatever script is due
 * gets fed.
 */
#include "input/key_feed.h"

#include <algorithm>

namespace input {

namespace {
constexpr const char* kLogHeader =
    "# i3demo --save-keys: a live session; replay it with --headless --keys FILE\n";
} // namespace

// Into NAME.partial, each line flushed as it comes, so that a run that is
// killed or crashes leaves its session so far; renamed to NAME by finish().
// A FIFO or a device is written directly.
KeyLog::KeyLog(std::filesystem::path target)
    : out_(std::in_place, std::move(target), record::OutputFile::Temporary::Partial) {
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
    // Rounds up to a whole tick: with 65536 cycles a tick, cycle 65536 gives 1 and 65537 gives 2.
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

std::vector<KeyEvent> KeyFeed::script_left() const {
    return {script_.begin() + static_cast<std::ptrdiff_t>(next_), script_.end()};
}

bool KeyFeed::feed_script(pc::Cycles now) {
    bool fed = false;
    while (next_ < script_.size() && pc::tick_due(script_[next_].tick) <= now) {
        // next_ moves on before the event is tried, so one that change() turns down, such as a
        // down of a key already held live, is used up and still counts as fed.
        const KeyEvent& e = script_[next_++];
        change(pc::tick_due(e.tick), *e.key, e.down);
        fed = true;
    }
    return fed;
}

// A live event first lets every script event due by its cycle go before
// it, so that the keyboard gets them all in time order.
bool KeyFeed::key_down(pc::Cycles at, const pc::KeyDef& key) {
    // Comes before feed_script(), since a branch has to drop the script events due by `at` before
    // they can be fed.
    branch_if(!holds(key));
    feed_script(at);
    return change(at, key, true);
}

bool KeyFeed::key_up(pc::Cycles at, const pc::KeyDef& key) {
    branch_if(holds(key));
    feed_script(at);
    return change(at, key, false);
}

bool KeyFeed::holds(const pc::KeyDef& key) const {
    return std::any_of(held_.begin(), held_.end(),
                       [&](const pc::KeyDef* k) { return same_key(*k, key); });
}

void KeyFeed::branch_if(bool takes) {
    if (!takes || !on_branch_) return;
    // Moved out and cleared first, so that f() runs once and may itself set a new callback.
    const std::function<void()> f = std::move(on_branch_);
    on_branch_ = nullptr;
    drop_script();
    f();
}

void KeyFeed::release_all(pc::Cycles at) {
    branch_if(!held_.empty());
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
        // Keeps the address, not a copy, so the KeyDef must outlive its stay in held_.
        held_.push_back(&key);
        keyboard_.key_down(at, key);
    } else {
        held_.erase(it);
        keyboard_.key_up(at, key);
    }
    if (log_) log_->add(script_tick(at), down, key);
    return true;
}

} // namespace input
