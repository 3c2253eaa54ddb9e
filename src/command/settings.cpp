#include "command/settings.h"

#include "command/option_table.h"
#include "input/bounded_file.h"

#include <toml++/toml.h>

#include <cstdlib>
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

bool bool_of(const toml::node& n) {
    if (const auto b = n.value_exact<bool>()) return *b;
    throw Bad{"expected true or false"};
}

// The option's own complaint, without the option's name before it.
std::string without_option(const std::string& why, const std::string& option) {
    const std::string prefix = option + ": ";
    return why.rfind(prefix, 0) == 0 ? why.substr(prefix.size()) : why;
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
    toml::table table;
    try {
        table = toml::parse(text, name);
    } catch (const toml::parse_error& e) {
        notes.push_back(name + ":" + std::to_string(e.source().begin.line) + ": " +
                        std::string(e.description()) + "; the file is not used");
        return notes;
    }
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
