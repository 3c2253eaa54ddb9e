// How the game15 command fails: a bad input ends it with status 1 and one
// line naming the file and what is wrong; a bad command line with status 2.
#pragma once

#include <stdexcept>
#include <string>

namespace tools {

constexpr int kStatusOk = 0;
constexpr int kStatusBadInput = 1;
constexpr int kStatusUsage = 2;

// A bad input file (or an output that may not be written): status 1. The
// message is the whole line, "FILE: what is wrong".
class InputError : public std::runtime_error {
  public:
    InputError(const std::string& file, const std::string& what)
        : std::runtime_error(file.empty() ? what : file + ": " + what),
          message_(file.empty() ? what : file + ": " + what) {}
    // The whole line, a NUL of a name included (what() ends at the first).
    const std::string& message() const { return message_; }

  private:
    std::string message_;
};

// A command line that cannot be carried out: status 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace tools
