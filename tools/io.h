// Files in and out of the game15 command.
//
// Inputs are read whole into memory ("-" is standard input), so every check
// is made before anything is written. Outputs are written under a temporary
// name beside their final place and renamed when complete ("-" is standard
// output); an existing output is only replaced when --force was given.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

namespace tools {

// The streams a command talks to: standard input, output and error in the
// real command, string streams in the tests.
struct Streams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// How a path is named in messages ("<stdin>" / "<stdout>" for "-").
std::string display_name(const std::string& path, bool output = false);

// The most an input may hold: more than any picture, sheet or act the tools
// accept (a 4096 x 4096 RGBA sheet stored uncompressed is 64 MiB).
constexpr std::size_t kMaxInputBytes = std::size_t{128} << 20;

// The whole content of an input file, or of standard input for "-". A
// missing or unreadable file, or one larger than kMaxInputBytes, is an
// InputError naming it.
std::vector<std::uint8_t> read_input(const std::string& path, std::istream& in);

// Refuses an existing output unless `force` (status 1, naming --force).
void check_output(const std::string& path, bool force);

// Writes `bytes` as the output file: to a temporary name in the same folder,
// then renamed over `path`; "-" writes them to `out`.
void write_output(const std::string& path, std::span<const std::uint8_t> bytes, bool force,
                  std::ostream& out);

// Where a command writes a folder of files: straight into an existing
// folder (refused when it is not empty, unless `force`), or into a new
// folder beside it that is renamed into place by commit(), when every file
// is written; without commit() it is removed.
class OutputFolder {
  public:
    OutputFolder(const std::string& dir, bool force);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // `name` may hold folders ("jump/00.png"): they are made.
    void write(const std::string& name, std::span<const std::uint8_t> bytes);
    void commit();

  private:
    std::filesystem::path final_, folder_;
    bool temporary_ = false;
};

// Warnings go to standard error as "FILE: warning: what".
void warn(std::ostream& err, const std::string& file, const std::string& what);

} // namespace tools
