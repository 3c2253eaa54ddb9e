// Files in and out of the game15 command.
//
// Inputs are read whole into memory ("-" is standard input), each kind up to
// a bound checked while it is read, so every check is made before anything
// is written. Outputs go through host::OutputFile ("-" is standard output):
// a file is written to a temporary in its folder and renamed over it when
// complete, a link's target is written and the link kept, a FIFO or a
// character device is written directly; an existing file is only replaced
// when --force was given.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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

// A folder's name without the trailing slashes that name the same folder:
// "myset/" is "myset" (and "/" stays "/").
std::string folder_path(std::string path);

// The most an input may hold: more than any picture, sheet or act the tools
// accept (a 4096 x 4096 RGBA sheet stored uncompressed is 64 MiB).
constexpr std::size_t kMaxInputBytes = std::size_t{128} << 20;
// The most a manifest or a sheet's JSON may hold: a manifest of 50 frames,
// or a sheet's description of them, is a few tens of kilobytes.
constexpr std::size_t kMaxTextBytes = std::size_t{1} << 20;

// The whole content of an input file, or of standard input for "-". A
// missing or unreadable file, or one larger than `max_bytes`, is an
// InputError naming it.
std::vector<std::uint8_t> read_input(const std::string& path, std::istream& in,
                                     std::size_t max_bytes = kMaxInputBytes);

// While an InputWatch lives, read_input reads only files inside `folder`
// (once ".", ".." and links are resolved): any other path is refused before
// it is looked at, as the InputError "PATH: why". Each file admitted is told
// to `on_read` before it is read. The page's studio holds one over a build, so that a set is
// made of the files the maker gave and nothing else. Watches nest: the
// innermost rules.
class InputWatch {
  public:
    using OnRead = std::function<void(const std::string& path)>;
    InputWatch(const std::filesystem::path& folder, std::string why, OnRead on_read = {});
    ~InputWatch();
    InputWatch(const InputWatch&) = delete;
    InputWatch& operator=(const InputWatch&) = delete;

    // Admits the one file `path` too, outside the folder (the page's
    // palette file, given beside the set).
    void also_admit(const std::filesystem::path& path);

    bool holds(const std::filesystem::path& path) const;
    // Refuses `path` unless it holds it, then tells on_read.
    void admit(const std::string& path) const;

  private:
    std::filesystem::path folder_;
    std::vector<std::filesystem::path> also_;
    std::string why_;
    OnRead on_read_;
    InputWatch* outer_;
};

// Refuses an existing output file unless `force` (status 1, naming
// --force), and any output that is not a file, a FIFO or a character
// device.
void check_output(const std::string& path, bool force);

// Writes `bytes` as the output file (see above); "-" writes them to `out`,
// whose owner checks it (as the command does its standard output).
// `shown` names the output in messages when it is not `path`.
void write_output(const std::string& path, std::span<const std::uint8_t> bytes, bool force,
                  std::ostream& out, const std::string& shown = {});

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

// Whether `path` lies inside `folder`, both made absolute and their links
// followed (a name that leads out by a link does not).
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

// Warnings go to standard error as "FILE: warning: what".
void warn(std::ostream& err, const std::string& file, const std::string& what);

} // namespace tools
