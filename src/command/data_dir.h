// Where the demo's data is when --dir does not say: the first of these
// folders that holds back.pcx.
//
//   1. the current directory;
//   2. $I3DEMO_DATA (relative to the current directory), when set;
//   3. ../share/i3demo beside the executable's folder (an installed tree,
//      wherever it was installed or unpacked);
//   4. ../data beside the executable's folder (a build tree: bin/, data/).
//
// The executable is the one the kernel ran (/proc/self/exe), so no path is
// compiled in and a relocated tree finds its own data.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace command {

// What the search looks at; data_search_here() reads it from the process.
struct DataSearchInput {
    std::filesystem::path current;                   // the current directory, absolute
    std::optional<std::filesystem::path> env;        // $I3DEMO_DATA, when set and not empty
    std::optional<std::filesystem::path> executable; // the running program, absolute
};

DataSearchInput data_search_here();

// The folder of the running executable (through /proc/self/exe), when known.
std::optional<std::filesystem::path> executable_dir();

// The folders searched, in order, absolute and without "." or "..", each
// once.
std::vector<std::filesystem::path> data_places(const DataSearchInput& in);

struct DataChoice {
    // The machine's current directory: a folder that holds back.pcx, or "."
    // (the current directory) when none does or when it is the current one.
    std::filesystem::path dir = ".";
    // The one line to say, without the "i3demo: " prefix: "data from DIR"
    // when the data is elsewhere, a hint when none was found, nothing when
    // the current directory holds it.
    std::optional<std::string> note;
    // A set $I3DEMO_DATA that is not a folder: one line saying so (the
    // search goes on without it).
    std::optional<std::string> env_note;
    // Where the demo's files were looked for, to name in a start-up
    // failure: the folder chosen, or, when none holds back.pcx, every
    // folder searched that is there.
    std::vector<std::filesystem::path> looked_in;
};

DataChoice choose_data_dir(const DataSearchInput& in);

} // namespace command
