/*
 * Writes to standard output and keeps, for the whole process, the errno of the first failure,
 * which standard_output_failure turns into text at the end.
 */
#include "record/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace record {

namespace {

int first_error = 0;

void note_failure(int e) {
    if (!first_error) first_error = e ? e : EIO;
}

} // namespace

void write_standard_output(std::string_view text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) note_failure(errno);
    errno = 0;
    if (std::fflush(stdout) != 0) note_failure(errno);
}

std::optional<std::string> standard_output_failure() {
    errno = 0;
    if (std::fflush(stdout) != 0) note_failure(errno);
    // The stream's error flag also shows failed writes made elsewhere; with errno still 0 they
    // count as EIO.
    if (std::ferror(stdout)) note_failure(errno);
    if (!first_error || first_error == EBADF) return std::nullopt;
    return std::string(std::strerror(first_error));
}

} // namespace record
