#include "command/options.h"

#include "command/option_table.h"
#include "input/key_names.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <functional>
#include <string_view>
#include <vector>

namespace host {

namespace {

// Where `d` stands in the table.
std::size_t table_index(const OptionDef& d) {
    return static_cast<std::size_t>(&d - option_table().data());
}

// A recording into `file`, in the table's order among the others; a second
// value of the same option replaces the first.
void choose_output(Options& o, const OptionDef& d, std::string_view file) {
    auto at = o.outputs.begin();
    while (at != o.outputs.end() && table_index(*find_option(at->option)) < table_index(d))
        ++at;
    if (at != o.outputs.end() && at->option == d.name) at = o.outputs.erase(at);
    o.outputs.insert(at, {d.name, std::filesystem::path(file), d.output});
}

// Applies one value of `d`, and notes that it was given.
void apply(Options& o, const OptionDef& d, std::string_view value) {
    if (d.output)
        choose_output(o, d, value);
    else
        d.apply(o, value);
    if (!o.was_given(d.name)) o.given.emplace_back(d.name);
}

// Words of `text` in lines of at most `width` columns, each after `indent`
// spaces but the first, which goes on after what is there.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width) {
    std::string out;
    std::size_t column = indent;
    bool first = true;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        if (!first && column + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        first = false;
    }
    return out;
}

// The settings file's paragraph of --help, its keys from the table.
std::string settings_help() {
    return wrapped("Settings: a window run reads $XDG_CONFIG_HOME/i3demo/i3demo.toml (by default "
                   "~/.config/i3demo/i3demo.toml), whose keys " +
                       listed(setting_keys()) +
                       " stand for the options above; the command line wins. A headless run "
                       "reads none.",
                   0, 79) +
           "\n";
}

// --help: the usage, one line per option (the name and its value on the
// left, in 26 columns, or on a line of their own when longer; what it does
// wrapped within 80 columns), the keys, the settings file, the exit
// statuses. help2man makes the manual page of it.
class HelpFormatter : public CLI::FormatterBase {
  public:
    static constexpr std::size_t kColumn = 26;
    static constexpr std::size_t kWidth = 79;

    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
        std::string s =
            "Usage: i3demo [OPTION]...\n"
            "Runs the I3 VGA animation demo on an emulated PC: in a window in real time, or\n"
            "headless on a virtual clock.\n\n";
        for (const CLI::Option* opt : app->get_options()) {
            std::string left = "  ";
            for (const std::string& n : opt->get_snames())
                left += "-" + n + ", ";
            left += opt->get_name();
            if (opt->get_type_size_max() > 0) left += " " + opt->get_type_name();
            if (left.size() + 2 <= kColumn)
                left.resize(kColumn, ' ');
            else
                left += "\n" + std::string(kColumn, ' ');
            s += left + wrapped(opt->get_description(), kColumn, kWidth) + "\n";
        }
        s += "\n"
             "Keys:\n"
             "  keypad 7, Home, Up      jump (still held at its fifth frame: a flying kick)\n"
             "  keypad 4, Left          walk left\n"
             "  keypad 5, Down          punch\n"
             "  keypad 6, Right         push right, while held\n"
             "  Escape                  the ending; then any key returns to the shell\n"
             "  Alt+Enter               window: desktop fullscreen on or off\n"
             "  F12                     window: the screen as a PNG in the screenshot folder\n"
             "A gamepad plays them too: d-pad or left stick left and right, south button\n"
             "punch, east button or d-pad up jump, Start or Back Escape.\n"
             "\n";
        s += wrapped("Key names, for --map and key scripts: " + key_names_list() +
                         "; sc:HH or sc:E0HH for a scan code by its hex bytes.",
                     0, kWidth) +
             "\n\n" + settings_help() +
             "\n"
             "Exit status: the program's own (0, or 255 after a start-up failure); 0 at the\n"
             "tick limit or when the window is closed; 130/143 after SIGINT/SIGTERM; 2 for a\n"
             "usage error.\n";
        return s;
    }
};

// The command line as CLI11 sees it: every option of the table, applied to
// `o` as it is parsed. Help and version are options of the table (they
// act once the whole line has been read), and an unknown word is kept as
// an extra, for our own message.
void describe(CLI::App& app, Options& o) {
    app.set_help_flag();
    app.allow_extras();
    app.formatter(std::make_shared<HelpFormatter>());
    for (const OptionDef& d : option_table()) {
        if (d.takes_value()) {
            app.add_option(
                   d.name,
                   [&o, &d](const CLI::results_t& values) {
                       for (const std::string& v : values)
                           apply(o, d, v);
                       return true;
                   },
                   d.help)
                ->type_name(d.arg)
                ->multi_option_policy(d.repeatable ? CLI::MultiOptionPolicy::TakeAll
                                                   : CLI::MultiOptionPolicy::TakeLast);
        } else {
            const std::string names = d.short_name ? std::string(d.short_name) + "," + d.name : d.name;
            app.add_flag_callback(
                   names, [&o, &d] { apply(o, d, {}); }, d.help)
                ->disable_flag_override();
        }
    }
}

// CLI11's word for a parse error, in ours. It reads the words from the
// left and stops at a flag given a value; an option whose value is missing
// can only be the last word (CLI11 takes any next word as a value).
[[noreturn]] void usage_error(const CLI::ParseError& e, int argc, char** argv) {
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
        for (int i = 1; i < argc; ++i) {
            const std::string_view a = argv[i];
            const auto eq = a.find('=');
            const OptionDef* d = find_option(a.substr(0, eq));
            if (!d) continue;
            if (d->takes_value()) {
                if (eq != std::string_view::npos && eq + 1 < a.size()) continue;
                if (i + 1 == argc) throw UsageError(std::string(d->name) + ": missing " + d->arg);
                ++i; // its value
            } else if (eq != std::string_view::npos && a.substr(eq + 1) != "true") {
                throw UsageError(std::string(d->name) + " takes no value");
            }
        }
    }
    throw UsageError(e.what());
}

} // namespace

Options parse_options(int argc, char** argv) {
    Options o;
    CLI::App app{"", "i3demo"};
    describe(app, o);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        usage_error(e, argc, argv);
    }
    if (const std::vector<std::string> extra = app.remaining(); !extra.empty())
        throw UsageError("unknown option '" + extra.front() + "' (try --help)");
    if (o.headless && o.window) throw UsageError("--headless and --window cannot go together");
    return o;
}

std::string help_text() {
    Options o;
    CLI::App app{"", "i3demo"};
    describe(app, o);
    return app.help();
}

std::string version_text() {
    return "i3demo " I3_VERSION "\n";
}

void apply_option(Options& o, std::string_view option, std::string_view value) {
    const OptionDef* d = find_option(option);
    if (!d) throw UsageError("unknown option '" + std::string(option) + "'");
    apply(o, *d, value);
}

std::vector<std::string> window_options_given(const Options& o) {
    std::vector<std::string> names;
    for (const OptionDef& d : option_table())
        if (d.window && o.was_given(d.name)) names.emplace_back(d.name);
    return names;
}

} // namespace host
