#include "headless/settings.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>

namespace host {

namespace fs = std::filesystem;

namespace {

// A key's value, in the words of its option on the command line.
struct Bad {
    std::string why;
};

std::string string_of(const toml::node& n) {
    if (const auto s = n.value<std::string>()) return *s;
    throw Bad{"expected a string"};
}

// value_exact makes no conversion, so `integer = 1` is an error and not true.
bool bool_of(const toml::node& n) {
    if (const auto b = n.value_exact<bool>()) return *b;
    throw Bad{"expected true or false"};
}

// The option's own complaint, without the option's name before it.
std::string without_option(const std::string& why, const std::string& option) {
    // Notes already name the key, so "--scale: expected a whole number..." loses its first nine
    // characters; a text without the prefix stays as it is.
    const std::string prefix = option + ": ";
    return why.rfind(prefix, 0) == 0 ? why.substr(prefix.size()) : why;
}

// The lines of `text`, each without its line break.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        lines.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

// The line to leave out for an error found at line `line` (from 1): that
// line, or, when it is empty or past the end (an array or a string left
// open finds its error there), the last line before it that is not; with
// `text` less that line (emptied, so that every line keeps its number).
// Nothing when there is none.
std::optional<std::size_t> leave_out(std::string& text, std::size_t line) {
    const std::vector<std::string_view> lines = lines_of(text);
    std::size_t n = std::min(line, lines.size());
    while (n > 0 && lines[n - 1].find_first_not_of(" \t\r") == std::string_view::npos)
        --n;
    if (n == 0) return std::nullopt;
    std::string rest;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i + 1 != n) rest += lines[i];
        rest += '\n';
    }
    text = std::move(rest);
    return n;
}

// The settings of `text` as TOML, with every line that breaks the syntax
// left out (and said in `notes`): toml++ stops at the first error, and one
// mistyped line is no reason to lose the others. Nothing when the file
// cannot be read so (more mistakes than a hand-kept file has, or one that
// no line's leaving out mends).
std::optional<toml::table> parse_keeping_good_lines(std::string text, const std::string& name,
                                                    std::vector<std::string>& notes) {
    constexpr int kMostSkipped = 16;
    std::vector<std::string> skipped;
    for (int tries = 0;; ++tries) {
        try {
            toml::table table = toml::parse(text, name);
            notes.insert(notes.end(), skipped.begin(), skipped.end());
            return table;
        } catch (const toml::parse_error& e) {
            const std::size_t at = e.source().begin.line;
            const std::string where = name + ":" + std::to_string(at) + ": ";
            const std::string what(e.description());
            const std::optional<std::size_t> left_out =
                tries < kMostSkipped ? leave_out(text, at) : std::nullopt;
            if (!left_out) {
                notes.push_back(where + what + "; the file is not used");
                return std::nullopt;
            }
            skipped.push_back(where + what + "; line " + std::to_string(*left_out) +
                              " is not used, the others are");
        }
    }
}

} // namespace

std::optional<fs::path> settings_path(const XdgEnvironment& env) {
    if (env.config_home) return *env.config_home / "i3demo" / "i3demo.toml";
    if (env.home) return *env.home / ".config" / "i3demo" / "i3demo.toml";
    return std::nullopt;
}

fs::path expand_home(const std::string& path, const XdgEnvironment& env) {
    // Only a bare "~" or a leading "~/" counts, so "~bob/x" stays as written. substr(2) drops the
    // slash as well, because joining an absolute "/Shots" would replace the home folder instead of
    // going below it.
    if (env.home && (path == "~" || path.rfind("~/", 0) == 0))
        return path == "~" ? *env.home : *env.home / path.substr(2);
    return path;
}

std::vector<std::string> apply_settings(const std::string& text, const std::string& name,
                                        Options& o, const XdgEnvironment& env) {
    std::vector<std::string> notes;
    const std::optional<toml::table> parsed = parse_keeping_good_lines(text, name, notes);
    if (!parsed) return notes;
    const toml::table& table = *parsed;
    for (const auto& [key_node, value] : table) {
        const std::string key(key_node.str());
        const std::string where =
            name + ":" + std::to_string(key_node.source().begin.line) + ": " + key + ": ";
        // The key's option, and what it says on the command line.
        std::string option;
        try {
            if (key == "scale") {
                option = "--scale";
                const auto n = value.value_exact<std::int64_t>();
                if (!n) throw Bad{"expected a whole number from 1 to 16"};
                if (!o.was_given(option)) apply_option(o, option, std::to_string(*n));
            } else if (key == "filter" || key == "render") {
                option = "--" + key;
                const std::string v = string_of(value);
                if (!o.was_given(option)) apply_option(o, option, v);
            } else if (key == "aspect" || key == "integer" || key == "fullscreen") {
                option = key == "aspect" ? "--no-aspect" : "--" + key;
                const bool on = bool_of(value);
                if (o.was_given(option)) continue;
                // aspect = false is --no-aspect; a setting that says no to a
                // flag still says it (the last run's fullscreen is not used).
                if (on == (key != "aspect"))
                    apply_option(o, option, "");
                else
                    o.given.push_back(option);
            } else if (key == "map") {
                option = "--map";
                std::vector<std::string> pairs;
                if (const toml::array* list = value.as_array()) {
                    for (const toml::node& item : *list)
                        pairs.push_back(string_of(item));
                } else {
                    pairs.push_back(string_of(value));
                }
                if (o.was_given(option)) continue;
                Options trial = o; // all of the map, or none of it
                for (const std::string& p : pairs)
                    apply_option(trial, option, p);
                o = std::move(trial);
            } else if (key == "screenshot_dir") {
                option = "--screenshot-dir";
                const std::string v = string_of(value);
                if (v.empty()) throw Bad{"expected a folder"};
                if (!o.was_given(option)) apply_option(o, option, expand_home(v, env).string());
            } else {
                notes.push_back(where + "not a setting (scale, filter, aspect, integer, "
                                        "fullscreen, map, screenshot_dir, render); ignored");
            }
        } catch (const Bad& b) {
            notes.push_back(where + b.why + "; the default is used");
        } catch (const UsageError& e) {
            notes.push_back(where + without_option(e.what(), option) + "; the default is used");
        }
    }
    return notes;
}

std::vector<std::string> read_settings(Options& o, const XdgEnvironment& env) {
    if (o.no_config) return {};
    const std::optional<fs::path> file = o.config ? o.config : settings_path(env);
    if (!file) return {};
    std::error_code ec;
    const bool there = fs::exists(*file, ec);
    // A missing default file is normal and says nothing; a missing --config file goes on to the
    // error below.
    if (!there && !o.config) return {}; // no settings: the defaults
    std::ifstream in(*file, std::ios::binary);
    // Opening a folder for reading can succeed on Linux, so the stream state alone is not enough.
    if (!in || fs::is_directory(*file, ec)) {
        const std::string why = !there                        ? "no such file"
                                : fs::is_directory(*file, ec) ? "is a folder, not a file"
                                                              : std::strerror(errno);
        if (o.config) throw UsageError("--config: cannot read " + file->string() + ": " + why);
        return {file->string() + ": cannot be read (" + why + "); the defaults are used"};
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return apply_settings(text, file->string(), o, env);
}

} // namespace host
