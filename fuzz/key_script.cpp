// The key-script parser on arbitrary text.
//
// Checked: an error is one "fuzz.keys:LINE: reason" message, with no
// control byte in it; a script that
// parses gives events in due order (tick, then line), ticks inside the
// documented range, each key going down only while up and up only while
// down; and the events written back as a script parse to the same events.
#include "fuzz_support.h"

#include "input/key_script.h"

#include <cctype>
#include <string>

namespace {

void check_error(const std::string& message) {
    const std::string prefix = "fuzz.keys:";
    FUZZ_CHECK(message.compare(0, prefix.size(), prefix) == 0);
    std::size_t at = prefix.size();
    const std::size_t digits = at;
    while (at < message.size() && std::isdigit(static_cast<unsigned char>(message[at])))
        ++at;
    FUZZ_CHECK(at > digits && message.compare(at, 2, ": ") == 0 && message.size() > at + 2);
    FUZZ_CHECK(message.find('\n') == std::string::npos);
    // Outside bytes are shown escaped: nothing reaches a terminal raw.
    for (const char c : message)
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<input::KeyEvent> events;
    try {
        events = input::parse_key_script(text, "fuzz.keys");
    } catch (const input::KeyScriptError& e) {
        check_error(e.what());
        return 0;
    }
    std::vector<const pc::KeyDef*> held;
    std::string again;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const input::KeyEvent& e = events[i];
        FUZZ_CHECK(e.key != nullptr && e.line >= 1);
        FUZZ_CHECK(e.tick <= 4294967296ull);
        if (i > 0) {
            const input::KeyEvent& p = events[i - 1];
            FUZZ_CHECK(p.tick < e.tick || (p.tick == e.tick && p.line <= e.line));
        }
        std::size_t k = 0;
        while (k < held.size() && !input::same_key(*held[k], *e.key))
            ++k;
        FUZZ_CHECK(e.down == (k == held.size()));
        if (e.down)
            held.push_back(e.key);
        else
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
        // A tap's up may fall on tick 4294967296, which a line cannot say.
        if (e.tick > 4294967295ull) return 0;
        again += std::to_string(e.tick) + (e.down ? " down " : " up ") +
                 pc::key_script_name(*e.key) + "\n";
    }
    const std::vector<input::KeyEvent> reparsed = input::parse_key_script(again, "again.keys");
    FUZZ_CHECK(reparsed.size() == events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        FUZZ_CHECK(reparsed[i].tick == events[i].tick && reparsed[i].down == events[i].down);
        FUZZ_CHECK(input::same_key(*reparsed[i].key, *events[i].key));
    }
    return 0;
}
