// A set: the demo's background and its seven acts, made from a folder of
// PNG pictures and act manifests (SRC) on one palette, as game15 build-set
// does. Kept apart from the command line so that the browser page builds
// with the same code.
//
// SRC holds back.png (320 x 200) and one manifest per act, named after the
// act (idle.toml, jump.toml, ... or the ACT file's own name, z0.toml, ...;
// .json for JSON), with the PNG frames it names. What SRC lacks is taken
// from the demo's own set, on the set's palette, with a line saying so.
#pragma once

#include "palette.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace tools {

struct SetAct {
    const char* name;     // the manifest's name without .toml: "jump"
    const char* act_file; // "z1.act"
    const char* what;     // "keypad 7: the jump"
};

// The demo's acts, in the order the program loads them (acts 0-6).
extern const SetAct kSetActs[7];

struct BuiltFile {
    std::string name; // back.pcx, z0.act, ...
    std::vector<std::uint8_t> bytes;
};

struct BuiltSet {
    std::vector<BuiltFile> files; // back.pcx first, then the acts in load order
    std::string summary;          // "one palette of 87 colours, every pixel exact"
};

// How the advice on colours tells the maker to pin a palette, and to stop
// pinning one, where the set is built: the command line's options, or the
// page's palette choice.
struct PaletteAdvice {
    std::string pin = "give --palette FILE";
    std::string unpin = "build without --palette";
};

// Builds the eight files. Every input is read and checked first: a bad one
// is an InputError. Notes and warnings go to `err`: what moved, one line for
// the background and one for the frames of all the acts, then the advice.
// `pinned` is --palette's, named `pinned_name` in messages.
BuiltSet build_set_files(const std::string& source, const std::optional<Palette>& pinned,
                         const std::string& pinned_name, std::ostream& err,
                         const PaletteAdvice& advice = {});

} // namespace tools
