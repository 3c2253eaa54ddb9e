#include "command/settings.h"

#include "command/option_table.h"
#include "input/bounded_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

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

bool bool_of(const toml::node& n) {
    if (const auto b = n.value_exact<bool>()) return *b;
    throw Bad{"expected true or false"};
}

// The option's own complaint, without the option's name before it.
std::string without_option(const std::string& why, const std::string& option) {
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
        const OptionDef* d = find_setting(key);
        if (!d) {
            std::string keys;
            for (const std::string& k : setting_keys())
                keys += (keys.empty() ? "" : ", ") + k;
            notes.push_back(where + "not a setting (" + keys + "); ignored");
            continue;
        }
        const std::string& option = d->name;
        const bool given = o.was_given(option);
        try {
            switch (d->setting_kind) {
            case SettingKind::Number: {
                const auto n = value.value_exact<std::int64_t>();
                if (!n)
                    throw Bad{"expected a whole number from " + std::to_string(d->lo) + " to " +
                              std::to_string(d->hi)};
                if (!given) apply_option(o, option, std::to_string(*n));
                break;
            }
            case SettingKind::Text: {
                const std::string v = string_of(value);
                if (!given) apply_option(o, option, v);
                break;
            }
            case SettingKind::Flag:
            case SettingKind::FlagWhenFalse: {
                const bool on = bool_of(value);
                if (given) break;
                // aspect = false is --no-aspect; a setting that says no to a
                // flag still says it (the last run's fullscreen is not used).
                if (on == (d->setting_kind == SettingKind::Flag))
                    apply_option(o, option, "");
                else
                    o.given.push_back(option);
                break;
            }
            case SettingKind::List: {
                std::vector<std::string> values;
                if (const toml::array* list = value.as_array()) {
                    for (const toml::node& item : *list)
                        values.push_back(string_of(item));
                } else {
                    values.push_back(string_of(value));
                }
                if (given) break;
                Options trial = o; // all of the list, or none of it
                for (const std::string& v : values)
                    apply_option(trial, option, v);
                o = std::move(trial);
                break;
            }
            case SettingKind::Folder: {
                const std::string v = string_of(value);
                if (v.empty()) throw Bad{"expected a folder"};
                if (!given) apply_option(o, option, expand_home(v, env).string());
                break;
            }
            case SettingKind::None:
                break;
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
    if (!there && !o.config) return {}; // no settings: the defaults
    std::string why;
    const std::optional<std::string> text = read_small_file(*file, kMaxSettingsBytes, why);
    if (!text) {
        if (!there) why = "no such file";
        const std::string shown = file->string();
        if (o.config) throw UsageError("--config: cannot read " + shown + ": " + why);
        return {shown + ": cannot be read (" + why + "); the defaults are used"};
    }
    return apply_settings(*text, file->string(), o, env);
}

} // namespace host
