// The i3demo command's options, each written once: its name and value, its
// help line, where it goes (a field of Options, or a recording of
// record/capture.h) and, for a window option that is kept, its key in the
// settings file. The command line (options.cpp), --help and the settings
// file (settings.cpp) all read this one table.
#pragma once

#include "command/options.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace command {

// How a setting's TOML value stands for its option.
enum class SettingKind {
    None,          // not a setting
    Number,        // a whole number within the option's range
    Text,          // a string, the option's value
    Flag,          // true: the flag; false: not it (still counts as said)
    FlagWhenFalse, // false: the flag (aspect = false is --no-aspect)
    List,          // a string, or an array of strings: each a value
    Folder,        // a string naming a folder, "~/" for the home folder
};

struct OptionDef {
    std::string name;  // "--scale"
    std::string arg;   // "N"; empty for a flag
    std::string help;  // what it does, for --help
    std::function<void(Options&, std::string_view)> apply;
    bool repeatable = false; // every value applies, in order (otherwise the last)
    bool window = false;     // has no effect on a headless run
    const char* short_name = nullptr;
    OutputMaker output = nullptr; // a recording: the format that writes it
    const char* setting = nullptr; // its key in the settings file
    SettingKind setting_kind = SettingKind::None;
    std::uint64_t lo = 0, hi = 0; // a number's range

    bool takes_value() const { return !arg.empty(); }
};

// Every option, in the order --help lists them.
const std::vector<OptionDef>& option_table();
// By its long or short name; nullptr for none.
const OptionDef* find_option(std::string_view name);
// By its key in the settings file; nullptr for none.
const OptionDef* find_setting(std::string_view key);
// Every setting's key, in the table's order.
std::vector<std::string> setting_keys();

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& names);

} // namespace command
