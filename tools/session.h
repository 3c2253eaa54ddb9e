// The game library, run for a tool: an emulated PC made current with the
// program loaded, whose console lines and diagnostics never reach the
// tool's own output. The library's loaders end the program on a bad file
// (pc::ProgramExit); `call` turns that into an InputError carrying what the
// machine reported.
#pragma once

#include "pc/machine.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tools {

class LibrarySession {
  public:
    // `current_dir` is the machine's current directory, where the library's
    // loaders open their files.
    explicit LibrarySession(const std::string& current_dir = ".");
    LibrarySession(const LibrarySession&) = delete;
    LibrarySession& operator=(const LibrarySession&) = delete;

    // The game's extended-memory block as the demo's start-up makes it
    // (game_xms with 500 KB, the act cursor at 100000), without the rest of
    // the start-up: no mode change, no interrupt handler.
    void allocate_block();

    // Runs library code; an end of the program becomes an InputError for
    // `file`, which the library knows as `library_name` (the name it was
    // given, relative to the machine's current directory).
    void call(const std::string& file, const std::function<void()>& f,
              const std::string& library_name = "");

    const std::string& console() const { return console_; }
    const std::vector<std::string>& diagnostics() const { return diagnostics_; }

  private:
    pc::Machine machine_;
    std::optional<pc::CurrentMachine> current_;
    std::string console_;
    std::vector<std::string> diagnostics_;
};

} // namespace tools
