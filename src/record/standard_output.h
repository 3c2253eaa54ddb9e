// Standard output, checked. What a program writes there (the demo's
// console text, --help) goes through write_standard_output, which keeps
// the reason of the first write that failed (a full disk; a closed pipe
// when SIGPIPE is ignored), so that the program can say so at its end
// instead of reporting lost output as success.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace record {

// Writes and flushes `text` to stdout.
void write_standard_output(std::string_view text);

// After a last flush: why standard output lost something, or nothing when
// all of it went out. A standard output that is not open at all (a program
// started from a desktop menu may have none) loses nothing anyone could
// read, and is not a failure.
std::optional<std::string> standard_output_failure();

} // namespace record
