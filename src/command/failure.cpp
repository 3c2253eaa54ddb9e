#include "command/failure.h"

#include <string_view>

namespace host {

namespace {

constexpr std::string_view kOpenPrefix = ": cannot be opened (";
constexpr std::string_view kMissing = "No such file or directory";

std::string places(const std::vector<std::filesystem::path>& dirs) {
    if (dirs.empty()) return "the current folder";
    std::string s;
    for (std::size_t i = 0; i < dirs.size(); ++i)
        s += (i == 0 ? "" : i + 1 == dirs.size() ? " or " : ", ") + dirs[i].string();
    return s;
}

bool is_act(std::string_view file) {
    return file.size() > 4 && file.substr(file.size() - 4) == ".act";
}

} // namespace

std::string start_failure_line(const StartFailure& f) {
    const std::string head = "i3demo could not start: ";
    const std::string give = "--dir DIR or I3DEMO_DATA.";
    if (f.console.find("Error! in EMS") != std::string::npos || !f.xms_installed)
        return head + "the emulated PC has no XMS driver (--no-xms). Run it without --no-xms.";
    if (f.console.find("Error! in XMS") != std::string::npos)
        return head + "the emulated PC's " + std::to_string(f.xms_free_kb) +
               " KB of free extended memory are too little for the demo's 500 KB. Give "
               "--xms-kb 500 or more (the default is 16384).";
    const std::string where = places(f.looked_in);
    for (const std::string& reason : f.reasons) {
        const auto colon = reason.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        const std::string file = reason.substr(0, colon);
        const std::string_view rest = std::string_view(reason).substr(colon);
        if (rest.substr(0, kOpenPrefix.size()) == kOpenPrefix) {
            std::string why(rest.substr(kOpenPrefix.size()));
            if (!why.empty() && why.back() == ')') why.pop_back();
            if (why == kMissing)
                return head + file + " was not found in " + where + ". " +
                       (is_act(file) ? "Give a folder that holds back.pcx and the seven ACT "
                                       "files with " +
                                           give
                                     : "Give another folder with " + give);
            return head + file + " in " + where + " cannot be opened (" + why +
                   "). Check the file, or give another folder with " + give;
        }
        return head + file + " in " + where + " cannot be used" + std::string(rest) +
               ". Make it again (game15 act-info " + file +
               " says why), or give another "
               "folder with " +
               give;
    }
    return head + "the program stopped at start-up, in " + where + ".";
}

std::string start_failure_box(const StartFailure& f) {
    std::string text = start_failure_line(f) + "\n\n" + f.console;
    if (!text.empty() && text.back() != '\n') text += '\n';
    for (const std::string& r : f.reasons)
        text += r + "\n";
    return text;
}

} // namespace host
