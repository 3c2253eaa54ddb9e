// i3demo's command line: what each form of an option gives, and the one
// line a bad command line gets.
#include "command/options.h"
#include "parse_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <utility>

#include <string>
#include <vector>

namespace {

host::Options parse(std::vector<std::string> words) {
    return parse_words(std::move(words));
}

std::string error_of(std::vector<std::string> words) {
    try {
        parse(std::move(words));
    } catch (const host::UsageError& e) {
        return e.what();
    }
    return "(accepted)";
}

TEST(Options, ValuesAsSeparateWordsOrAfterAnEqualsSign) {
    const host::Options o =
        parse({"--dir", "d", "--max-ticks=40", "--scale", "2", "--filter=nearest", "--keys", "-",
               "--trace", "t.txt", "--xms-kb=0", "--integer", "--no-aspect", "--fullscreen",
               "--headless", "--no-xms"});
    EXPECT_EQ(o.dir, std::filesystem::path("d"));
    EXPECT_EQ(o.max_ticks, 40u);
    EXPECT_EQ(o.scale, 2);
    EXPECT_EQ(o.filter, host::Filter::Nearest);
    EXPECT_EQ(o.keys, "-");
    EXPECT_EQ(o.output("--trace"), std::filesystem::path("t.txt"));
    EXPECT_EQ(o.xms_kb, 0u);
    EXPECT_TRUE(o.integer && o.no_aspect && o.fullscreen && o.headless && o.no_xms);
    EXPECT_FALSE(o.window || o.gui_errors || o.help || o.version);
}

TEST(Options, TheLastValueWinsAndEveryMapCounts) {
    const host::Options o =
        parse({"--scale", "2", "--scale", "5", "--map", "none", "--map", "w=kp7", "--map=s=kp5"});
    EXPECT_EQ(o.scale, 5);
    ASSERT_EQ(o.key_map.pairs().size(), 2u);
    EXPECT_EQ(o.key_map.pairs()[0].first->name, "w");
    EXPECT_EQ(o.key_map.pairs()[1].second->name, "kp5");
}

// The recordings asked for, each once (its last file), in the option
// table's order whatever the command line's: the order their outputs are
// opened, filled in and said in.
TEST(Options, RecordingsInTheTablesOrderEachOnce) {
    const host::Options o = parse({"--screenshot", "s.png", "--record", "a.gif", "--trace",
                                   "t.txt", "--record", "b.gif"});
    std::vector<std::pair<std::string, std::string>> got;
    for (const host::OutputChoice& c : o.outputs) {
        got.emplace_back(c.option, c.file.string());
        EXPECT_NE(c.make, nullptr) << c.option;
    }
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                       {"--trace", "t.txt"}, {"--record", "b.gif"}, {"--screenshot", "s.png"}}));
    EXPECT_EQ(o.output("--save-keys"), std::nullopt);
}

// --help's settings paragraph names every key of the settings file, as the
// option table has them.
TEST(Options, HelpNamesEverySetting) {
    std::string help = host::help_text();
    help = help.substr(help.find("Settings:"));
    std::replace(help.begin(), help.end(), '\n', ' ');
    for (const char* key : {"scale", "filter", "aspect", "integer", "fullscreen", "map",
                            "screenshot_dir", "render"})
        EXPECT_TRUE(help.find(std::string(" ") + key + ",") != std::string::npos ||
                    help.find(std::string(" ") + key + " ") != std::string::npos)
            << key << " in: " << help;
}

TEST(Options, AValueMayLookLikeAnOption) {
    // As before: the word after an option that takes a value is its value.
    EXPECT_EQ(parse({"--keys", "--headless"}).keys, "--headless");
    EXPECT_FALSE(parse({"--keys", "--headless"}).headless);
}

TEST(Options, HelpAndVersionAreSeenOnlyOnceTheWholeLineIsGood) {
    EXPECT_TRUE(parse({"--help"}).help);
    EXPECT_TRUE(parse({"--version"}).version);
    EXPECT_EQ(error_of({"--help", "--frobnicate"}), "unknown option '--frobnicate' (try --help)");
}

TEST(Options, ABadCommandLineIsOneLine) {
    const struct {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate' (try --help)"},
        {{"--frobnicate=3"}, "unknown option '--frobnicate=3' (try --help)"},
        {{"stray"}, "unknown option 'stray' (try --help)"},
        {{"-"}, "unknown option '-' (try --help)"},
        {{"--max-ticks"}, "--max-ticks: missing N"},
        {{"--headless", "--map"}, "--map: missing HOST=PC"},
        {{"--dir="}, "--dir: missing DIR"},
        {{"--max-ticks", "0"},
         "--max-ticks: expected a whole number from 1 to 4294967295, got '0'"},
        {{"--scale", "17"}, "--scale: expected a whole number from 1 to 16, got '17'"},
        {{"--filter", "soft"}, "--filter: expected 'sharp' or 'nearest', got 'soft'"},
        {{"--gui-errors=yes"}, "--gui-errors takes no value"},
        {{"--headless=0", "--map"}, "--headless takes no value"},
        {{"--map", "up"}, "--map: 'up' is not HOST=PC (or none)"},
        {{"--headless", "--window"}, "--headless and --window cannot go together"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_of(c.words), c.error) << c.words.front();
}

TEST(Options, HelpListsEveryOptionOnce) {
    const std::string help = host::help_text();
    EXPECT_EQ(help.rfind("Usage: i3demo [OPTION]...\n", 0), 0u);
    for (const char* name :
         {"--dir DIR", "--keys FILE", "--record FILE.gif", "--max-ticks N",
          "--filter sharp|nearest", "--map HOST=PC", "--gui-errors", "-h, --help", "-V, --version",
          "--config FILE", "--no-config", "--screenshot-dir DIR", "--render auto|gpu|processor"}) {
        const std::string line = std::string("\n  ") + name;
        const auto at = help.find(line);
        ASSERT_NE(at, std::string::npos) << name;
        // Then what it does, on this line or the next.
        EXPECT_TRUE(help[at + line.size()] == ' ' || help[at + line.size()] == '\n') << name;
    }
}

// The names --map takes are there, every one (as the key table has them),
// and no line is wider than a terminal of 80 columns shows.
TEST(Options, HelpListsTheKeyNamesWithinSeventyNineColumns) {
    const std::string help = host::help_text();
    const auto at = help.find("\nKey names, for --map and key scripts: esc, kp1-kp9,");
    ASSERT_NE(at, std::string::npos) << help;
    for (const char* name : {"kpenter", "a-z", "f1-f12", "backquote", "pause;", "sc:E0HH"})
        EXPECT_NE(help.find(name, at), std::string::npos) << name;
    std::istringstream lines(help);
    std::string line;
    while (std::getline(lines, line))
        EXPECT_LE(line.size(), 79u) << line;
}

} // namespace
