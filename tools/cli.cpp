// The game15 command line: one table of subcommands and options, which
// also prints --help.
#include "commands.h"
#include "errors.h"
#include "help_format.h"

#include "record/printable.h"

#include <CLI/CLI.hpp>

#include <ostream>

namespace tools {

namespace {

// Accepts the text only when both numbers use up their whole side of the comma. For "250,50" the
// comma is at 3, n1 is 3 and n2 is 2, which is 6 - 3 - 1. "250x,50" fails, as n1 is 3 but the
// comma is at 4. Negative numbers pass here; start_position refuses them by range.
std::optional<std::pair<int, int>> parse_position(const std::string& s) {
    const auto comma = s.find(',');
    if (comma == std::string::npos) return std::nullopt;
    try {
        std::size_t n1 = 0, n2 = 0;
        const int x = std::stoi(s.substr(0, comma), &n1);
        const int y = std::stoi(s.substr(comma + 1), &n2);
        if (n1 != comma || n2 != s.size() - comma - 1) return std::nullopt;
        return std::pair{x, y};
    } catch (const std::exception&) {
        // std::stoi throws when a side has no digits, as in ",50", and when the number does not
        // fit an int; both count as malformed text.
        return std::nullopt;
    }
}

// The first word from argv[first] on that looks like an option of `sub`
// but is none of them.
std::optional<std::string> unknown_option(const CLI::App& sub, int argc, const char* const* argv,
                                          int first) {
    // Walks the words as the parser would, but only to find a name the subcommand does not know;
    // values and missing options are left to CLI11.
    for (int i = first; i < argc; ++i) {
        const std::string word = argv[i];
        // After "--" the remaining words are positional, even those that start with a dash.
        if (word == "--") break;
        // A lone "-" stands for standard input or output, so it is not taken for an option.
        if (word.size() < 2 || word[0] != '-') continue;
        // Cuts off a value given after "=": "--output=a.gif" is looked up as "--output". Without
        // "=" find returns npos and the whole word is kept.
        const std::string name = word.substr(0, word.find('='));
        const CLI::Option* opt = sub.get_option_no_throw(name);
        if (!opt) return name;
        // Its value, when it takes one and it is not given after "=".
        if (name.size() == word.size() && opt->get_expected_min() > 0) ++i;
    }
    return std::nullopt;
}

// CLI11 keeps a reference to force and sets it while parsing, so the variable must outlive the
// parse.
void add_force(CLI::App* c, bool& force) {
    c->add_flag("--force", force, "Overwrite an output that already exists");
}

// A subcommand's --palette, the second input beside its first.
class PaletteOption {
  public:
    // The option is bound to this object's own value_, so the object has to stay in place until
    // parsing is over.
    PaletteOption(CLI::App* c, const char* help)
        : option_(c->add_option("--palette", value_, help)) {}

    // The palette's file when the option was given. Only one of the two
    // inputs can come from standard input.
    std::optional<std::string> take(const std::string& input) const {
        // Tells whether the option appeared on the command line, so take gives an answer only
        // after app.parse has run.
        if (!*option_) return std::nullopt;
        if (input == "-" && value_ == "-")
            throw UsageError("only one input can come from standard input");
        return value_;
    }

  private:
    // Declared before option_, because members are initialised in this order and the initialiser
    // of option_ hands value_ to CLI11.
    std::string value_;
    CLI::Option* option_;
};

// The command takes no option of its own but --help, so its first word
// that is not an option names the subcommand. CLI11 would only say that
// one is required; this names the word. False when a word names none.
std::optional<std::string> command_name(CLI::App& app, int argc, const char* const* argv,
                                        Streams& io) {
    // Runs before CLI11 parses anything, and prints its own message when it returns nothing, so
    // the caller only has to return the usage status.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.empty() || word[0] == '-') continue;
        // Through a const reference the overload whose filter takes a const App pointer is chosen,
        // as the lambda needs. Given a filter, get_subcommands searches the registered
        // subcommands; without one it lists those already parsed, and none are yet.
        const CLI::App& top = app;
        if (top.get_subcommands([&](const CLI::App* c) { return c->check_name(word); }).empty()) {
            io.err << "game15: unknown subcommand '" << host::printable(word) << "' (try --help)\n";
            return std::nullopt;
        }
        // An option the subcommand does not have is named as such (CLI11
        // would first miss a required one).
        if (const std::optional<std::string> unknown =
                unknown_option(*app.get_subcommand(word), argc, argv, i + 1)) {
            io.err << "game15 " << word << ": unknown option '" << host::printable(*unknown)
                   << "' (try --help)\n";
            return std::nullopt;
        }
        return "game15 " + word;
    }
    // No subcommand word at all, as in "game15 --help" or a bare "game15". The parser deals with
    // these, and its messages get the plain program name.
    return std::string("game15");
}

// act-preview's --at X,Y, on the screen.
std::pair<int, int> start_position(const std::string& at) {
    const auto pos = parse_position(at);
    if (!pos) throw UsageError("--at wants X,Y, two whole numbers such as 250,50");
    // Both ends are included: 0,0 and 319,199 are accepted, 320,0 is not.
    if (pos->first < 0 || pos->first > 319 || pos->second < 0 || pos->second > 199)
        throw UsageError("--at " + at + " is off the screen (X 0-319, Y 0-199)");
    return *pos;
}

} // namespace

// Works in three steps: command_name looks over the raw words, CLI11 parses them into the option
// structs, and the one subcommand that was parsed is called. Failures of the last step arrive as
// exceptions and are turned into a message and a status at the bottom.
int run(int argc, const char* const* argv, Streams& io) {
    CLI::App app{"Makes pictures and acts for the demo: builds a whole set (back.pcx and the seven "
                 "acts) from PNG pictures on one palette, converts PCX backgrounds to and from "
                 "PNG, builds ACT files from PNG frames and a manifest, and takes them apart "
                 "again. Start with 'game15 new-set DIR'; the guide is making-a-set.md (in "
                 "docs/, or installed in share/doc/i3demo/).",
                 "game15"};
    // Before the subcommands, which take their parent's formatter.
    app.formatter(std::make_shared<FoldingFormatter>());
    // Exactly one subcommand per run, which lets the dispatch below stop at the first one that was
    // parsed.
    app.require_subcommand(1);
    // At once when parsed, so that no subcommand is needed with it.
    app.set_version_flag("-V,--version", "game15 " I3_VERSION, "Print the version and exit")
        ->trigger_on_parse();

    // Each options struct is a local that CLI11 fills through references during app.parse, so it
    // must stay alive until its subcommand has been called.
    Pcx2PngOptions p2p;
    CLI::App* c_p2p = app.add_subcommand(
        "pcx2png",
        "Decode a PCX picture with the game library's own decoder into an 8-bit indexed "
        "PNG, 320 x 200: the indices as decoded, the palette as the file's 256-colour trailer");
    c_p2p->add_option("input", p2p.input, "The PCX picture (- for standard input)")->required();
    c_p2p->add_option("-o,--output", p2p.output, "The PNG to write (- for standard output)")
        ->required();
    add_force(c_p2p, p2p.force);

    Png2PcxOptions p2x;
    CLI::App* c_p2x = app.add_subcommand(
        "png2pcx",
        "Encode a 320 x 200 PNG as a PCX picture of the kind the demo reads. An indexed PNG "
        "keeps its indices and palette; an RGB(A) picture of at most 256 colours gets its "
        "own palette, or is mapped to the --palette");
    c_p2x->add_option("input", p2x.input, "The PNG picture (- for standard input)")->required();
    c_p2x->add_option("-o,--output", p2x.output, "The PCX to write (- for standard output)")
        ->required();
    // Held apart from p2x.palette, which is filled by take once the parse is done and the input is
    // known too.
    const PaletteOption p2x_pal(
        c_p2x,
        "A PCX or indexed PNG whose palette an RGB(A) picture is mapped to (nearest colour)");
    add_force(c_p2x, p2x.force);

    ActInfoOptions info;
    CLI::App* c_info = app.add_subcommand(
        "act-info",
        "Show an ACT file's frames (block size, repeat count, delta pairs, image size), "
        "its stored length, and what the demo's loader would refuse (then status 1)");
    c_info->add_option("input", info.input, "The ACT file (- for standard input)")->required();
    c_info->add_flag("--json", info.json, "Print the report as one JSON object");

    ActBuildOptions build;
    CLI::App* c_build = app.add_subcommand(
        "act-build", "Build an ACT file from a manifest (TOML, or JSON for a .json name) of PNG "
                     "frames; the format is described in /usr/share/doc/i3demo/act-manifest.md "
                     "(docs/ in the source)");
    c_build->add_option("manifest", build.manifest, "The manifest (- for standard input)")
        ->required();
    c_build
        ->add_option("-o,--output", build.output, "The ACT file to write (- for standard output)")
        ->required();
    const PaletteOption build_pal(
        c_build, "A PCX or indexed PNG to map RGB(A) frames to; overrides the manifest's palette");
    add_force(c_build, build.force);

    ActUnpackOptions unpack;
    CLI::App* c_unpack = app.add_subcommand(
        "act-unpack", "Take an ACT file apart into a folder: frame_NN.png (indexed, 0 transparent) "
                      "and manifest.toml, from which act-build gives back the same act");
    c_unpack->add_option("input", unpack.input, "The ACT file (- for standard input)")->required();
    c_unpack
        ->add_option("-o,--output", unpack.output_dir,
                     "The folder to write into (made when missing)")
        ->required();
    const PaletteOption unpack_pal(
        c_unpack, "A PCX or indexed PNG whose palette the PNGs get (a grey ramp without it)");
    add_force(c_unpack, unpack.force);

    ActPreviewOptions preview;
    // Kept as text during the parse; start_position turns it into numbers later, so that a bad
    // position gets this program's own message.
    std::string at;
    CLI::App* c_preview = app.add_subcommand(
        "act-preview", "Play an act once with the game library's own player over a background "
                       "picture and record every tick as an animated GIF");
    c_preview->add_option("input", preview.input, "The ACT file")->required();
    c_preview
        ->add_option("--background", preview.background,
                     "The background PCX (- for standard input)")
        ->required();
    // The default shown in the help is built from preview.at, so it follows the value in
    // ActPreviewOptions.
    CLI::Option* at_opt = c_preview->add_option(
        "--at", at,
        "The sprite's start position X,Y (default " + std::to_string(preview.at.first) + "," +
            std::to_string(preview.at.second) + ", as in the demo)");
    c_preview->add_option("-o,--output", preview.output, "The GIF to write (- for standard output)")
        ->required();
    add_force(c_preview, preview.force);

    BuildSetOptions set;
    CLI::App* c_set = app.add_subcommand(
        "build-set",
        "Build the demo's back.pcx and its seven acts from a folder of PNG pictures and act "
        "manifests (back.png, idle.toml, jump.toml, walk.toml, flykick.toml, punch.toml, "
        "opening.toml, ending.toml), all on one palette made for the whole set: exact when "
        "they use at most 256 colours together, otherwise reduced by median cut. An act the "
        "folder lacks is the demo's own. The guide: docs/making-a-set.md");
    c_set->add_option("source", set.source, "The folder of pictures and manifests")->required();
    c_set
        ->add_option("output", set.output,
                     "The folder to write the eight files into (made when missing)")
        ->required();
    const PaletteOption set_pal(c_set,
                                "A PCX or indexed PNG whose palette the whole set is mapped to "
                                "(nearest colour), instead of one made for it");
    // Does not go through add_force, because its help speaks of several files in a folder.
    c_set->add_flag("--force", set.force, "Overwrite the files that already exist in the output");

    NewSetOptions fresh;
    CLI::App* c_new = app.add_subcommand(
        "new-set", "Write the demo's own set into a folder, as build-set reads it: back.png, "
                   "the seven manifests and their frames (PNGs indexed on the demo's palette), "
                   "and palette.gpl for image editors; a starting point for a set of your own");
    c_new->add_option("output", fresh.output, "The folder to write (made when missing)")
        ->required();
    add_force(c_new, fresh.force);

    // Must come before the parse: CLI11 would otherwise report a wrong word in its own terms, and
    // the name found here begins the error messages below.
    const std::optional<std::string> command = command_name(app, argc, argv, io);
    if (!command) return kStatusUsage;

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help and --version by throwing as well, with exit code 0. They are
        // answers and not failures, so they go to the output stream and end with the success
        // status.
        if (e.get_exit_code() == 0) {
            app.exit(e, io.out, io.err); // --help, --version
            return kStatusOk;
        }
        io.err << *command << ": " << host::printable(e.what()) << " (try --help)\n";
        return kStatusUsage;
    }

    try {
        // The palette options are taken inside this try block, so a UsageError from take is
        // reported like one thrown by the command itself.
        if (c_p2p->parsed()) {
            pcx2png(p2p, io);
        } else if (c_p2x->parsed()) {
            p2x.palette = p2x_pal.take(p2x.input);
            png2pcx(p2x, io);
        } else if (c_info->parsed()) {
            // Returns its own status, since an act the loader would refuse is a result of the
            // report and not an exception.
            return act_info(info, io);
        } else if (c_build->parsed()) {
            build.palette = build_pal.take(build.manifest);
            act_build(build, io);
        } else if (c_unpack->parsed()) {
            unpack.palette = unpack_pal.take(unpack.input);
            act_unpack(unpack, io);
        } else if (c_set->parsed()) {
            set.palette = set_pal.take(set.source);
            build_set(set, io);
        } else if (c_new->parsed()) {
            new_set(fresh, io);
        } else if (c_preview->parsed()) {
            // Without --at, preview.at keeps the start position it was initialised with.
            if (*at_opt) preview.at = start_position(at);
            act_preview(preview, io);
        }
    } catch (const InputError& e) {
        // Printed without the command's name, unlike the other messages. Handlers are tried in
        // order, so the one for std::exception has to stay last or it would take the cases that
        // have their own text or status.
        io.err << host::printable(e.message()) << '\n';
        return kStatusBadInput;
    } catch (const UsageError& e) {
        io.err << *command << ": " << host::printable(e.what()) << " (try --help)\n";
        return kStatusUsage;
    } catch (const std::bad_alloc&) {
        // Uses only literals, so no string has to be built when memory has run out.
        io.err << "game15: out of memory\n";
        return kStatusBadInput;
    } catch (const std::exception& e) {
        // Whatever else the standard library or a command throws, such as a filesystem error, ends
        // with the bad input status and not the usage one.
        io.err << *command << ": " << host::printable(e.what()) << '\n';
        return kStatusBadInput;
    }
    return kStatusOk;
}

} // namespace tools
