/*
 * Builds the single table of command-line options and answers lookups in it by option name or
 * settings key. Small builder functions each make one entry, pairing the help text with a closure
 * that checks a value and stores it in Options; chained modifiers then add the window mark, a
 * short name or a settings key. Recordings are the exception: they carry an output format in place
 * of a closure. Nothing is applied while the table is built. The closures run later, when a caller
 * passes in its Options, and a bad value leaves them as a UsageError whose text names the option.
 */
#include "command/option_table.h"

#include "record/gif_recorder.h"
#include "record/png_writer.h"
#include "record/trace.h"

#include <charconv>
#include <utility>

namespace command {

namespace {

// Reads the whole of `text` as a decimal number within lo to hi, both included. For an unsigned
// type from_chars accepts no sign and no leading space, so "-1", "+3" and " 3" are all refused.
std::uint64_t parse_number(std::string_view option, std::string_view text, std::uint64_t lo,
                           std::uint64_t hi) {
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end check refuses trailing characters: "10k" parses as 10 but stops before the k. A
    // number too large for 64 bits shows up in `ec`, not as a wrapped value. With --scale (1 to
    // 16), "16" passes and "17" throws.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
        throw UsageError(std::string(option) + ": expected a whole number from " +
                         std::to_string(lo) + " to " + std::to_string(hi) + ", got '" +
                         std::string(text) + "'");
    return v;
}

// The table's entries, built one option to a line or two.
struct Def {
    OptionDef d;

    // The modifiers return a reference to the same Def, so that calls can be chained on the
    // temporary a builder returned.
    Def& window() {
        d.window = true;
        return *this;
    }
    Def& repeatable() {
        d.repeatable = true;
        return *this;
    }
    Def& short_name(const char* s) {
        d.short_name = s;
        return *this;
    }
    // Key and kind are set together because the kind tells how the file's value maps to the
    // option: "aspect" is FlagWhenFalse, so that false there means --no-aspect. The key is kept as
    // a bare pointer, so it must outlive the table, as a string literal does.
    Def& setting(const char* key, SettingKind kind) {
        d.setting = key;
        d.setting_kind = kind;
        return *this;
    }
    // Lets a finished chain stand directly in the table's initializer list. It returns a copy,
    // since the Def itself is gone at the end of the full expression.
    operator OptionDef() const { return d; }
};

// The empty `arg` is what makes takes_value() false; the closure drops the value it is handed.
Def flag(const char* name, const char* help, std::function<void(Options&)> set) {
    return {{name, "", help, [set](Options& o, std::string_view) { set(o); }}};
}

Def value(const char* name, const char* arg, const char* help,
          std::function<void(Options&, std::string_view)> set) {
    return {{name, arg, help, std::move(set)}};
}

// A whole number from lo to hi, handed to `set`.
Def number(const char* name, const char* help, std::uint64_t lo, std::uint64_t hi,
           std::function<void(Options&, std::uint64_t)> set) {
    // The range is checked before `set` runs, so the narrowing casts in the table lose nothing as
    // long as the range fits the field: --xms-kb stops at 65535, well within 32 bits. `name` is
    // captured as a pointer and must outlive the entry.
    Def def{{name, "N", help, [name, lo, hi, set](Options& o, std::string_view v) {
                 set(o, parse_number(name, v, lo, hi));
             }}};
    // The closure already holds its own copies of the bounds; these make the range readable from
    // the entry. Changing them afterwards would not change what the closure accepts.
    def.d.lo = lo;
    def.d.hi = hi;
    return def;
}

// One of a few words, each standing for a value of `field`; the first
// `shown` of them are the ones --help and a complaint name.
template <class T> struct Word {
    const char* word;
    T value;
};
// `shown` must not exceed words.size(), as the words are indexed without a check. Words beyond it
// are still accepted: "sharp-bilinear" works for --filter but is not advertised.
template <class T>
Def choice(const char* name, const char* help, T window::WindowOptions::*field,
           std::vector<Word<T>> words, std::size_t shown) {
    std::string arg;
    std::vector<std::string> quoted;
    for (std::size_t i = 0; i < shown; ++i) {
        arg += (i ? "|" : "") + std::string(words[i].word);
        quoted.push_back("'" + std::string(words[i].word) + "'");
    }
    // Two shown words give "--filter: expected 'sharp' or 'nearest'"; three give "'auto', 'gpu' or
    // 'processor'". The text is made once here and copied into the closure.
    std::string expected = std::string(name) + ": expected ";
    for (std::size_t i = 0; i < quoted.size(); ++i)
        expected += (i == 0 ? "" : i + 1 == quoted.size() ? " or " : ", ") + quoted[i];
    return {{name, arg, help, [field, words, expected](Options& o, std::string_view v) {
                 // The match is exact, case included.
                 for (const Word<T>& w : words)
                     if (v == w.word) {
                         o.*field = w.value;
                         return;
                     }
                 throw UsageError(expected + ", got '" + std::string(v) + "'");
             }}};
}

// A recording into FILE, written by `format`.
Def output(const char* name, const char* arg, const char* help, OutputMaker format) {
    // `apply` stays empty for a recording, and calling it would throw std::bad_function_call.
    // Callers must test `output` first, as apply() in options.cpp does.
    Def def{{name, arg, help, nullptr}};
    def.d.output = format;
    return def;
}

using K = SettingKind;

} // namespace

const std::vector<OptionDef>& option_table() {
    // Built once, on the first call, and constant from then on, so pointers to its entries stay
    // valid for the rest of the run. The order matters beyond --help: options.cpp takes an entry's
    // position from its address and sorts the recordings by it.
    static const std::vector<OptionDef> defs = {
        value("--dir", "DIR",
              "the program's current directory: where back.pcx and the ACT files are",
              [](Options& o, std::string_view v) { o.dir = std::filesystem::path(v); }),
        flag("--headless", "no window; the virtual clock (deterministic, as fast as it goes)",
             [](Options& o) { o.headless = true; }),
        flag("--window", "insist on a window (status 2 when none can be opened)",
             [](Options& o) { o.window = true; }),
        value("--keys", "FILE", "a key script ('TICK down|up|tap KEY' lines), - for standard input",
              [](Options& o, std::string_view v) { o.keys = std::string(v); }),
        // The recordings: each is one line here and one format of record/.
        output("--trace", "FILE", "one line per presented frame, and an end line",
               record::trace_output),
        output("--record", "FILE.gif", "an animated GIF of every presented frame",
               record::gif_output),
        output("--screenshot", "FILE.png", "the last presented frame as a PNG",
               record::screenshot_output),
        value("--save-keys", "FILE", "write every key event of a live run as a key script",
              [](Options& o, std::string_view v) { o.save_keys = std::filesystem::path(v); }),
        number("--max-ticks",
               "run at most N timer ticks (1 to 4294967295; headless default 65536, about an hour)",
               1, 4294967295ull, [](Options& o, std::uint64_t n) { o.max_ticks = n; }),
        flag("--no-xms", "machine setting: no XMS driver installed",
             [](Options& o) { o.no_xms = true; }),
        number("--xms-kb", "machine setting: free extended memory in KB (default 16384)", 0, 65535,
               [](Options& o, std::uint64_t n) { o.xms_kb = static_cast<std::uint32_t>(n); }),
        number("--scale", "window: initial size as a multiple of 320 x 240 (default 3)", 1, 16,
               [](Options& o, std::uint64_t n) { o.scale = static_cast<int>(n); })
            .window()
            .setting("scale", K::Number),
        choice<window::Filter>("--filter",
                               "window: sharp bilinear (default) or pure nearest-neighbour blocks",
                               &window::WindowOptions::filter,
                               {{"sharp", window::Filter::SharpBilinear},
                                {"nearest", window::Filter::Nearest},
                                {"sharp-bilinear", window::Filter::SharpBilinear}},
                               2)
            .window()
            .setting("filter", K::Text),
        flag("--integer", "window: whole-number scaling only", [](Options& o) { o.integer = true; })
            .window()
            .setting("integer", K::Flag),
        flag("--no-aspect", "window: square pixels (no 4:3 aspect correction)",
             [](Options& o) { o.no_aspect = true; })
            .window()
            .setting("aspect", K::FlagWhenFalse),
        flag("--fullscreen", "window: start in desktop fullscreen (Alt+Enter toggles)",
             [](Options& o) { o.fullscreen = true; })
            .window()
            .setting("fullscreen", K::Flag),
        value("--map", "HOST=PC",
              "window: host key HOST plays PC key PC (repeatable; default up=kp7 down=kp5; "
              "none: no default)",
              [](Options& o, std::string_view v) {
                  // add() hands back a reason when it refuses the value, and nothing when it takes
                  // it.
                  if (const auto why = o.key_map.add(v)) throw UsageError("--map: " + *why);
              })
            .repeatable()
            .window()
            .setting("map", K::List),
        flag("--gui-errors",
             "window: a start-up failure also shows the console text in a message box",
             [](Options& o) { o.gui_errors = true; })
            .window(),
        value("--screenshot-dir", "DIR",
              "window: where F12 saves its PNGs (default: the pictures folder's i3demo/)",
              [](Options& o, std::string_view v) { o.screenshot_dir = std::filesystem::path(v); })
            .window()
            .setting("screenshot_dir", K::Folder),
        choice<window::Render>(
            "--render",
            "window: who scales the picture: the GPU through SDL's renderer, the "
            "processor, or auto (the GPU only where there is a GPU device)",
            &window::WindowOptions::render,
            {{"auto", window::Render::Auto},
             {"gpu", window::Render::Gpu},
             {"processor", window::Render::Processor}},
            3)
            .window()
            .setting("render", K::Text),
        value("--config", "FILE",
              "window: read the settings from FILE, not from $XDG_CONFIG_HOME/i3demo/i3demo.toml",
              [](Options& o, std::string_view v) { o.config = std::filesystem::path(v); })
            .window(),
        flag("--no-config", "window: read no settings file", [](Options& o) { o.no_config = true; })
            .window(),
        flag("--help", "print this help and exit", [](Options& o) { o.help = true; })
            .short_name("-h"),
        flag("--version", "print the version and exit", [](Options& o) { o.version = true; })
            .short_name("-V"),
    };
    return defs;
}

const OptionDef* find_option(std::string_view name) {
    // Names are compared whole, dashes included. The null test must come first, because a
    // string_view cannot be compared with a null pointer.
    for (const OptionDef& d : option_table())
        if (name == d.name || (d.short_name && name == d.short_name)) return &d;
    return nullptr;
}

const OptionDef* find_setting(std::string_view key) {
    // Entries without a key hold a null `setting` and are passed over before the comparison.
    for (const OptionDef& d : option_table())
        if (d.setting && key == d.setting) return &d;
    return nullptr;
}

std::vector<std::string> setting_keys() {
    std::vector<std::string> keys;
    for (const OptionDef& d : option_table())
        if (d.setting) keys.emplace_back(d.setting);
    return keys;
}

std::string listed(const std::vector<std::string>& names) {
    std::string s;
    // The separator is chosen before each name: none for the first, " and " for the last, a comma
    // otherwise. With two names the second is already the last, so no comma appears; an empty list
    // gives an empty string.
    for (std::size_t i = 0; i < names.size(); ++i)
        s += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return s;
}

} // namespace command
