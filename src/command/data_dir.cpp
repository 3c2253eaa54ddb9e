/*
 * Picks the folder the demo's data is read from. data_search_here takes the current directory, the
 * environment variable and the executable's path from the process into one value, and the rest
 * works from that value and the file system. data_places turns it into an ordered list of distinct
 * folders, and choose_data_dir takes the first that holds back.pcx or words a hint. Both rely on
 * the current directory being entry 0 of that list.
 */
#include "command/data_dir.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace command {

namespace fs = std::filesystem;

namespace {

// Absolute, without "." or ".." and without a trailing separator.
fs::path normal(const fs::path& base, const fs::path& p) {
    // An absolute p replaces base altogether. The work is on the text alone, so symbolic links are
    // not followed.
    fs::path n = (base / p).lexically_normal();
    // "/data/" has an empty filename and becomes "/data", so that both spellings compare equal in
    // data_places. The root "/" has no relative part and stays.
    if (n.has_relative_path() && !n.has_filename()) n = n.parent_path();
    return n;
}

bool holds_data(const fs::path& dir) {
    // With an error code, a folder that is missing or can't be read counts as a no instead of
    // throwing.
    std::error_code ec;
    return fs::is_regular_file(dir / "back.pcx", ec);
}

bool is_folder(const fs::path& dir) {
    std::error_code ec;
    return fs::is_directory(dir, ec);
}

} // namespace

DataSearchInput data_search_here() {
    DataSearchInput in;
    std::error_code ec;
    in.current = fs::current_path(ec);
    if (ec) in.current = "."; // a folder since removed: looked at as "." still
    if (const char* env = std::getenv("I3DEMO_DATA"); env && *env) in.env = fs::path(env);
    if (const fs::path exe = fs::read_symlink("/proc/self/exe", ec); !ec && exe.is_absolute())
        in.executable = exe;
    return in;
}

std::optional<fs::path> executable_dir() {
    const DataSearchInput in = data_search_here();
    if (!in.executable) return std::nullopt;
    return in.executable->parent_path();
}

std::vector<fs::path> data_places(const DataSearchInput& in) {
    std::vector<fs::path> places;
    auto add = [&](const fs::path& p) {
        const fs::path n = normal(in.current, p);
        // The first mention keeps its rank: I3DEMO_DATA=. adds nothing after the current
        // directory.
        if (std::find(places.begin(), places.end(), n) == places.end()) places.push_back(n);
    };
    add(in.current);
    if (in.env) add(*in.env);
    if (in.executable) {
        const fs::path bin = in.executable->parent_path();
        // For /opt/x/bin/i3demo these give /opt/x/share/i3demo and /opt/x/data.
        add(bin / ".." / "share" / "i3demo");
        add(bin / ".." / "data");
    }
    return places;
}

DataChoice choose_data_dir(const DataSearchInput& in) {
    const std::vector<fs::path> places = data_places(in);
    DataChoice choice;
    // The loop below would pass over such a folder silently, so it is reported here.
    if (in.env && !is_folder(normal(in.current, *in.env)))
        choice.env_note =
            "I3DEMO_DATA=" + in.env->string() + " is not a folder; it is not searched";
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (!holds_data(places[i])) continue;
        choice.looked_in = {places[i]};
        // The current directory is places[0]: it stays ".", unsaid.
        if (i > 0) {
            choice.dir = places[i];
            choice.note = "data from " + places[i].string();
        }
        return choice;
    }
    // Nothing found: the run goes on here (the program says "File Not Find
    // File !!"), and the hint names only the folders that are there.
    std::string nor;
    std::vector<fs::path> there;
    for (std::size_t i = 1; i < places.size(); ++i)
        if (is_folder(places[i])) there.push_back(places[i]);
    choice.looked_in = {places[0]};
    choice.looked_in.insert(choice.looked_in.end(), there.begin(), there.end());
    // Two folders read ", nor in /a or in /b", three ", nor in /a, in /b or in /c".
    for (std::size_t i = 0; i < there.size(); ++i)
        nor += (i == 0                  ? ", nor in "
                : i + 1 == there.size() ? " or in "
                                        : ", in ") +
               there[i].string();
    choice.note = "no back.pcx here" + nor + "; give the data directory with --dir or I3DEMO_DATA";
    if (there.empty())
        choice.note->append(" (a source tree builds the demo's data into build/data with `make`)");
    return choice;
}

} // namespace command
