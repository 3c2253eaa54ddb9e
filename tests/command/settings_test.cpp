// The settings file: each key as its option, the command line over it, and
// one line for what is wrong; and the failure line that says what to do.
#include "command/failure.h"
#include "command/settings.h"
#include "parse_words.h"

#include "support/fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sstream>

#include <utility>

#include <fstream>

namespace {

namespace fs = std::filesystem;

host::Options parse(std::vector<std::string> words) {
    return parse_words(std::move(words));
}

// Only the home folder is set. That is enough for "~" and for the default path under .config; the
// second member, left empty here, would replace .config.
const host::XdgEnvironment kEnv{fs::path("/home/u"), std::nullopt, std::nullopt};

TEST(Settings, EveryKeyStandsForItsOption) {
    host::Options o;
    // The second argument is only the name that notes begin with; the settings themselves come
    // from the text, so no file is needed.
    const auto notes =
        host::apply_settings("scale = 2\nfilter = \"nearest\"\naspect = false\n"
                             "integer = true\nfullscreen = true\n"
                             "map = [\"none\", \"w=kp7\"]\n"
                             "screenshot_dir = \"~/Shots\"\nrender = \"processor\"\n",
                             "s.toml", o, kEnv);
    EXPECT_TRUE(notes.empty()) << notes.front();
    EXPECT_EQ(o.scale, 2);
    EXPECT_EQ(o.filter, host::Filter::Nearest);
    // The key and the option are opposites here: aspect = false is what sets no_aspect.
    EXPECT_TRUE(o.no_aspect && o.integer && o.fullscreen);
    // The "none" in the list clears the default map, which has two pairs, so w=kp7 is the only one
    // left.
    ASSERT_EQ(o.key_map.pairs().size(), 1u);
    EXPECT_EQ(o.key_map.pairs()[0].first->name, "w");
    EXPECT_EQ(o.screenshot_dir, fs::path("/home/u/Shots"));
    EXPECT_EQ(o.render, host::Render::Processor);
    // A flag the settings turn off still counts as said (the last run's
    // fullscreen is not used then).
    host::Options off;
    host::apply_settings("fullscreen = false\nmap = \"s=kp5\"\n", "s.toml", off, kEnv);
    EXPECT_FALSE(off.fullscreen);
    EXPECT_TRUE(off.was_given("--fullscreen"));
}

// A line that breaks the syntax is left out and said, by its number; the
// other lines are used as ever. Only a file past mending is not used.
TEST(Settings, ASyntaxErrorLosesOnlyItsLine) {
    struct Case {
        const char* what;
        const char* text;
        // Listed in the order the notes come, which need not be the order of the lines.
        std::vector<std::size_t> left_out; // the lines said to be left out
        // 3 is the default, expected where no good line sets the scale.
        int scale;                         // what the good lines give
        bool integer;
    };
    const std::vector<Case> cases = {
        {"a bare word", "scale = 2\nfilter = nearest\ninteger = true\n", {2}, 2, true},
        {"two bad lines", "scale = 2\nfilter =\ninteger = true\naspect = fals\n", {2, 4}, 2, true},
        {"a key twice: the first kept", "scale = 2\nscale = 4\ninteger = true\n", {2}, 2, true},
        {"a string left open at the end", "scale = 2\ninteger = true\nscreenshot_dir = \"~/S",
         {3}, 2, true},
        {"an array left open", "integer = true\nmap = [\"w=kp7\",\nscale = 2\n", {3, 2}, 3, true},
        {"no line break at all", "scale = 2 integer = true", {1}, 3, false},
    };
    for (const Case& c : cases) {
        host::Options o;
        const std::vector<std::string> notes = host::apply_settings(c.text, "s.toml", o, kEnv);
        // Has to be an ASSERT: the loop below uses the index of a note to read left_out, so the
        // two must be equally long.
        ASSERT_EQ(notes.size(), c.left_out.size()) << c.what << ": " << ::testing::PrintToString(notes);
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i].rfind("s.toml:", 0), 0u) << c.what << ": " << notes[i];
            const std::string tail =
                "; line " + std::to_string(c.left_out[i]) + " is not used, the others are";
            // The length is compared first because the subtraction is unsigned: for a note shorter
            // than the tail it would wrap, and substr would throw.
            EXPECT_TRUE(notes[i].size() > tail.size() &&
                        notes[i].substr(notes[i].size() - tail.size()) == tail)
                << c.what << ": " << notes[i];
        }
        EXPECT_EQ(o.scale, c.scale) << c.what;
        EXPECT_EQ(o.integer, c.integer) << c.what;
        // A filter line that was dropped must not count as given either, or it would pass for a
        // choice the user made.
        EXPECT_FALSE(o.was_given("--filter")) << c.what;
    }
    // More mistakes than a kept file has: none of it, in one line.
    std::string garbage = "scale = 2\n";
    // Forty bad lines go past the limit for mending. The good first line is then lost as well,
    // which is why the scale below is 3 and not 2.
    for (int i = 0; i < 40; ++i)
        garbage += "= =\n";
    host::Options o;
    const std::vector<std::string> notes = host::apply_settings(garbage, "s.toml", o, kEnv);
    ASSERT_EQ(notes.size(), 1u) << ::testing::PrintToString(notes);
    EXPECT_NE(notes[0].find("; the file is not used"), std::string::npos) << notes[0];
    EXPECT_EQ(o.scale, 3);
}

TEST(Settings, TheCommandLineWins) {
    // The command line is parsed first, and the settings then fill in only what it left unsaid.
    // --scale 3 repeats the default on purpose: comparing values could not tell it from an option
    // never given, so the 2 from the file would win.
    host::Options o = parse({"--scale", "3", "--map", "none", "--fullscreen"});
    host::apply_settings("scale = 2\nmap = [\"w=kp7\"]\nfullscreen = false\n", "s.toml", o, kEnv);
    EXPECT_EQ(o.scale, 3);
    // An empty map that was asked for is still a choice; the pair from the file is not added to
    // it.
    EXPECT_TRUE(o.key_map.pairs().empty());
    EXPECT_TRUE(o.fullscreen);
}

TEST(Settings, ABadKeyIsOneLineWithFileLineAndKeyAndTheRestStillApplies) {
    const struct {
        const char* text;
        // Only the beginning of the note. The last case stops after the line number because the
        // syntax error's own wording follows.
        const char* note;
    } cases[] = {
        {"scale = 2\nscale_ = 3\n", "s.toml:2: scale_: not a setting"},
        {"\n\nscale = 99\n", "s.toml:3: scale: expected a whole number from 1 to 16, got '99'; "
                             "the default is used"},
        {"scale = \"big\"\n", "s.toml:1: scale: expected a whole number from 1 to 16; the "
                              "default is used"},
        {"filter = \"soft\"\n", "s.toml:1: filter: expected 'sharp' or 'nearest', got 'soft'"},
        {"integer = 1\n", "s.toml:1: integer: expected true or false"},
        {"map = [\"w=kp7\", \"q=nokey\"]\n", "s.toml:1: map: unknown key 'nokey'"},
        {"screenshot_dir = 5\n", "s.toml:1: screenshot_dir: expected a string"},
        {"scale = 2\nscale = [\n", "s.toml:2: "},
    };
    for (const auto& c : cases) {
        host::Options o;
        const auto notes = host::apply_settings(c.text, "s.toml", o, kEnv);
        ASSERT_EQ(notes.size(), 1u) << c.text;
        EXPECT_EQ(notes[0].rfind(c.note, 0), 0u) << notes[0];
    }
    // The good key beside a bad one still applies; a map with a bad pair
    // applies none of it.
    host::Options o;
    host::apply_settings("scale = 2\nfilter = \"soft\"\nmap = [\"w=kp7\", \"q=nokey\"]\n", "s.toml",
                         o, kEnv);
    EXPECT_EQ(o.scale, 2);
    // w=kp7 is a good pair, but it shares its list with q=nokey. A list is taken whole or not at
    // all, so the default map stays.
    EXPECT_EQ(o.key_map.pairs().size(), 2u); // the default up and down
}

TEST(Settings, FoundByXdgConfigHomeOrHomeAndReadUnlessTold) {
    EXPECT_EQ(host::settings_path(kEnv), fs::path("/home/u/.config/i3demo/i3demo.toml"));
    // With the second member set, the home folder is not consulted and no .config is added.
    EXPECT_EQ(host::settings_path({fs::path("/home/u"), fs::path("/cfg"), std::nullopt}),
              fs::path("/cfg/i3demo/i3demo.toml"));
    EXPECT_EQ(host::settings_path({}), std::nullopt);

    test::TempDir d;
    fs::create_directories(d.path() / "i3demo");
    std::ofstream(d.path() / "i3demo" / "i3demo.toml") << "scale = 5\n";
    const host::XdgEnvironment env{d.path(), d.path(), std::nullopt};
    host::Options o;
    EXPECT_TRUE(host::read_settings(o, env).empty());
    EXPECT_EQ(o.scale, 5);
    // The file that says 5 is still in place, so a scale of 3 shows that it was not read.
    host::Options none = parse({"--no-config"});
    host::read_settings(none, env);
    EXPECT_EQ(none.scale, 3);
    std::ofstream(d.path() / "other.toml") << "scale = 1\n";
    // The named file replaces the default one: the result is 1, although the default file still
    // says 5.
    host::Options other = parse({"--config", (d.path() / "other.toml").string()});
    host::read_settings(other, env);
    EXPECT_EQ(other.scale, 1);
    // A missing default file is no settings; a missing --config is an error.
    host::Options fresh;
    EXPECT_TRUE(
        host::read_settings(fresh, {d.path() / "nohome", std::nullopt, std::nullopt}).empty());
    host::Options gone = parse({"--config", (d.path() / "gone.toml").string()});
    EXPECT_THROW(host::read_settings(gone, env), host::UsageError);
}

// One failure is worded twice: a single line for the terminal, with command-line advice, and a
// folded box for the desktop, with the console text and the reasons below the advice.
TEST(StartFailure, TheLineSaysWhatFailedWhereAndWhatToDo) {
    host::StartFailure f;
    f.looked_in = {"/usr/share/i3demo"};
    f.console = "       OK!  XMS ! \n\n       File Not Find File !!\n";
    f.reasons = {"back.pcx: cannot be opened (No such file or directory)"};
    // The file's name is the part of the reason before its first colon. "No such file or
    // directory" becomes "was not found", and the system's wording is left out.
    EXPECT_EQ(host::start_failure_line(f),
              "i3demo could not start: back.pcx was not found in /usr/share/i3demo. Give another "
              "folder with --dir DIR or I3DEMO_DATA.");
    // The box: what to do from the desktop, folded; the console text as
    // written, the reasons.
    EXPECT_EQ(host::start_failure_box(f),
              "i3demo could not start: back.pcx was not found in\n"
              "/usr/share/i3demo. Reinstall the i3demo package (from the\n"
              "software centre, or with \"sudo apt install --reinstall i3demo\"),\n"
              "which puts the demo's files back.\n\n" +
                  f.console + f.reasons[0] + "\n");

    // This console text lacks a final line break, unlike the first one. The box adds it, so that
    // the reason starts on its own line.
    f.console = "       OK!  XMS ! \n ACT file error !!! ";
    // Any reason about the file's contents, not its absence, leads to the other wording: the file
    // cannot be used, and the text after its name is quoted as the cause.
    f.reasons = {"z1.act: frame 2: block of 10 bytes, too small for its 16-byte image"};
    // Several folders are joined with "or", as the search does not say which of them held the
    // file.
    f.looked_in = {"/a", "/b"};
    EXPECT_EQ(host::start_failure_line(f),
              "i3demo could not start: z1.act in /a or /b cannot be used: frame 2: block of 10 "
              "bytes, too small for its 16-byte image. Make it again (game15 act-info z1.act says "
              "why), or give another folder with --dir DIR or I3DEMO_DATA.");
    // The reason at the bottom is folded like the advice, so "image" moves to a new line; the
    // console text keeps its own breaks and spaces.
    EXPECT_EQ(host::start_failure_box(f),
              "i3demo could not start: z1.act in /a or /b is damaged: frame 2:\n"
              "block of 10 bytes, too small for its 16-byte image. Reinstall\n"
              "the i3demo package (from the software centre, or with \"sudo apt\n"
              "install --reinstall i3demo\"), which puts the demo's files back,\n"
              "z1.act among them.\n\n" +
                  f.console + "\n" +
                  "z1.act: frame 2: block of 10 bytes, too small for its 16-byte\nimage\n");
}

// The box never gives command-line advice (no --dir, no game15), says
// which folder and what to do from the desktop, and no line of it is
// longer than a box shows, whatever the cause.
TEST(StartFailure, TheBoxSaysWhatToDoFromTheDesktopInShortLines) {
    struct Case {
        const char* what;
        std::string console;
        std::vector<std::string> reasons;
        bool xms = true;
        unsigned xms_kb = 16384;
        const char* says;
    };
    // 104 characters without a space, so there is nowhere to fold it. A line that begins with this
    // folder is the one kind allowed to be wider than the box.
    const std::string long_folder = "/home/someone/" + std::string(90, 'x');
    // The two XMS cases give no reasons, so their advice has to come from the console text and the
    // XMS fields. The last case has no clue at all and must still end in advice the user can
    // follow.
    const std::vector<Case> cases = {
        {"no data", "       File Not Find File !!\n",
         {"back.pcx: cannot be opened (No such file or directory)"}, true, 16384,
         "Reinstall the i3demo package"},
        {"unreadable", "       File Not Find File !!\n",
         {"z3.act: cannot be opened (Permission denied)"}, true, 16384,
         "Make sure that you can read that file"},
        {"no XMS", "       Error! in EMS ! \n", {}, false, 16384, "Take --no-xms out of"},
        {"little XMS", "       Error! in XMS ! \n", {}, true, 100, "gives --xms-kb 100."},
        {"something else", "", {}, true, 16384, "Reinstall the i3demo package"},
    };
    for (const Case& c : cases) {
        host::StartFailure f;
        f.console = c.console;
        f.reasons = c.reasons;
        f.xms_installed = c.xms;
        f.xms_free_kb = c.xms_kb;
        f.looked_in = {"/usr/share/i3demo", long_folder};
        const std::string advice = host::start_failure_advice(f);
        EXPECT_NE(advice.find(c.says), std::string::npos) << c.what << ": " << advice;
        EXPECT_EQ(advice.find("--dir"), std::string::npos) << c.what;
        EXPECT_EQ(advice.find("game15"), std::string::npos) << c.what;
        // The advice is a single line and only the box folds it. The last check depends on this,
        // since it looks for the advice as one unbroken run of text.
        EXPECT_EQ(advice.find('\n'), std::string::npos) << c.what;
        // A reason names a file, so the user must also be told where that file was looked for.
        if (!c.reasons.empty()) {
            EXPECT_NE(advice.find("/usr/share/i3demo"), std::string::npos) << c.what;
        }
        const std::string box = host::start_failure_box(f);
        std::istringstream lines(box);
        std::string line;
        while (std::getline(lines, line))
            EXPECT_TRUE(line.size() <= host::kBoxWidth || line.rfind(long_folder, 0) == 0)
                << c.what << ": " << line;
        // Only spaces became line breaks: every word is still there.
        std::string joined = box;
        std::replace(joined.begin(), joined.end(), '\n', ' ');
        EXPECT_NE(joined.find(advice), std::string::npos) << c.what;
    }
}

} // namespace
