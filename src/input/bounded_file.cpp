/*
 * Reads a file through pc::read_host_file and turns each way the read can end into either the
 * contents or a short phrase giving the reason.
 */
#include "input/bounded_file.h"

#include "pc/host_file.h"

#include <cerrno>
#include <cstring>

namespace host {

namespace {

std::string size_words(std::size_t bytes) {
    // The shifts round down: 65536 gives "64 KiB", one and a half MiB gives "1 MiB", and a limit
    // under 1024 gives "0 KiB".
    return bytes >= (std::size_t{1} << 20) ? std::to_string(bytes >> 20) + " MiB"
                                           : std::to_string(bytes >> 10) + " KiB";
}

} // namespace

std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t limit,
                                           std::string& why) {
    pc::FileRefusal refusal;
    const pc::BoundedRead r = pc::read_host_file(path, limit, refusal);
    switch (r.end) {
    case pc::BoundedRead::End::Read:
        return std::string(r.bytes.begin(), r.bytes.end());
    case pc::BoundedRead::End::TooLarge:
        why = "holds more than " + size_words(limit);
        break;
    case pc::BoundedRead::End::Failed:
        // Error 0 would be worded as success, so EIO stands in for it.
        why = std::strerror(r.error ? r.error : EIO);
        break;
    case pc::BoundedRead::End::Refused:
        why = refusal.error == EISDIR ? "is a folder, not a file"
              : refusal.error == 0    ? "is not a regular file"
                                      : std::strerror(refusal.error);
        break;
    }
    return std::nullopt;
}

} // namespace host
