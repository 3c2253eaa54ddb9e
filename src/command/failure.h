// What a user reads when the demo cannot start: one line of what failed,
// where it looked and what to do, made from the program's console text and
// the machine's reasons (the lines "FILE: why" that it writes when a file
// is refused).
//
//   i3demo could not start: back.pcx was not found in /usr/share/i3demo.
//   Give another folder with --dir DIR or I3DEMO_DATA.
//
// (on one line). On standard error it follows the reasons.
//
// The message box of --gui-errors is for someone who started the demo from
// a menu, who has no command line to give options on: it says what to do
// from the desktop (the package to reinstall, the file to make readable,
// the menu entry's command to mend), then shows the console text as the
// program wrote it and the reasons, folded into lines a box can show.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace host {

struct StartFailure {
    std::string console;              // what the program wrote on its console
    std::vector<std::string> reasons; // the machine's lines, in order
    // The folders the demo's files were looked for in: the data folder, or,
    // when no folder held back.pcx, every folder searched that is there.
    std::vector<std::filesystem::path> looked_in;
    bool xms_installed = true;
    unsigned xms_free_kb = 0;
};

// The one line, without a line break.
std::string start_failure_line(const StartFailure& f);

// What to do from the desktop, in one paragraph (without line breaks).
std::string start_failure_advice(const StartFailure& f);

// The message box's text: the advice, the console text, the reasons; no
// line longer than kBoxWidth characters but a word that is longer.
constexpr std::size_t kBoxWidth = 64;
std::string start_failure_box(const StartFailure& f);

} // namespace host
