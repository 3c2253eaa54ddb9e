/*
 * Turns the argument vector into an Options, and renders the help text from the same table of
 * option definitions. parse_options registers the table with CLI11, whose callbacks come back
 * through apply(), which runs the definition's setter and then records the name in Options::given.
 * The settings reader enters by apply_option() and shares the lookup, the setters and the checks,
 * so both sources accept the same values. Bad input leaves as UsageError, and CLI11's own parse
 * errors are converted to it. The callbacks hold references to the Options and to table entries,
 * so both must outlive the CLI::App.
 */
#include "headless/options.h"

#include "input/key_names.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <functional>
#include <string_view>
#include <vector>

namespace host {

namespace {

// The range is inclusive at both ends. `option` serves only the message, whose "--name: " start
// matters: the settings reader strips that prefix before it puts the key's name there instead.
std::uint64_t parse_number(std::string_view option, std::string_view text, std::uint64_t lo,
                           std::uint64_t hi) {
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars skips no blanks and takes no sign for an unsigned type, so " 3", "+3" and "-3"
    // fail in ec, as does a number too big for 64 bits. Trailing text is not an error to it: "16x"
    // yields 16 with `end` at the x, hence the comparison with the end of the text.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
        throw UsageError(std::string(option) + ": expected a whole number from " +
                         std::to_string(lo) + " to " + std::to_string(hi) + ", got '" +
                         std::string(text) + "'");
    return v;
}

// Filled by position in the table, so an entry that sets `window` must spell out `repeatable`
// first, and one with a short name must give both. Entries that stop after the setter get false,
// false and no short name.
struct OptionDef {
    const char* name;
    const char* arg; // nullptr for a flag
    const char* help;
    // Gets an empty view for a flag. It throws UsageError to refuse a value, and should do so
    // before changing the Options.
    std::function<void(Options&, std::string_view)> apply;
    bool repeatable = false; // every value applies, in order (otherwise the last)
    bool window = false;     // has no effect on a headless run
    const char* short_name = nullptr;
};

// Built on the first call and never changed after. Callers keep pointers and references to its
// elements, in the CLI11 callbacks and from find_option, so it must stay static and must not grow.
// Its order is also the order of the help lines and of window_options_given.
const std::vector<OptionDef>& table() {
    static const std::vector<OptionDef> defs = {
        {"--dir", "DIR", "the program's current directory: where back.pcx and the ACT files are",
         [](Options& o, std::string_view v) { o.dir = std::filesystem::path(v); }},
        {"--headless", nullptr, "no window; the virtual clock (deterministic, as fast as it goes)",
         [](Options& o, std::string_view) { o.headless = true; }},
        {"--window", nullptr, "insist on a window (status 2 when none can be opened)",
         [](Options& o, std::string_view) { o.window = true; }},
        {"--keys", "FILE", "a key script ('TICK down|up|tap KEY' lines), - for standard input",
         [](Options& o, std::string_view v) { o.keys = std::string(v); }},
        {"--trace", "FILE", "one line per presented frame, and an end line",
         [](Options& o, std::string_view v) { o.trace = std::filesystem::path(v); }},
        {"--record", "FILE.gif", "an animated GIF of every presented frame",
         [](Options& o, std::string_view v) { o.record = std::filesystem::path(v); }},
        {"--screenshot", "FILE.png", "the last presented frame as a PNG",
         [](Options& o, std::string_view v) { o.screenshot = std::filesystem::path(v); }},
        {"--save-keys", "FILE", "write every key event of a live run as a key script",
         [](Options& o, std::string_view v) { o.save_keys = std::filesystem::path(v); }},
        {"--max-ticks", "N",
         "run at most N timer ticks (1 to 4294967295; headless default 65536, about an hour)",
         [](Options& o, std::string_view v) {
             // Zero is refused. Without the option max_ticks stays empty, so the headless default
             // named in the help is not set here.
             o.max_ticks = parse_number("--max-ticks", v, 1, 4294967295ull);
         }},
        {"--no-xms", nullptr, "machine setting: no XMS driver installed",
         [](Options& o, std::string_view) { o.no_xms = true; }},
        {"--xms-kb", "N", "machine setting: free extended memory in KB (default 16384)",
         [](Options& o, std::string_view v) {
             // The upper bound makes the narrowing cast lossless. Zero is allowed and differs from
             // leaving the option out, which keeps xms_kb empty.
             o.xms_kb = static_cast<std::uint32_t>(parse_number("--xms-kb", v, 0, 65535));
         }},
        {"--scale", "N", "window: initial size as a multiple of 320 x 240 (default 3)",
         [](Options& o, std::string_view v) {
             o.scale = static_cast<int>(parse_number("--scale", v, 1, 16));
         },
         false, true},
        {"--filter", "sharp|nearest",
         "window: sharp bilinear (default) or pure nearest-neighbour blocks",
         [](Options& o, std::string_view v) {
             // "sharp-bilinear" is a second spelling of "sharp". The comparison is exact, so
             // "Sharp" is refused.
             if (v == "sharp" || v == "sharp-bilinear")
                 o.filter = Filter::SharpBilinear;
             else if (v == "nearest")
                 o.filter = Filter::Nearest;
             else
                 throw UsageError("--filter: expected 'sharp' or 'nearest', got '" +
                                  std::string(v) + "'");
         },
         false, true},
        {"--integer", nullptr, "window: whole-number scaling only",
         [](Options& o, std::string_view) { o.integer = true; }, false, true},
        {"--no-aspect", nullptr, "window: square pixels (no 4:3 aspect correction)",
         [](Options& o, std::string_view) { o.no_aspect = true; }, false, true},
        {"--fullscreen", nullptr, "window: start in desktop fullscreen (Alt+Enter toggles)",
         [](Options& o, std::string_view) { o.fullscreen = true; }, false, true},
        {"--map", "HOST=PC",
         "window: host key HOST plays PC key PC (repeatable; default up=kp7 down=kp5; "
         "none: no default)",
         [](Options& o, std::string_view v) {
             // add() hands back a reason when it refuses the pair. Accepted pairs go into the same
             // key_map one after another, so a later refusal does not undo earlier ones; the
             // settings reader works on a copy of the Options for that reason.
             if (const auto why = o.key_map.add(v)) throw UsageError("--map: " + *why);
         },
         true, true},
        {"--gui-errors", nullptr,
         "window: a start-up failure also shows the console text in a message box",
         [](Options& o, std::string_view) { o.gui_errors = true; }, false, true},
        {"--screenshot-dir", "DIR",
         "window: where F12 saves its PNGs (default: the pictures folder's i3demo/)",
         [](Options& o, std::string_view v) { o.screenshot_dir = std::filesystem::path(v); }, false,
         true},
        {"--render", "auto|gpu|processor",
         "window: who scales the picture: the GPU through SDL's renderer, the "
         "processor, or auto (the GPU only where there is a GPU device)",
         [](Options& o, std::string_view v) {
             if (v == "auto")
                 o.render = Render::Auto;
             else if (v == "gpu")
                 o.render = Render::Gpu;
             else if (v == "processor")
                 o.render = Render::Processor;
             else
                 throw UsageError("--render: expected 'auto', 'gpu' or 'processor', got '" +
                                  std::string(v) + "'");
         },
         false, true},
        {"--config", "FILE",
         "window: read the settings from FILE, not from "
         "$XDG_CONFIG_HOME/i3demo/i3demo.toml",
         [](Options& o, std::string_view v) { o.config = std::filesystem::path(v); }, false, true},
        {"--no-config", nullptr, "window: read no settings file",
         [](Options& o, std::string_view) { o.no_config = true; }, false, true},
        {"--help", nullptr, "print this help and exit",
         [](Options& o, std::string_view) { o.help = true; }, false, false, "-h"},
        {"--version", nullptr, "print the version and exit",
         [](Options& o, std::string_view) { o.version = true; }, false, false, "-V"},
    };
    return defs;
}

// Matches the whole name, dashes included, with no abbreviations: "--help" and "-h" find the same
// entry, "--hel" finds none and gives nullptr.
const OptionDef* find_option(std::string_view name) {
    for (const OptionDef& d : table())
        if (name == d.name || (d.short_name && name == d.short_name)) return &d;
    return nullptr;
}

// Applies one value of `d`, and notes that it was given.
void apply(Options& o, const OptionDef& d, std::string_view value) {
    // The setter runs first, so a value that throws does not leave the option marked as given. The
    // name is added once however many values a repeatable option has.
    d.apply(o, value);
    if (!o.was_given(d.name)) o.given.emplace_back(d.name);
}

// Words of `text` in lines of at most `width` columns, each after `indent`
// spaces but the first, which goes on after what is there.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width) {
    std::string out;
    // The caller has already filled the line up to `indent`, so counting starts there and not at
    // zero.
    std::size_t column = indent;
    bool first = true;
    while (!text.empty()) {
        // Only spaces separate words; a line break inside `text` would be counted as part of a
        // word. On the last word `space` is npos, so substr takes all the rest and `text` becomes
        // empty, which ends the loop.
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        // The 1 is the space before the word. With width 79 and column 70, a word of 8 ends at 79
        // and stays, while one of 9 goes to the next line. A word longer than a whole line is not
        // split, and the first word never breaks, so the text starts right where the caller
        // stopped.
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
        // CLI11 lists the options in the order they were added, which is the table's.
        for (const CLI::Option* opt : app->get_options()) {
            std::string left = "  ";
            for (const std::string& n : opt->get_snames())
                left += "-" + n + ", ";
            left += opt->get_name();
            // A flag has a maximum type size of 0 and so shows no value name.
            if (opt->get_type_size_max() > 0) left += " " + opt->get_type_name();
            // Two blanks must remain before the description. "  --filter sharp|nearest" has 24
            // characters and just fits in 26; "  --render auto|gpu|processor" has 29, so its
            // description starts on the next line, at the same column.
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
        // The list of key names comes from the input code, so this paragraph is wrapped at run
        // time, from column 0, unlike the fixed text around it.
        s += wrapped("Key names, for --map and key scripts: " + key_names_list() +
                         "; sc:HH or sc:E0HH for a scan code by its hex bytes.",
                     0, kWidth) +
             "\n\n"
             "Settings: a window run reads $XDG_CONFIG_HOME/i3demo/i3demo.toml (by default\n"
             "~/.config/i3demo/i3demo.toml), whose keys scale, filter, aspect, integer,\n"
             "fullscreen, map, screenshot_dir and render stand for the options above; the\n"
             "command line wins. A headless run reads none.\n"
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
    // With no name this removes CLI11's built-in -h,--help. The table adds the same names below,
    // and CLI11 throws when a name is added twice.
    app.set_help_flag();
    app.allow_extras();
    app.formatter(std::make_shared<HelpFormatter>());
    for (const OptionDef& d : table()) {
        if (d.arg) {
            // `d` is a reference to a table element, so capturing it by reference stays valid
            // after the loop step ends.
            app.add_option(
                   d.name,
                   [&o, &d](const CLI::results_t& values) {
                       // Under TakeLast there is just one value here: "--scale 99 --scale 4"
                       // applies 4, and the 99 is never range-checked. Under TakeAll the values
                       // arrive in command-line order.
                       for (const std::string& v : values)
                           apply(o, d, v);
                       return true;
                   },
                   d.help)
                ->type_name(d.arg)
                ->multi_option_policy(d.repeatable ? CLI::MultiOptionPolicy::TakeAll
                                                   : CLI::MultiOptionPolicy::TakeLast);
        } else {
            const std::string names =
                d.short_name ? std::string(d.short_name) + "," + d.name : d.name;
            // Without disable_flag_override, CLI11 would accept "--headless=false" and quietly not
            // call back. With it, a value other than "true" raises ArgumentMismatch, which
            // usage_error puts into words.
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
    // ArgumentMismatch does not say in a usable form which word was at fault, so the words are
    // walked again by CLI11's own rules until one fits. Other errors, and a walk that finds
    // nothing, end in CLI11's message at the bottom.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
        for (int i = 1; i < argc; ++i) {
            const std::string_view a = argv[i];
            const auto eq = a.find('=');
            // Without '=' `eq` is npos and substr gives the whole word, so "--scale=3" and
            // "--scale" look up the same entry.
            const OptionDef* d = find_option(a.substr(0, eq));
            if (!d) continue;
            if (d->arg) {
                // "--scale=3" carries its value; "--scale=" does not, and goes on to take the next
                // word like a plain "--scale".
                if (eq != std::string_view::npos && eq + 1 < a.size()) continue;
                if (i + 1 == argc) throw UsageError(std::string(d->name) + ": missing " + d->arg);
                // Skipped so that in "--keys --headless=x" the second word is taken as a file name
                // and not blamed as a flag.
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
        // A UsageError thrown by a setter is not a CLI::ParseError, so it passes the catch below
        // unchanged.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        usage_error(e, argc, argv);
    }
    // Only the first leftover word is named, and a stray word without dashes is reported the same
    // way. This check does not look at o.help, so "--help --bogus" is still an error.
    if (const std::vector<std::string> extra = app.remaining(); !extra.empty())
        throw UsageError("unknown option '" + extra.front() + "' (try --help)");
    // Checked after parsing because the two setters cannot see each other's order. With neither
    // given both stay false, and the choice is left to the caller.
    if (o.headless && o.window) throw UsageError("--headless and --window cannot go together");
    return o;
}

// The Options is only something for the callbacks to refer to; nothing is parsed, so none of them
// runs.
std::string help_text() {
    Options o;
    CLI::App app{"", "i3demo"};
    describe(app, o);
    return app.help();
}

std::string version_text() {
    // Joined by the compiler as adjacent literals, so I3_VERSION must expand to a string literal.
    return "i3demo " I3_VERSION "\n";
}

// Does not look at was_given: a caller that lets the command line win must check that first, as
// the settings reader does. A flag ignores `value` and can only be switched on here.
void apply_option(Options& o, std::string_view option, std::string_view value) {
    const OptionDef* d = find_option(option);
    if (!d) throw UsageError("unknown option '" + std::string(option) + "'");
    apply(o, *d, value);
}

// The result follows the table, so "--integer --scale 2" gives --scale, then --integer. Names
// added by apply_option count too, so it reflects the command line alone only until settings are
// applied.
std::vector<std::string> window_options_given(const Options& o) {
    std::vector<std::string> names;
    for (const OptionDef& d : table())
        if (d.window && o.was_given(d.name)) names.emplace_back(d.name);
    return names;
}

} // namespace host
