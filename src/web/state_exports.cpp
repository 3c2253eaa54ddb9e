// The state panel's calls (page/learners.js): what the machine and the
// library hold now, and a step of the paused clock. Called as
// Module._name() while the program sleeps in a wait; they never throw.
#include "web/page_run.h"
#include "web/state_view.h"

#include <emscripten.h>

#include <string>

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

// One tick on while paused (PageRun::step).
EMSCRIPTEN_KEEPALIVE void web_step() {
    if (web::PageRun* run = web::current_run()) run->step();
}

} // extern "C"
