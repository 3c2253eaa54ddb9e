// The state panel's calls (page/learners.js): what the machine and the
// library hold now, and a step of the paused clock. Called as
// Module._name() while the program sleeps in a wait; they never throw.
#include "web/page_run.h"
#include "web/state_view.h"

#include <emscripten.h>

#include <string>
#include <vector>

extern "C" {

// The state as JSON (see state_view.h), NUL-terminated, valid until the next
// call; "null" when no run has begun.
EMSCRIPTEN_KEEPALIVE const char* web_state() {
    static std::string json;
    web::PageRun* run = web::current_run();
    try {
        json = run ? web::state_json(run->machine()) : "null";
    } catch (...) {
        json = "null";
    }
    return json.c_str();
}

// The state's items that changed since the last call (all of them when
// `all` is 1), one "name\tvalue\n" line each (see state_view.h's
// state_items), NUL-terminated, valid until the next call; "" before a run.
EMSCRIPTEN_KEEPALIVE const char* web_state_changes(int all) {
    static std::string out;
    static std::vector<std::string> sent;
    out.clear();
    web::PageRun* run = web::current_run();
    if (!run) return out.c_str();
    try {
        const std::vector<web::StateItem> items = web::state_items(run->machine());
        if (all || sent.size() != items.size()) sent.assign(items.size(), std::string(1, '\n'));
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].value == sent[i]) continue;
            sent[i] = items[i].value;
            out.append(items[i].name).append(1, '\t').append(items[i].value).append(1, '\n');
        }
    } catch (...) {
        out.clear();
        sent.clear();
    }
    return out.c_str();
}

// One tick on while paused (PageRun::step).
EMSCRIPTEN_KEEPALIVE void web_step() {
    if (web::PageRun* run = web::current_run()) run->step();
}

} // extern "C"
