// record::OutputFile in the test's own process: each kind of temporary, what
// is seen in the folder while it is written, and the reasons it gives.
#include "bounds/spawn.h"
#include "record/output_file.h"
#include "record/png_writer.h"
#include "record/printable.h"
#include "support/fixture.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using record::OutputFile;
namespace fs = std::filesystem;

// Writes real files through OutputFile in a temporary folder and looks at the folder before and
// after commit. The parameterised tests run the same steps for each kind of temporary: write to
// the stream, list the names, then either commit or let the object go out of scope. The listing is
// sorted because a directory iterator gives no fixed order, and the expected lists rely on it.
// Other tests check the reasons carried by OutputError, for bad targets and for a full device, and
// the escaping done by printable.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

struct TemporaryCase {
    const char* what;
    OutputFile::Temporary temporary;
    // The names in the folder while the file is written, "old" there first.
    std::vector<std::string> while_open; // "?" stands for one hidden temporary's name
};

void PrintTo(const TemporaryCase& c, std::ostream* os) {
    *os << c.what;
}

class Temporaries : public ::testing::TestWithParam<TemporaryCase> {};

TEST_P(Temporaries, TheTargetIsTheOldOrTheWholeNewFile) {
    const TemporaryCase& c = GetParam();
    test::TempDir d;
    const fs::path target = d.path() / "out.txt";
    {
        // Closed before OutputFile opens, so that "old" is really on disk and not in this stream's
        // buffer.
        std::FILE* f = std::fopen(target.c_str(), "wb");
        std::fputs("old", f);
        std::fclose(f);
    }
    OutputFile out(target, c.temporary);
    std::fputs("new text", out.stream());
    // Without the flush the new text could still sit in the stdio buffer, and the checks below
    // would pass even if the target were being overwritten in place.
    std::fflush(out.stream());
    std::vector<std::string> seen = names_in(d.path());
    // The hidden temporary's full name cannot be known beforehand, so only its prefix is matched.
    // The list is sorted before this, and the dot sorts ahead of "out.txt", so "?" comes first.
    for (std::string& n : seen)
        if (n.rfind(".out.txt.", 0) == 0) n = "?";
    EXPECT_EQ(seen, c.while_open);
    EXPECT_EQ(test::read_file(target), "old");
    out.commit();
    // After commit the target is the only name left, whichever kind of temporary was used.
    EXPECT_EQ(names_in(d.path()), std::vector<std::string>{"out.txt"});
    EXPECT_EQ(test::read_file(target), "new text");
    // The mode of a new file: 0666 less the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The umask can only be read by setting it, so it was set to 0 and put straight back. With a
    // umask of 022, for example, the mode must be 0644; a temporary created with a private mode
    // would show up here.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_P(Temporaries, ADiscardedOutputLeavesTheOldFileAlone) {
    test::TempDir d;
    const fs::path target = d.path() / "out.txt";
    {
        OutputFile first(target, GetParam().temporary);
        std::fputs("kept", first.stream());
        first.commit();
    }
    {
        // Leaving the scope without commit is what discards the output. The target exists from the
        // first block, so this also shows that a dropped file does not remove it.
        OutputFile second(target, GetParam().temporary);
        std::fputs("dropped", second.stream());
    } // discarded
    EXPECT_EQ(names_in(d.path()), std::vector<std::string>{"out.txt"});
    EXPECT_EQ(test::read_file(target), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Temporaries,
    ::testing::Values(
        // O_TMPFILE: no name at all while it is written.
        TemporaryCase{"anonymous", OutputFile::Temporary::Anonymous, {"out.txt"}},
        // What a file system without O_TMPFILE (overlayfs before Linux 6.6) gets.
        TemporaryCase{"named", OutputFile::Temporary::Named, {"?", "out.txt"}},
        TemporaryCase{"partial", OutputFile::Temporary::Partial, {"out.txt", "out.txt.partial"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(OutputFile, APartialFileHoldsWhatWasFlushed) {
    test::TempDir d;
    OutputFile out(d.path() / "s.keys", OutputFile::Temporary::Partial);
    std::fputs("1 down a\n", out.stream());
    std::fflush(out.stream());
    // Read while the output is still open: a partial file can be followed, or recovered, under its
    // own visible name before commit.
    EXPECT_EQ(test::read_file(d.path() / "s.keys.partial"), "1 down a\n");
    out.commit();
    EXPECT_FALSE(fs::exists(d.path() / "s.keys.partial"));
    EXPECT_EQ(test::read_file(d.path() / "s.keys"), "1 down a\n");
}

TEST(OutputFile, RefusalsNameWhatTheTargetIs) {
    test::TempDir d;
    fs::create_directory(d.path() / "folder");
    struct Case {
        fs::path target;
        std::string message;
    };
    // Joining with an empty name adds a trailing slash, so the second case is the same folder
    // written as "folder/".
    const std::vector<Case> cases = {
        {d.path() / "folder", "is a directory"},
        {d.path() / "folder" / "", "is a directory"},
        {d.path() / "missing" / "x", "No such file or directory"},
    };
    for (const Case& c : cases) {
        try {
            OutputFile::check(c.target);
            // Reached only when check returns normally. The failure is recorded without ending the
            // loop, so the remaining targets are still tried.
            ADD_FAILURE() << c.target << " was not refused";
        } catch (const record::OutputError& e) {
            EXPECT_EQ(e.reason(), c.message) << c.target;
            EXPECT_EQ(std::string(e.what()),
                      "cannot write " + c.target.string() + ": " + c.message);
        }
    }
}

TEST(OutputFile, AFullDeviceGivesItsReasonAtCommit) {
    if (!bounds::can_make_devices()) GTEST_SKIP() << "device nodes can only be made as root";
    test::TempDir d;
    bounds::make_device(d.path() / "full", 7);
    OutputFile out(d.path() / "full");
    // A device is written in place, with no temporary beside it, because renaming a file over it
    // would replace the node.
    EXPECT_TRUE(out.direct());
    // Four bytes fit in the stream's buffer, so nothing reaches the device yet and the error first
    // appears when commit flushes.
    std::fputs("lost", out.stream());
    try {
        out.commit();
        ADD_FAILURE() << "a full device took the bytes";
    } catch (const record::OutputError& e) {
        EXPECT_EQ(e.reason(), "No space left on device");
    }
    // The failed commit must leave the node as it was, neither removed nor turned into a regular
    // file.
    EXPECT_EQ(bounds::file_type(d.path() / "full"), "char");
}

// A PNG larger than the stream's buffer fails while libpng writes it: the
// reason is the system's, and libpng prints nothing of its own.
TEST(OutputFile, APictureOntoAFullDeviceSaysWhy) {
    if (!bounds::can_make_devices()) GTEST_SKIP() << "device nodes can only be made as root";
    test::TempDir d;
    bounds::make_device(d.path() / "full", 7);
    record::ScreenFrame noise;
    // A fixed seed gives the same picture on each run. Noise hardly compresses, which keeps the
    // PNG larger than the stream's buffer.
    std::uint32_t x = 12345;
    for (auto& p : noise.pixels) {
        // The unsigned product wraps modulo 2^32 by definition. The top byte is taken because the
        // low bits of such a generator repeat after short periods.
        x = x * 1103515245u + 12345u;
        p = static_cast<std::uint8_t>(x >> 24);
    }
    ::testing::internal::CaptureStderr();
    try {
        record::write_png(d.path() / "full", noise);
        ADD_FAILURE() << "a full device took the picture";
    } catch (const record::OutputError& e) {
        EXPECT_EQ(e.reason(), "No space left on device");
    }
    // Capture began before the try block and has to be ended here; the catch makes sure this line
    // is reached after the expected error.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(Printable, OutsideBytesAreEscapedAndTextKept) {
    // An escaped byte becomes a backslash, x and two lowercase hex digits. Well-formed UTF-8 of
    // two, three or four bytes stays as it is, while malformed sequences are escaped byte by byte.
    // U+009B is well formed but is escaped too, since it is a control character.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain text", "plain text"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {"tab\tnew\nline\r", "tab\\x09new\\x0aline\\x0d"},
        {"del\x7f", "del\\x7f"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"c1 \xc2\x9b csi", "c1 \\xc2\\x9b csi"},       // U+009B, a terminal's CSI
        {"bad \xff\xc3", "bad \\xff\\xc3"},             // not UTF-8, cut short
        {"over \xc0\xaf long", "over \\xc0\\xaf long"}, // an overlong '/'
        {"sur \xed\xa0\x80", "sur \\xed\\xa0\\x80"},    // a surrogate
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(record::printable(in), want);
}

} // namespace
