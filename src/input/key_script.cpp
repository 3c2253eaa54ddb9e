#include "input/key_script.h"

#include "record/printable.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace host {

namespace {

constexpr std::size_t kMaxLine = 4096;

// Far more than a session of hours has, and few enough to sort in a few
// tens of megabytes.
constexpr std::size_t kMaxEvents = std::size_t{1} << 20;

// Splits at runs of spaces and tabs, so leading, trailing and repeated blanks give no empty
// fields. The results are views into the caller's text and last only as long as it does.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

} // namespace

bool same_key(const pc::KeyDef& a, const pc::KeyDef& b) {
    // Compares the make bytes, not addresses or names, so two entries with equal bytes count as
    // one key. The lengths are compared first because std::equal reads as many bytes from b as a
    // has.
    return a.make_len == b.make_len && std::equal(a.make, a.make + a.make_len, b.make);
}

std::vector<KeyEvent> parse_key_script(std::string_view script, const std::string& file_name) {
    auto error = [&](std::size_t line, const std::string& why) {
        return KeyScriptError(printable(file_name) + ":" + std::to_string(line) + ": " + why);
    };
    std::vector<KeyEvent> events;
    std::size_t number = 0;
    std::size_t pos = 0;
    while (pos < script.size()) {
        // One line, without its newline; a last line may have none.
        std::size_t eol = script.find('\n', pos);
        if (eol == std::string_view::npos) eol = script.size();
        std::string_view text = script.substr(pos, eol - pos);
        pos = eol + 1;
        ++number;
        if (text.size() > kMaxLine)
            throw error(number, "line longer than " + std::to_string(kMaxLine) + " bytes");
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (const auto hash = text.find('#'); hash != std::string_view::npos)
            text = text.substr(0, hash);
        const std::vector<std::string_view> f = fields(text);
        if (f.empty()) continue;
        if (f.size() != 3)
            throw error(number, "expected 'TICK ACTION KEY', found " + std::to_string(f.size()) +
                                    " field(s)");
        std::uint64_t tick = 0;
        const auto [end, ec] = std::from_chars(f[0].data(), f[0].data() + f[0].size(), tick);
        const bool digits =
            std::all_of(f[0].begin(), f[0].end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || ec != std::errc() || end != f[0].data() + f[0].size() ||
            tick > 4294967295ull)
            throw error(number,
                        "tick '" + printable(f[0]) + "' is not a number from 0 to 4294967295");
        // Exactly kMaxEvents are taken; a tap is two events.
        if (events.size() + (f[1] == "tap" ? 2 : 1) > kMaxEvents)
            throw error(number, "more than " + std::to_string(kMaxEvents) +
                                    " key events, more than a key script may hold");
        const pc::KeyDef* key = pc::key_by_name(f[2]);
        if (!key) throw error(number, "unknown key '" + printable(f[2]) + "'");
        if (f[1] == "down") {
            events.push_back({tick, true, key, number});
        } else if (f[1] == "up") {
            events.push_back({tick, false, key, number});
        } else if (f[1] == "tap") {
            events.push_back({tick, true, key, number});
            events.push_back({tick + 1, false, key, number});
        } else {
            throw error(number, "action '" + printable(f[1]) + "' is not down, up or tap");
        }
    }
    // Due order: by tick, then by line. No two events share both (a tap's
    // up is a tick after its down), so a plain sort, which needs no room
    // of its own, gives the one order.
    std::sort(events.begin(), events.end(), [](const KeyEvent& a, const KeyEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.line < b.line;
    });

    // The script is a list of physical actions.
    std::vector<const pc::KeyDef*> held;
    for (const KeyEvent& e : events) {
        auto it = std::find_if(held.begin(), held.end(),
                               [&](const pc::KeyDef* k) { return same_key(*k, *e.key); });
        if (e.down) {
            if (it != held.end())
                throw error(e.line, "key '" + pc::key_script_name(*e.key) +
                                        "' is already down at tick " + std::to_string(e.tick));
            held.push_back(e.key);
        } else {
            if (it == held.end())
                throw error(e.line, "key '" + pc::key_script_name(*e.key) +
                                        "' is not down at tick " + std::to_string(e.tick));
            held.erase(it);
        }
    }
    return events;
}

} // namespace host
