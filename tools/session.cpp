/*
 * Hosts the game library on an emulated machine and captures what it prints. The constructor wires
 * the two text sinks, makes the machine current and only then loads the program; call() afterwards
 * runs library code and translates a program exit into an InputError, using the text captured
 * during that call.
 */
#include "session.h"

#include "errors.h"
#include "game15/game15.h"

namespace tools {

namespace {

pc::MachineSettings settings_for(const std::string& current_dir) {
    pc::MachineSettings s;
    s.current_dir = current_dir.empty() ? "." : current_dir;
    return s;
}

// A console text as one line for a message: surrounding blanks and line
// breaks dropped.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \n\r\t");
    if (first == std::string::npos) return "";
    const auto last = s.find_last_not_of(" \n\r\t");
    return s.substr(first, last - first + 1);
}

} // namespace

LibrarySession::LibrarySession(const std::string& current_dir)
    : machine_(settings_for(current_dir)) {
    // Both callbacks hold `this`, so the session must stay at one address.
    machine_.set_console([this](std::string_view s) { console_.append(s); });
    machine_.set_diagnostics([this](std::string_view s) { diagnostics_.emplace_back(s); });
    current_.emplace(machine_);
    game15::load_program();
}

void LibrarySession::allocate_block() {
    call("", [] {
        game15::game_xms(500);
        game15::xms_ptr = game15::kActAreaStart;
    });
}

void LibrarySession::call(const std::string& file, const std::function<void()>& f,
                          const std::string& library_name) {
    // Marks where this call's output begins, so that text from earlier calls is not blamed on this
    // file.
    const std::size_t seen = diagnostics_.size();
    const std::size_t console_seen = console_.size();
    try {
        f();
    } catch (const pc::ProgramExit& e) {
        std::string why;
        if (diagnostics_.size() > seen) {
            // The latest diagnostic wins; console text is only the fallback, and the exit status
            // the last resort.
            why = diagnostics_.back();
            // The machine's diagnostic names the file as the library knows it.
            const std::string prefix = library_name + ": ";
            // With library_name "walk.act", "walk.act: too short" becomes "too short", since
            // InputError is given the file separately.
            if (!library_name.empty() && why.rfind(prefix, 0) == 0) why.erase(0, prefix.size());
            throw content::InputError(file, why);
        }
        why = trimmed(console_.substr(console_seen));
        if (why.empty()) why = "the game library ended with status " + std::to_string(e.status);
        throw content::InputError(file, why);
    }
}

} // namespace tools
