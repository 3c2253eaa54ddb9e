/*
 * Parses JSON while a callback watches each event, so that input nested too deeply or with too
 * many keys is refused during the parse, not after the whole tree is built. Refusals and syntax
 * errors both reach the caller as an InputError naming the input.
 */
#include "json_text.h"

#include "errors.h"

#include "record/printable.h"

#include <vector>

namespace tools {

using Json = nlohmann::ordered_json;

// A frames_limit of 0 turns the frame count off.
Json parse_json_text(std::string_view text, const std::string& display, std::size_t frames_limit) {
    struct Open {
        std::size_t keys = 0;
        bool frames = false;
    };
    // The objects now open, innermost last, so a key is counted for its own object. Repeated keys
    // count each time.
    std::vector<Open> open;
    std::string top_key; // the latest key of the top object
    const Json::parser_callback_t check = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (depth > kMaxJsonDepth)
            throw InputError(display,
                             "nests values more than " + std::to_string(kMaxJsonDepth) + " deep");
        switch (event) {
        case Json::parse_event_t::object_start:
            // The top object starts at depth 0 and its members' values at depth 1, so only an
            // object directly under "frames" is marked; an array there is not counted.
            open.push_back({0, frames_limit && depth == 1 && top_key == "frames"});
            break;
        case Json::parse_event_t::object_end:
            if (!open.empty()) open.pop_back();
            break;
        case Json::parse_event_t::key:
            if (depth == 1 && parsed.is_string()) top_key = parsed.get<std::string>();
            if (!open.empty()) {
                Open& o = open.back();
                ++o.keys;
                // Tested before the general limit, so that too many frames get their own message.
                if (o.frames && o.keys > frames_limit)
                    throw InputError(display, "has more than the " + std::to_string(frames_limit) +
                                                  " frames an act can have");
                if (o.keys > kMaxJsonKeys)
                    throw InputError(display, "has an object of more than " +
                                                  std::to_string(kMaxJsonKeys) + " keys");
            }
            break;
        default:
            break;
        }
        return true;
    };
    try {
        return Json::parse(text, check);
    } catch (const Json::exception& e) {
        throw InputError(display, "is not valid JSON: " + host::printable(e.what()));
    }
}

} // namespace tools
