// Key scripts that are too big, too strange or not files at all: one line,
// status 2, memory bounded, never an abort.
#include "bounds/bounds_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace bounds {
namespace {

// Runs the demo as a child on one unusable key script after another and checks that each ends in
// one exact line on standard error. A case builds its input in the test's folder and hands back
// the --keys argument with a descriptor for standard input; the parameterised test spawns the
// child, closes its own copy of that descriptor, then compares status, output and peak memory.
// Piped input comes from a detached thread, so the child can read while the text is still being
// written. A last test plays a script that sits exactly at the event limit.
struct ScriptCase {
    const char* what;
    // Makes the input; returns the --keys argument and the standard input
    // descriptor (-1: none).
    std::function<std::pair<std::string, int>(const BoundsTest&, const std::filesystem::path&)>
        make;
    const char* err; // the whole of standard error, "DIR" standing for the test's folder
};

void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.what;
}

std::string repeat_lines(std::size_t bytes) {
    // Taps of one key two ticks apart: every line valid.
    std::string s;
    // The size is tested before each append, so the text ends on a whole line and passes the
    // wanted size by less than one line; 0 gives an empty string. With no line cut short, size or
    // event count stays the only thing wrong with the script.
    for (std::uint64_t t = 0; s.size() < bytes; t += 2)
        s += std::to_string(t) + " tap kp4\n";
    return s;
}

class KeyScriptInput : public BoundsTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(KeyScriptInput, OneLineStatusTwoAndLittleMemory) {
    const ScriptCase& c = GetParam();
    auto [keys, in] = c.make(*this, out_.path());
    SpawnOptions o;
    o.stdin_fd = in;
    const Spawned r = spawn(demo({"--keys", keys}), o);
    // This is the test's own read end. While it stays open, a writer thread could go on blocking
    // on a full pipe that nobody reads.
    if (in >= 0) ::close(in);
    std::string want = c.err;
    // Each search starts again from the front, so the loop ends only if the folder's own path does
    // not contain DIR.
    for (std::size_t at; (at = want.find("DIR")) != std::string::npos;)
        want.replace(at, 3, out_.path().string());
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 2) << r.err;
    // Each expected text holds a single newline, at its end, so equality also proves that just one
    // line was printed.
    EXPECT_EQ(r.err, want);
    EXPECT_EQ(r.out, "") << "nothing ran";
    expect_peak_below(r, kMaxTextInputKb);
}

// Opening a folder read-only succeeds; it is the child's read that fails with "Is a directory". A
// failed open returns -1, which spawn takes as no descriptor given.
int open_read(const std::filesystem::path& p) {
    return ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
}

// A pipe whose writer sends `text` (then closes it), or endless zeros.
int pipe_of(std::string text, bool endless = false) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    // A pipe holds far less than the 15 MiB one case sends, so writing here, before the child
    // exists to read, would block for good. The thread owns the write end and its own copy of the
    // text, because both locals are gone once this function returns. Close-on-exec on the pipe
    // keeps the write end out of the child, which would otherwise never see end of file.
    std::thread([w = fds[1], text = std::move(text), endless] {
        std::size_t done = 0;
        const std::string zeros(65536, '\0');
        while (endless || done < text.size()) {
            const std::string& chunk = endless ? zeros : text;
            // A write may take only part of the chunk: text resumes where the last write stopped,
            // while zeros can start from 0 again as all their bytes are equal.
            const std::size_t from = endless ? 0 : done;
            const ssize_t n = ::write(w, chunk.data() + from, chunk.size() - from);
            // For endless input this is the only way out of the loop.
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(w);
    }).detach();
    return fds[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyScriptInput,
    ::testing::Values(
        ScriptCase{"a_folder",
                   [](const BoundsTest&, const std::filesystem::path& d) {
                       std::filesystem::create_directory(d / "keys");
                       return std::pair{(d / "keys").string(), -1};
                   },
                   "i3demo: --keys: cannot read 'DIR/keys': Is a directory\n"},
        ScriptCase{"a_folder_on_standard_input",
                   [](const BoundsTest&, const std::filesystem::path& d) {
                       // The argument "-" selects standard input, so the message names that and
                       // not a path.
                       return std::pair{std::string("-"), open_read(d)};
                   },
                   "i3demo: --keys: cannot read standard input: Is a directory\n"},
        ScriptCase{"a_missing_file",
                   [](const BoundsTest&, const std::filesystem::path& d) {
                       return std::pair{(d / "none").string(), -1};
                   },
                   "i3demo: --keys: cannot read 'DIR/none': No such file or directory\n"},
        // Read only: the system's /dev/zero is never written. A named
        // script is a regular file: a device or a FIFO is refused at once
        // (a FIFO nobody writes would hang the open); a pipe comes as
        // standard input.
        ScriptCase{"dev_zero",
                   [](const BoundsTest&, const std::filesystem::path&) {
                       return std::pair{std::string("/dev/zero"), -1};
                   },
                   "i3demo: --keys: cannot read '/dev/zero': is a device, not a regular file "
                   "(give a pipe as standard input, --keys -)\n"},
        ScriptCase{"a_fifo_nobody_writes",
                   [](const BoundsTest&, const std::filesystem::path& d) {
                       const std::filesystem::path f = d / "keys.fifo";
                       ::mkfifo(f.c_str(), 0600);
                       return std::pair{f.string(), -1};
                   },
                   "i3demo: --keys: cannot read 'DIR/keys.fifo': is a FIFO, not a regular file "
                   "(give a pipe as standard input, --keys -)\n"},
        ScriptCase{"endless_standard_input",
                   [](const BoundsTest&, const std::filesystem::path&) {
                       // The text is ignored when endless is set. No end of file ever comes, so
                       // the child has to stop by its own count.
                       return std::pair{std::string("-"), pipe_of("", true)};
                   },
                   "i3demo: --keys: standard input holds more than 16 MiB, more than a key "
                   "script may\n"},
        ScriptCase{"a_file_past_16_MiB",
                   [](const BoundsTest& t, const std::filesystem::path&) {
                       return std::pair{
                           t.out_
                               .write("big.keys",
                                      [] {
                                          // One byte over the limit: at least 16777217 bytes,
                                          // rounded up to a whole line.
                                          const std::string s = repeat_lines((16u << 20) + 1);
                                          return std::vector<std::uint8_t>(s.begin(), s.end());
                                      }())
                               .string(),
                           -1};
                   },
                   "i3demo: --keys: 'DIR/big.keys' holds more than 16 MiB, more than a key "
                   "script may\n"},
        ScriptCase{"valid_lines_past_the_event_bound_on_a_pipe",
                   [](const BoundsTest&, const std::filesystem::path&) {
                       return std::pair{std::string("-"), pipe_of(repeat_lines(15u << 20))};
                   },
                   "-:524289: more than 1048576 key events, more than a key script may hold\n"},
        ScriptCase{"a_nul_byte",
                   [](const BoundsTest& t, const std::filesystem::path&) {
                       return std::pair{
                           t.write("nul.keys", std::string("# one\n10 t\0ap kp7\n", 18)).string(),
                           -1};
                   },
                   "DIR/nul.keys:2: action 't\\x00ap' is not down, up or tap\n"},
        ScriptCase{"escape_in_a_key_name",
                   [](const BoundsTest& t, const std::filesystem::path&) {
                       return std::pair{t.write("esc.keys", "10 tap \x1b[31mred\n").string(), -1};
                   },
                   "DIR/esc.keys:1: unknown key '\\x1b[31mred'\n"},
        ScriptCase{"control_bytes_in_a_tick",
                   [](const BoundsTest& t, const std::filesystem::path&) {
                       // The tick starts with a good digit, so a parser that stopped at the first
                       // bad byte would accept it as 1.
                       return std::pair{t.write("tick.keys", "1\x07\x7f tap kp4\n").string(), -1};
                   },
                   "DIR/tick.keys:1: tick '1\\x07\\x7f' is not a number from 0 to 4294967295\n"},
        ScriptCase{"escape_in_the_file_name",
                   [](const BoundsTest& t, const std::filesystem::path&) {
                       // The script has to be wrong as well, since only an error line shows the
                       // file's name.
                       return std::pair{t.write("e\x1b[2J.keys", "1 tap\n").string(), -1};
                   },
                   "DIR/e\\x1b[2J.keys:1: expected 'TICK ACTION KEY', found 2 field(s)\n"}),
    [](const auto& info) { return std::string(info.param.what); });

// A script as large as the bounds allow still plays, in bounded memory.
TEST_F(BoundsTest, AScriptJustInsideTheBoundsPlays) {
    // 2^19 taps: exactly 2^20 events, the most a script may hold.
    std::string s;
    // Ticks run from 1000 to 1049574, so a line has at most 16 bytes and the script at most 8 MiB:
    // the event limit is the one being touched.
    for (std::uint64_t i = 0; i < (1u << 19); ++i)
        s += std::to_string(1000 + 2 * i) + " tap kp4\n";
    const auto keys = write("many.keys", s);
    ASSERT_LT(s.size(), std::size_t{16} << 20);
    const Spawned r = spawn(demo({"--keys", keys.string()}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    expect_peak_below(r, kMaxTextInputKb);
}

} // namespace
} // namespace bounds
