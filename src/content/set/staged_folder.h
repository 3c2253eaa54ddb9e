// Where build-set and new-set write a set: whole or not at all.
//
// - A folder not there yet is made beside its place and renamed into it
//   when every file is written (OutputFolder).
// - Into a folder that exists, each file is first written whole to a
//   temporary beside the file it replaces (beside a link's target, for a
//   link), unnamed while it is written where the file system allows
//   (Linux's O_TMPFILE), so that a killed run leaves nothing behind. Only when every file is
//   written are they renamed over the old ones, one after another; should one of those renames
//   fail, the files already swapped are put back. A FIFO or a character device among the names is
//   written directly, once the rest is in place.
//
// So a failure at any point (a full disk, a file too large, a folder that
// cannot be written) leaves the old set as it was, with --force too.
#pragma once

#include "io.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tools {

class StagedFolder {
  public:
    // An existing folder that holds anything is refused unless `force`.
    StagedFolder(const std::string& dir, bool force);
    ~StagedFolder();
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    // `name` may hold folders ("jump/00.png"): they are made.
    void write(const std::string& name, std::span<const std::uint8_t> bytes);
    // Puts every file in place, or none (an InputError says why).
    void commit();

  private:
    struct Staged {
        std::filesystem::path temp, place; // temp empty: an unnamed file, still open as fd
        std::string shown;                 // the name as the user gave it
        int fd = -1;
    };
    struct Direct {
        std::string path;
        std::vector<std::uint8_t> bytes;
    };
    void discard();

    std::filesystem::path dir_;
    std::optional<OutputFolder> fresh_; // when the folder is new
    std::vector<Staged> staged_;
    std::vector<Direct> direct_;
    std::vector<std::filesystem::path> made_; // folders made on the way, the outer first
};

} // namespace tools
