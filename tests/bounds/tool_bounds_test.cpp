// game15's bounded readers (manifests, sheets), its outputs by kind, its
// checked standard output and its one-line usage errors.
#include "bounds/bounds_fixture.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace bounds {
namespace {

// Runs game15 as a child on oversized, odd or blocking inputs and on each kind of output, and
// checks the exit status and the exact words on standard error. Two parameterised suites cover
// reading: one writes a generated manifest or sheet, the other passes paths that are not regular
// files. The remaining tests cover links, FIFOs, devices, broken or closed standard output, usage
// errors, the umask and a full disk. Bad input or failed output is expected to give status 1, a
// wrong command line status 2. Some parts need root and are left out without it.
struct ReaderCase {
    const char* what;
    const char* name; // the manifest's file name
    std::function<std::string()> text;
    const char* says; // the one line after "DIR/NAME: "
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.what;
}

// Builds a sheet whose frames are an object keyed by file name, not an array. An entry takes about
// 50 bytes: 300 frames stay near 15 kB and meet the frame limit, while 100000 come to more than 4
// MB and meet the size limit first.
std::string hash_sheet(int frames) {
    std::string s = "{\"frames\": {";
    // The comma goes before each entry but the first, so the JSON stays valid for any count, 0
    // included.
    for (int i = 0; i < frames; ++i)
        s += (i ? "," : "") + std::string("\"f") + std::to_string(i) +
             ".png\": {\"frame\": {\"x\":0,\"y\":0,\"w\":1,\"h\":1}}";
    return s + "}, \"meta\": {\"image\": \"sheet.png\"}}";
}

// Builds one flat object. 20000 keys take 228891 bytes, under 1 MiB, so the limit on keys has to
// refuse them; 100000 keys take 1188891 bytes, so the size does.
std::string json_keys(int keys) {
    std::string s = "{";
    for (int i = 0; i < keys; ++i)
        s += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\": 0";
    return s + "}";
}

class ToolReader : public BoundsTest, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(ToolReader, OneLineStatusOneLittleMemoryAndTime) {
    const ReaderCase& c = GetParam();
    // For a sheet case this is sheet.json itself, which is not a manifest; the next file written
    // refers to it by its relative name.
    const auto manifest = write(c.name, c.text());
    // A sheet named by a manifest, for the sheet cases.
    write("sheet.toml", "[[frame]]\nsheet = \"sheet.json\"\n");
    const bool sheet = std::string(c.name) == "sheet.json";
    // A sheet is reached only through a manifest, so those cases build sheet.toml, and the others
    // build the file just written.
    const Spawned r =
        spawn(game15({"act-build", sheet ? path("sheet.toml").string() : manifest.string(), "-o",
                      path("out.act").string()}));
    EXPECT_EQ(r.status, 1) << r.err;
    // An error inside a sheet is reported through the entry that named it, so the line carries two
    // paths: the manifest with the frame's number and line, then the sheet.
    const std::string prefix =
        sheet ? path("sheet.toml").string() + ": [[frame]] 1 (line 1): " : std::string();
    EXPECT_EQ(r.err, prefix + manifest.string() + ": " + c.says + "\n");
    expect_peak_below(r, kMaxTextInputKb);
    // A refused manifest must not leave an output behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(path("out.act")));
}

// Each input passes the limits it is not about, or the expected line shows which limit speaks
// first: a sheet of 300 frames is also past 256 keys, yet the frame count is what gets reported.
// The nested case puts 100 arrays inside an object, well past 64 levels.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolReader,
    ::testing::Values(
        ReaderCase{"a_sheet_of_100000_frames", "sheet.json", [] { return hash_sheet(100000); },
                   "is larger than 1 MiB"},
        ReaderCase{"a_sheet_of_300_frames", "sheet.json", [] { return hash_sheet(300); },
                   "has more than the 50 frames an act can have"},
        ReaderCase{"a_json_manifest_of_100000_keys", "keys.json", [] { return json_keys(100000); },
                   "is larger than 1 MiB"},
        ReaderCase{"a_json_manifest_of_20000_keys", "keys.json", [] { return json_keys(20000); },
                   "has an object of more than 256 keys"},
        ReaderCase{
            "json_nested_too_deep", "deep.json",
            [] { return "{\"frame\": " + std::string(100, '[') + std::string(100, ']') + "}"; },
            "nests values more than 64 deep"},
        ReaderCase{"a_toml_manifest_past_1_MiB", "big.toml",
                   [] {
                       std::string s;
                       // Lines of 79 bytes are added until the size is over the limit, ending at
                       // 1048646 bytes. They are all comments, so nothing but the size can be
                       // refused.
                       while (s.size() <= (1u << 20))
                           s += "# " + std::string(76, 'x') + "\n";
                       return s;
                   },
                   "is larger than 1 MiB"},
        ReaderCase{"a_toml_table_of_300_keys", "keys.toml",
                   [] {
                       std::string s;
                       for (int i = 0; i < 300; ++i)
                           s += "k" + std::to_string(i) + " = 0\n";
                       return s;
                   },
                   "line 1: a table of more than 256 keys"},
        // The pictures are not there: refused before any is looked for.
        ReaderCase{"51_frames_of_pictures_not_read", "many.toml",
                   [] {
                       std::string s;
                       // 51 is the first count over the limit. A message about a missing picture
                       // would mean that files were opened before the entries were counted.
                       for (int i = 0; i < 51; ++i)
                           s += "[[frame]]\nimage = \"none" + std::to_string(i) + ".png\"\n";
                       return s;
                   },
                   "51 [[frame]] entries: the act has more than 50 frames"},
        ReaderCase{"an_escape_in_a_key", "esc.toml",
                   [] { return std::string("\"\\u001b[31m\" = 1\n"); },
                   "unknown key \"\\x1b[31m\" (a manifest has palette, [defaults] and [[frame]])"}),
    [](const auto& info) { return std::string(info.param.what); });

// Every file game15 reads is opened without blocking and refused in one
// line unless it is a regular file: a FIFO nobody writes (which a blocking
// open would wait on for ever), a device, a folder.
struct NotAFileCase {
    const char* what;
    std::vector<std::string> args; // "@NAME" is the path of NAME in the folder
    // A name starting with a slash is used as it stands; any other is taken inside the test's
    // folder.
    const char* bad;               // the entry that is not a file
    const char* says;
};

void PrintTo(const NotAFileCase& c, std::ostream* os) {
    *os << c.what;
}

class ToolNotAFile : public BoundsTest, public ::testing::WithParamInterface<NotAFileCase> {};

TEST_P(ToolNotAFile, IsRefusedInOneLineWithoutWaiting) {
    const NotAFileCase& c = GetParam();
    const std::string pcx = (data_.path() / "back.pcx").string();
    // Makes a real picture for palette.toml, so that the palette is the only bad file in that
    // case. If this step failed, the case could fail for an unrelated reason, hence the assert.
    ASSERT_EQ(spawn(game15({"pcx2png", pcx, "-o", path("back.png").string()})).status, 0);
    write("frame.toml", "[[frame]]\nimage = \"fifo\"\n");
    write("sheet.toml", "[[frame]]\nsheet = \"fifo\"\n");
    // Here the frames are an array, the other form next to the keyed object of hash_sheet. The
    // sheet itself is good and only its image is the FIFO.
    write("sheet.json", "{\"frames\": [{\"frame\": {\"x\":0,\"y\":0,\"w\":1,\"h\":1}}],"
                        " \"meta\": {\"image\": \"fifo\"}}");
    write("sheetimg.toml", "[[frame]]\nsheet = \"sheet.json\"\n");
    write("palette.toml", "palette = \"fifo\"\n[[frame]]\nimage = \"back.png\"\n");
    std::filesystem::create_directory(path("set"));
    std::filesystem::create_directory(path("folder"));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    // build-set is given the folder and finds back.png in it by itself, so the FIFO has to carry
    // that name.
    ASSERT_EQ(::mkfifo(path("set/back.png").c_str(), 0600), 0);
    std::vector<std::string> args;
    // Arguments are expanded only now because a parameter is built before the test's folder
    // exists. For example "@o.act" becomes o.act inside the folder, while "-o" is passed on
    // unchanged.
    for (const std::string& a : c.args)
        args.push_back(a[0] == '@' ? path(a.substr(1)).string() : a);
    SpawnOptions o;
    // Shorter than the default of 60 seconds: a blocked open would never end by itself, and this
    // bounds the wait.
    o.timeout = std::chrono::seconds(20);
    const Spawned r = spawn(game15(args), o);
    ASSERT_FALSE(r.timed_out) << "game15 waited on a file that is not a regular file";
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string bad = c.bad[0] == '/' ? std::string(c.bad) : path(c.bad).string();
    // Only the end of the line is compared, because what comes before it depends on how the file
    // was reached: directly, through a manifest or through a sheet.
    const std::string tail = bad + ": " + c.says + "\n";
    // Must come before the subtraction below, which would wrap around for a shorter text and make
    // substr throw.
    ASSERT_GE(r.err.size(), tail.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// All files are made for each case, and the arguments choose which are read. In the palette option
// case the frame's image is the same FIFO, so the expected line does not depend on which of the
// two is opened first.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolNotAFile,
    ::testing::Values(
        NotAFileCase{"a_manifest", {"act-build", "@fifo", "-o", "@o.act"}, "fifo",
                     "is a FIFO, not a regular file"},
        NotAFileCase{"a_frame", {"act-build", "@frame.toml", "-o", "@o.act"}, "fifo",
                     "is a FIFO, not a regular file"},
        NotAFileCase{"a_sheet", {"act-build", "@sheet.toml", "-o", "@o.act"}, "fifo",
                     "is a FIFO, not a regular file"},
        NotAFileCase{"a_sheet_image", {"act-build", "@sheetimg.toml", "-o", "@o.act"}, "fifo",
                     "is a FIFO, not a regular file"},
        NotAFileCase{"a_manifests_palette", {"act-build", "@palette.toml", "-o", "@o.act"},
                     "fifo", "is a FIFO, not a regular file"},
        NotAFileCase{"a_palette_option",
                     {"act-build", "@frame.toml", "--palette", "@fifo", "-o", "@o.act"}, "fifo",
                     "is a FIFO, not a regular file"},
        NotAFileCase{"a_background", {"build-set", "@set", "@out"}, "set/back.png",
                     "is a FIFO, not a regular file"},
        NotAFileCase{"a_png", {"png2pcx", "@fifo", "-o", "@o.pcx"}, "fifo",
                     "is a FIFO, not a regular file"},
        NotAFileCase{"an_act", {"act-info", "@fifo"}, "fifo", "is a FIFO, not a regular file"},
        NotAFileCase{"a_device", {"act-info", "/dev/zero"}, "/dev/zero",
                     "is a device, not a regular file"},
        NotAFileCase{"a_folder", {"act-info", "@folder"}, "folder", "is a folder, not a file"}),
    [](const auto& info) { return std::string(info.param.what); });

// The parser's own message quotes what it last read: shown escaped.
TEST_F(BoundsTest, AParseErrorShowsNoRawBytes) {
    // 0xff cannot occur in UTF-8, so the parser has to stop there, with the bad byte in the text
    // it quotes.
    const auto manifest = write("bad.json", "{\"a\xff\x1b\": 1}");
    const Spawned r = spawn(game15({"act-build", manifest.string(), "-o", path("o.act").string()}));
    EXPECT_EQ(r.status, 1);
    // Only the start is fixed, since the rest is the JSON parser's own wording.
    EXPECT_EQ(r.err.rfind(manifest.string() + ": is not valid JSON: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\\xff"), std::string::npos) << r.err;
    for (std::size_t i = 0; i + 1 < r.err.size(); ++i) {
        // Plain char may be signed, and 0xff would then compare as a negative number. The loop
        // stops before the last byte, which is the newline checked at the end.
        const auto c = static_cast<unsigned char>(r.err[i]);
        EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "a raw byte " << int(c) << " at " << i;
    }
    EXPECT_EQ(r.err.back(), '\n');
}

TEST_F(BoundsTest, ToolOutputsByKind) {
    const std::string pcx = (data_.path() / "back.pcx").string();
    // Converts the same picture each time, so the result can be compared with ref.png whatever
    // kind of output it went to.
    const auto png = [&](const std::filesystem::path& out, bool force = false) {
        std::vector<std::string> a = {"pcx2png", pcx, "-o", out.string()};
        if (force) a.push_back("--force");
        return spawn(game15(a));
    };
    ASSERT_EQ(png(path("ref.png")).status, 0);
    const std::string want = test::read_file(path("ref.png"));

    // A link to a file is an existing output: --force writes its target.
    write("target.png", "");
    // The link's target is relative and resolves from the link's own folder, so it points at
    // target.png beside it.
    std::filesystem::create_symlink("target.png", path("link.png"));
    const Spawned kept = png(path("link.png"));
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.err,
              path("link.png").string() + ": already exists; give --force to overwrite it\n");
    EXPECT_EQ(png(path("link.png"), true).status, 0);
    // Still a link: the bytes went through to target.png, and the link was not replaced by a
    // regular file.
    EXPECT_EQ(file_type(path("link.png")), "link");
    EXPECT_EQ(test::read_file(path("target.png")), want);

    // A FIFO is written directly, without --force.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    std::string got;
    // A FIFO needs both ends open at once, so the reader runs beside the child; its open waits
    // until the tool opens the other end.
    std::thread reader([&] { got = test::read_file(path("fifo")); });
    const Spawned to_fifo = png(path("fifo"));
    // The join must come before got is compared: it ensures that the reader has seen end of file
    // and that its write to got is visible here.
    reader.join();
    EXPECT_EQ(to_fifo.status, 0) << to_fifo.err;
    EXPECT_EQ(got, want);
    EXPECT_EQ(file_type(path("fifo")), "fifo");

    // Returns instead of skipping, because the checks above have already run and count without
    // root.
    if (!can_make_devices()) return;
    make_device(path("null"), 3);
    make_device(path("full"), 7);
    EXPECT_EQ(png(path("null")).status, 0);
    // No --force is given: like the FIFO, an existing device does not count as a file to be
    // overwritten.
    const Spawned to_full = png(path("full"));
    EXPECT_EQ(to_full.status, 1);
    EXPECT_EQ(to_full.err,
              path("full").string() + ": cannot be written: No space left on device\n");
    EXPECT_EQ(file_type(path("null")), "char");
    EXPECT_EQ(file_type(path("full")), "char");
}

TEST_F(BoundsTest, ToolStandardOutputIsChecked) {
    int fds[2];
    // With the read end closed right after this, each write to the other end fails with "Broken
    // pipe". Close-on-exec keeps stray copies of either end out of the child.
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ::close(fds[0]);
    SpawnOptions broken;
    broken.stdout_fd = fds[1];
    // Otherwise the signal would end the child before it could print its line, and the status
    // would be 128 plus the signal's number.
    broken.ignore_sigpipe = true;
    const std::string act = (data_.path() / "z1.act").string();
    // Text, JSON, help and binary picture output are each tried, so that none of them can lose its
    // bytes and still report success.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"act-info", act},
             {"act-info", "--json", act},
             {"--help"},
             {"pcx2png", (data_.path() / "back.pcx").string(), "-o", "-"}}) {
        const Spawned r = spawn(game15(args), broken);
        EXPECT_EQ(r.status, 1) << args.front();
        EXPECT_EQ(r.err, "game15: cannot write standard output: Broken pipe\n");
    }
    ::close(fds[1]);
    SpawnOptions none;
    none.stdout_closed = true;
    // Having no standard output at all is accepted, unlike one that breaks: the same command must
    // end with 0.
    EXPECT_EQ(spawn(game15({"act-info", act}), none).status, 0);
}

TEST_F(BoundsTest, ToolUsageErrorsAreOneLineWithItsName) {
    // An option given as --nope=1 is reported without its value. Errors within a subcommand carry
    // its name after the tool's, while an unknown subcommand is shown escaped after the tool's
    // name alone.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"pcx2png", "--nope", "x"}, "game15 pcx2png: unknown option '--nope' (try --help)\n"},
        {{"pcx2png", "x", "-o", "y", "--nope=1"},
         "game15 pcx2png: unknown option '--nope' (try --help)\n"},
        {{"pcx2png", "x"}, "game15 pcx2png: --output is required (try --help)\n"},
        {{"png2pcx", "-", "-o", "y", "--palette", "-"},
         "game15 png2pcx: only one input can come from standard input (try --help)\n"},
        {{"\x1b[2J"}, "game15: unknown subcommand '\\x1b[2J' (try --help)\n"},
    };
    for (const auto& [args, err] : cases) {
        const Spawned r = spawn(game15(args));
        EXPECT_EQ(r.status, 2) << err;
        EXPECT_EQ(r.err, err);
    }
}

TEST_F(BoundsTest, ActUnpackMakesItsFolderWithTheUmasksMode) {
    const std::string act = (data_.path() / "z1.act").string();
    // The child inherits the umask, so it is changed just around the spawn and restored before any
    // assert can leave the test early. A new folder gets 0777 less 027, which is 0750.
    const mode_t old = ::umask(027);
    const Spawned r = spawn(game15({"act-unpack", act, "-o", path("unpacked").string()}));
    ::umask(old);
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(path("unpacked").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
}

// On a full disk the message names the file as it would be, not the
// temporary folder it was written into.
TEST_F(BoundsTest, ActUnpackOnAFullDiskNamesNoTemporary) {
    if (!can_make_devices()) GTEST_SKIP() << "a small file system can only be mounted as root";
    std::filesystem::create_directory(path("tiny"));
    // 8 KiB is too little for the unpacked frames, so a write runs out of space partway. Mounting
    // may be refused even to root, for example in a container, and the test is then skipped.
    if (::mount("tmpfs", path("tiny").c_str(), "tmpfs", 0, "size=8k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // Most of it taken already.
    const Spawned r = spawn(game15(
        {"act-unpack", (data_.path() / "z1.act").string(), "-o", path("tiny/out").string()}));
    ::umount(path("tiny").c_str());
    // The small file system is unmounted by now, so a failed check cannot leave it mounted; the
    // checks need only the captured text.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(path("tiny/out/frame_").string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(": cannot be written: No space left on device\n"), std::string::npos)
        << r.err;
    // The whole text is searched, paths included, so this also relies on the test folder's own
    // path not containing ".tmp".
    EXPECT_EQ(r.err.find(".tmp"), std::string::npos) << r.err;
}

} // namespace
} // namespace bounds
