// The game15 program itself: exit statuses, --help, standard input and
// output, and nothing of the game library on its standard output.
#include "support/pcx_writer.h"
#include "support/process.h"
#include "tool_fixture.h"

#include <regex>

namespace tooltest {
namespace {

// Runs the built game15 program as a child process and checks its exit status, standard output and
// standard error. Each test goes through the one helper, which puts the program's path in front of
// the arguments and passes along the bytes for standard input. Files a test needs are first
// written through the fixture, whose path helpers then name them on the command line.
class Command : public ToolTest {
  protected:
    // The list is taken by value, so inserting the program path leaves the caller's own list, such
    // as a row of a case table, unchanged.
    test::ProcessResult game15(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), test::bin_path("game15").string());
        return test::run_process(args, input);
    }
};

TEST_F(Command, UsageErrorsEndWithStatus2) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"no-such-command"},
        {"pcx2png", "a.pcx"}, // no -o
        {"act-info"},         // no input
        {"act-build", "m.toml", "-o", "x", "--bogus"},
        {"act-preview", "a.act", "-o", "x.gif"}, // no --background
    };
    for (const auto& args : cases) {
        const test::ProcessResult r = game15(args);
        // The first case is an empty list, so args[0] may only be read after the empty check.
        EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]) << ": " << r.err;
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Command, UnknownSubcommandIsNamed) {
    // The second list is otherwise well formed, so the name itself must be what is rejected.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"bogus"}, {"bogus", "a.pcx", "-o", "b.png"}}) {
        const test::ProcessResult r = game15(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "game15: unknown subcommand 'bogus' (try --help)\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Command, EverySubcommandHasHelp) {
    for (const char* sub :
         {"pcx2png", "png2pcx", "act-info", "act-build", "act-unpack", "act-preview"}) {
        const test::ProcessResult r = game15({sub, "--help"});
        EXPECT_EQ(r.status, 0) << sub;
        EXPECT_NE(r.out.find(std::string("game15 ") + sub), std::string::npos) << r.out;
        // act-info is excused from the --force check but must still print its own usage line.
        if (std::string(sub) != "act-info") {
            EXPECT_NE(r.out.find("--force"), std::string::npos) << r.out;
        }
    }
    const test::ProcessResult top = game15({"--help"});
    EXPECT_EQ(top.status, 0);
    EXPECT_NE(top.out.find("act-preview"), std::string::npos);
}

TEST_F(Command, VersionIsOneLineOnStandardOutput) {
    const test::ProcessResult r = game15({"--version"});
    EXPECT_EQ(r.status, 0);
    // regex_match has to cover the whole output, so a second line or a missing final newline
    // fails.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("game15 [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST_F(Command, PipesAndNoLibraryConsoleLines) {
    Bytes px(64000);
    // 251 does not divide the width of 320, so neighbouring rows differ: row 1 starts at 320 % 251
    // = 69, and a shifted or repeated row would show up.
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<std::uint8_t>(i % 251);
    const Bytes pcx = test::pcx_picture(px, 320, 200, test::test_palette());
    // Building the string from an iterator pair keeps zero bytes, which a C string would end at.
    const test::ProcessResult png =
        game15({"pcx2png", "-", "-o", "-"}, std::string(pcx.begin(), pcx.end()));
    ASSERT_EQ(png.status, 0) << png.err;
    write("out.png", Bytes(png.out.begin(), png.out.end()));
    EXPECT_EQ(read_png(path("out.png")).pixels, px);

    write("back.pcx", pcx);
    write("a.act", test::act_file({test::solid_frame(3, 3, 4, 2)}));
    const test::ProcessResult gif =
        game15({"act-preview", str("a.act"), "--background", str("back.pcx"), "-o", "-"});
    ASSERT_EQ(gif.status, 0) << gif.err;
    // With position 0, rfind can match only at the very start, so it gives 0 or npos.
    EXPECT_EQ(gif.out.rfind("GIF89a", 0), 0u); // the GIF and nothing before it
    EXPECT_EQ(gif.out.find("XMS"), std::string::npos);
    EXPECT_EQ(gif.err, "");
}

TEST_F(Command, BadInputEndsWithStatus1AndOneLine) {
    write("bad.act", Bytes(10, 0));
    const test::ProcessResult info = game15({"act-info", str("bad.act")});
    EXPECT_EQ(info.status, 1);
    // The 10-byte file is reported on standard output, although the status is 1.
    EXPECT_NE(info.out.find("shorter than the 128-byte header"), std::string::npos) << info.out;
    const test::ProcessResult missing =
        game15({"act-preview", str("gone.act"), "--background", str("b.pcx"), "-o", str("o.gif")});
    // This test does not write b.pcx either, so the exact message also fixes that the missing act
    // file is the one reported.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, str("gone.act") + ": no such file\n");
    EXPECT_EQ(missing.out, "");
    // An input that never ends is refused: it is not a regular file.
    const test::ProcessResult endless = game15({"act-info", "/dev/zero"});
    EXPECT_EQ(endless.status, 1);
    EXPECT_EQ(endless.err, "/dev/zero: is a device, not a regular file\n");
}

// A NUL in a name a manifest gives is shown escaped, and the reason after
// it is kept (the message once ended at the NUL).
TEST_F(Command, ANulInANameIsEscapedAndTheReasonKept) {
    write_text("m.toml", "[[frame]]\nimage = \"a\\u0000b.png\"\n");
    const test::ProcessResult r = game15({"act-build", str("m.toml"), "-o", str("o.act")});
    EXPECT_EQ(r.status, 1);
    // The expected text holds a backslash followed by x00; with a single backslash the compiler
    // would read \x00b as one hex escape.
    EXPECT_EQ(r.err, str("m.toml") + ": [[frame]] 1 (line 1): " + str("a") +
                         "\\x00b.png: no such file\n");
}

} // namespace
} // namespace tooltest
