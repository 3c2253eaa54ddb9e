// Reading what a run is given from the host's small files whole, bounded
// while it is read (pc::read_host_file): a file holds at most the bound it
// is read with, checked chunk by chunk, so that /dev/zero or an endless
// pipe never fills memory.
//
// A small file that the command reads whole (its settings, the window's
// kept size, the desktop's user-dirs.dirs) is besides opened without
// blocking (O_NONBLOCK: a FIFO without a writer does not hang the open) and
// read only when it is a regular file: a FIFO, a device or /dev/zero is
// refused at once.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace host {

// The small file `path` whole, or nothing and why in `why` (in the
// system's words, "No such file or directory"; or "is a folder, not a
// file", "is not a regular file", "holds more than
// N KiB").
std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t limit,
                                           std::string& why);

} // namespace host
