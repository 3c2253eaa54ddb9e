/*
 * Words a failed start for the user. cause_of boils the console text, the XMS state and the file
 * reasons down to one Cause. start_failure_line and start_failure_advice each switch on that
 * cause, the first answering with command options, the second with changes to a launcher or a
 * reinstall. start_failure_box puts the advice above the raw console text and reasons, then folds
 * the whole to the box's width.
 */
#include "command/failure.h"

#include <string_view>

namespace host {

namespace {

// These two are matched against the text of the reasons, so they must agree with it letter for
// letter. A reason worded otherwise is taken as Unusable, or as Unopenable when only the part in
// brackets differs.
constexpr std::string_view kOpenPrefix = ": cannot be opened (";
constexpr std::string_view kMissing = "No such file or directory";
constexpr std::string_view kHead = "i3demo could not start: ";

std::string places(const std::vector<std::filesystem::path>& dirs) {
    if (dirs.empty()) return "the current folder";
    std::string s;
    // Three folders read "/a, /b or /c".
    for (std::size_t i = 0; i < dirs.size(); ++i)
        s += (i == 0 ? "" : i + 1 == dirs.size() ? " or " : ", ") + dirs[i].string();
    return s;
}

bool is_act(std::string_view file) {
    // The case of the letters counts, and a bare ".act" with no name before it is refused.
    return file.size() > 4 && file.substr(file.size() - 4) == ".act";
}

// What stopped the start, as the failure's text shows it.
struct Cause {
    enum Kind { NoXms, LittleXms, Missing, Unopenable, Unusable, Other } kind = Other;
    std::string file; // Missing, Unopenable, Unusable
    std::string why;  // Unopenable: the system's reason; Unusable: ": what is wrong"
};

Cause cause_of(const StartFailure& f) {
    // Memory is looked at before the files, so an XMS failure wins even when there are file
    // reasons too.
    if (f.console.find("Error! in EMS") != std::string::npos || !f.xms_installed)
        return {Cause::NoXms, "", ""};
    if (f.console.find("Error! in XMS") != std::string::npos) return {Cause::LittleXms, "", ""};
    for (const std::string& reason : f.reasons) {
        const auto colon = reason.find(':');
        // A reason without a file name before its colon can't be blamed on a file; the next one is
        // tried. The first that has a name decides.
        if (colon == std::string::npos || colon == 0) continue;
        const std::string file = reason.substr(0, colon);
        // The colon stays in rest, both to match kOpenPrefix and so that an Unusable cause can be
        // set straight after "cannot be used" or "is damaged".
        const std::string_view rest = std::string_view(reason).substr(colon);
        if (rest.substr(0, kOpenPrefix.size()) == kOpenPrefix) {
            std::string why(rest.substr(kOpenPrefix.size()));
            // "a.act: cannot be opened (Permission denied)" leaves file "a.act" and why
            // "Permission denied".
            if (!why.empty() && why.back() == ')') why.pop_back();
            if (why == kMissing) return {Cause::Missing, file, ""};
            return {Cause::Unopenable, file, why};
        }
        return {Cause::Unusable, file, std::string(rest)};
    }
    return {};
}

// `text` with each line longer than `width` folded at its spaces (a word
// longer than that stands alone); shorter lines as they are.
std::string folded(const std::string& text, std::size_t width) {
    std::string out;
    std::size_t start = 0;
    // The <= gives a text that ends in a newline one more pass, over an empty last line, which
    // ends the loop through last.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        std::string_view line(text.data() + start, end - start);
        while (line.size() > width) {
            // The search includes position width itself, as the space there is dropped: at width
            // 11 "hello brave world" gives "hello brave" and "world".
            std::size_t cut = line.rfind(' ', width);
            // No space to cut at, or only a leading one that would give an empty line: the cut
            // moves to the first space from width on, and the long word stays whole.
            if (cut == std::string_view::npos || cut == 0) cut = line.find(' ', width);
            if (cut == std::string_view::npos) break;
            out += line.substr(0, cut);
            out += '\n';
            line.remove_prefix(cut + 1);
        }
        out += line;
        if (last) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

} // namespace

std::string start_failure_line(const StartFailure& f) {
    const std::string head(kHead);
    const std::string give = "--dir DIR or I3DEMO_DATA.";
    const std::string where = places(f.looked_in);
    const Cause c = cause_of(f);
    switch (c.kind) {
    case Cause::NoXms:
        return head + "the emulated PC has no XMS driver (--no-xms). Run it without --no-xms.";
    case Cause::LittleXms:
        return head + "the emulated PC's " + std::to_string(f.xms_free_kb) +
               " KB of free extended memory are too little for the demo's 500 KB. Give "
               "--xms-kb 500 or more (the default is 16384).";
    case Cause::Missing:
        return head + c.file + " was not found in " + where + ". " +
               (is_act(c.file) ? "Give a folder that holds back.pcx and the seven ACT files with " +
                                     give
                               : "Give another folder with " + give);
    case Cause::Unopenable:
        return head + c.file + " in " + where + " cannot be opened (" + c.why +
               "). Check the file, or give another folder with " + give;
    case Cause::Unusable:
        return head + c.file + " in " + where + " cannot be used" + c.why +
               ". Make it again (game15 act-info " + c.file +
               " says why), or give another folder with " + give;
    case Cause::Other:
        break;
    }
    return head + "the program stopped at start-up, in " + where + ".";
}

std::string start_failure_advice(const StartFailure& f) {
    const std::string head(kHead);
    const std::string where = places(f.looked_in);
    // It starts without a verb, so that it fits after both "Reinstall " and "or reinstall ".
    const std::string package =
        "the i3demo package (from the software centre, or with "
        "\"sudo apt install --reinstall i3demo\"), which puts the demo's files back";
    const std::string reinstall = "Reinstall " + package;
    const Cause c = cause_of(f);
    switch (c.kind) {
    case Cause::NoXms:
        return head +
               "the emulated PC has no XMS driver, because the command that started it "
               "gives --no-xms. Take --no-xms out of that command (the Exec line of the menu "
               "entry or launcher that started it).";
    case Cause::LittleXms:
        return head + "the emulated PC's " + std::to_string(f.xms_free_kb) +
               " KB of free extended memory are too little for the demo's 500 KB, because the "
               "command that started it gives --xms-kb " +
               std::to_string(f.xms_free_kb) +
               ". Take that out of the command (the Exec line of the menu entry or launcher "
               "that started it), or give 500 or more.";
    case Cause::Missing:
        return head + c.file + " was not found in " + where + ". " + reinstall + ".";
    case Cause::Unopenable:
        return head + c.file + " in " + where + " cannot be opened (" + c.why +
               "). Make sure that you can read that file, or reinstall " + package + ".";
    case Cause::Unusable:
        return head + c.file + " in " + where + " is damaged" + c.why + ". " + reinstall +
               ", " + c.file + " among them.";
    case Cause::Other:
        break;
    }
    return head + "the program stopped at start-up, in " + where + ". " + reinstall + ".";
}

std::string start_failure_box(const StartFailure& f) {
    std::string text = start_failure_advice(f) + "\n\n" + f.console;
    // Without this newline the first reason would run on from the console's last line.
    if (!text.empty() && text.back() != '\n') text += '\n';
    for (const std::string& r : f.reasons)
        text += r + "\n";
    // Folding comes last so that console text and reasons are held to the width as well as the
    // advice.
    return folded(text, kBoxWidth);
}

} // namespace host
