// act-info: the report of sound acts, and malformed files described
// without a crash or a read out of bounds.
#include "tool_fixture.h"

#include <nlohmann/json.hpp>

#include <random>

namespace tooltest {
namespace {

using Json = nlohmann::json;
using test::TestFrame;

// Sets header word `word`, low byte first, at byte 2 * word. The file must already reach that far;
// bits of `v` above the 16th are dropped.
void set_word(Bytes& f, std::size_t word, unsigned v) {
    f[2 * word] = static_cast<std::uint8_t>(v);
    f[2 * word + 1] = static_cast<std::uint8_t>(v >> 8);
}

class ActInfo : public ToolTest {
  protected:
    // Leaves x.act in place, so a caller can run the text report on the same file afterwards.
    // Output that is not valid JSON makes parse throw, which fails the test.
    Json json_of(const Bytes& file, int expect_status) {
        write("x.act", file);
        const Result r = run_tool({"act-info", str("x.act"), "--json"});
        EXPECT_EQ(r.status, expect_status) << r.err;
        return Json::parse(r.out);
    }
};

TEST_F(ActInfo, JsonReportOfASoundAct) {
    // Frame 0 repeats twice, yet pair 29 is set as well: the JSON report must list all 30 pairs,
    // used or not. The -128 and 127 check that they are read as signed bytes.
    TestFrame a = test::solid_frame(4, 3, 7, 2);
    a.pairs[0] = {1, -2};
    a.pairs[1] = {-128, 127};
    a.pairs[29] = {5, 6};
    TestFrame b = test::solid_frame(10, 1, 9, 30);
    // Padding counts as part of the block: 71 + 10 + 5 = 86 bytes for a 10 x 1 image.
    b.padding = 5;
    std::vector<TestFrame> frames{a, b};
    Bytes file = test::act_file(frames);
    // Pad the data to 224 bytes: a multiple of 16 gains a whole 16.
    const std::size_t data = file.size() - 128;
    file.resize(128 + 224, 0);
    // Had the blocks outgrown 224 bytes, the resize would have cut them instead of padding.
    ASSERT_LE(data, 224u);
    const Json j = json_of(file, 0);

    Json pairs_a = Json::array(), pairs_b = Json::array();
    for (int k = 0; k < 30; ++k) {
        pairs_a.push_back(Json::array({a.pairs[static_cast<std::size_t>(k)].first,
                                       a.pairs[static_cast<std::size_t>(k)].second}));
        pairs_b.push_back(Json::array({0, 0}));
    }
    const Json expected = {
        {"frames",
         Json::array(
             {{{"size", 71 + 12}, {"repeat", 2}, {"pairs", pairs_a}, {"width", 4}, {"height", 3}},
              {{"size", 71 + 10 + 5},
               {"repeat", 30},
               {"pairs", pairs_b},
               {"width", 10},
               {"height", 1}}})},
        {"data_size", 224},
        {"stored_length", 240},
        {"problems", Json::array()}};
    EXPECT_EQ(j, expected) << j.dump(1);
    // The keys in the order of the format.
    write("x.act", file);
    // The parsed objects compare equal whatever the order of their keys, so the order has to be
    // checked in the raw text.
    const std::string out = run_tool({"act-info", str("x.act"), "--json"}).out;
    // rfind with position 0 matches only at the very start of the output.
    EXPECT_EQ(out.rfind("{\"frames\": [{\"size\": 83, \"repeat\": 2, \"pairs\": [[1, -2], [-128, "
                        "127], [0, 0], ",
                        0),
              0u)
        << out;
    EXPECT_NE(out.find("[5, 6]], \"width\": 4, \"height\": 3}, {\"size\": 86, "), std::string::npos)
        << out;
    EXPECT_NE(out.find("}], \"data_size\": 224, \"stored_length\": 240, \"problems\": []}\n"),
              std::string::npos)
        << out;
    EXPECT_LT(out.find("\"data_size\""), out.find("\"stored_length\""));
    EXPECT_LT(out.find("\"stored_length\""), out.find("\"problems\""));
}

TEST_F(ActInfo, TextReportShowsPairsInUseAndBeyond) {
    TestFrame a = test::solid_frame(2, 2, 1, 2, 3, 0);
    // Leaves the first two pairs, those the repeat count uses, and clears the rest, so that pair 7
    // is the only one to be listed as beyond.
    for (std::size_t k = 2; k < 30; ++k)
        a.pairs[k] = {0, 0};
    a.pairs[7] = {1, 1};
    write("x.act", test::act_file({a}));
    const Result r = run_tool({"act-info", str("x.act")});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(
        r.out.find("frame 0: block 75 bytes at 0, repeat 2, image 2 x 2, pairs (3, 0) (3, 0); "
                   "beyond the repeat count 7:(1, 1)"),
        std::string::npos)
        << r.out;
    // The 75 bytes of data round up to the next multiple of 16, which is 80.
    EXPECT_NE(
        r.out.find("stored length 80, 1 frame (the header gives the last frame's number, 0)\n"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("accepts"), std::string::npos) << r.out;
}

// Every refusal of the demo's loader, said plainly; status 1, the full
// report still printed.
TEST_F(ActInfo, MalformedFilesListTheirProblems) {
    // Frame 0 takes 71 + 9 = 80 bytes and frame 1 71 + 4 = 75, so frame 1 starts at 80 and the
    // data is 155 bytes long. Most cases below damage one value of this file.
    const Bytes good =
        test::act_file({test::solid_frame(3, 3, 1, 2), test::solid_frame(2, 2, 1, 1)});
    struct Case {
        std::string what;
        Bytes file;
        std::string problem;
        // How many frames the report still lists: those whose prefix can be read, even when the
        // block itself is at fault.
        std::size_t frames;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", Bytes{}, "the file is 0 bytes, shorter than the 128-byte header", 0});
    cases.push_back({"127 bytes", Bytes(127, 0xFF), "the file is 127 bytes", 0});
    {
        Bytes f = test::act_file({test::solid_frame(2, 2, 1)});
        // One byte more than the limit.
        f.resize(128 + 64000, 0);
        cases.push_back({"too much data", f, "the act data is 64000 bytes, more than 63999", 1});
    }
    {
        Bytes f = good;
        // The word holds the last frame's number, so 50 means 51 frames. Only 2 are listed, as the
        // data ends after them.
        set_word(f, 63, 50);
        cases.push_back({"51 frames", f,
                         "the header gives 51 frames (the last frame's number, 50), more than 50",
                         2});
    }
    {
        Bytes f = good;
        // The largest value of a word: the count must come out as 65536 and not wrap round to 0.
        set_word(f, 63, 0xFFFF);
        cases.push_back({"65536 frames", f,
                         "the header gives 65536 frames (the last frame's number, 65535)", 2});
    }
    {
        Bytes f = good;
        set_word(f, 1, 500);
        cases.push_back({"block past the end", f,
                         "frame 1: its block of 500 bytes at 80 runs past the end of the 155 bytes",
                         2});
    }
    {
        Bytes f = good;
        set_word(f, 0, 70);
        cases.push_back(
            {"block below 71", f, "frame 0: its block of 70 bytes is below the 71 bytes", 2});
    }
    {
        Bytes f = good;
        set_word(f, 0, 75);
        cases.push_back(
            {"block below its image", f,
             "frame 0: its block of 75 bytes cannot hold its 3 x 3 image (80 bytes needed)", 2});
    }
    {
        // The 200 x 100 image needs exactly 71 + 20000 = 20071 bytes. File and block both grow by
        // 10, so the block still fits the file and is too large only by the limit.
        Bytes f = test::act_file({test::solid_frame(200, 100, 1)});
        f.resize(f.size() + 10, 0);
        set_word(f, 0, 20081);
        cases.push_back(
            {"block above 20071", f, "frame 0: its block of 20081 bytes is above 20071", 1});
    }
    {
        Bytes f = good;
        // Frame 1's block starts at 80, and its first byte is the repeat count.
        f[128 + 80] = 31;
        cases.push_back({"repeat 31", f, "frame 1: repeat count 31 is above 30", 2});
    }
    {
        // 50 frames are allowed. With every size 0 all of them start at offset 0, so the same
        // prefix is read 50 times and 50 frames are listed.
        Bytes f = good;
        set_word(f, 63, 49);
        for (std::size_t i = 0; i < 50; ++i)
            set_word(f, i, 0);
        cases.push_back({"fifty empty blocks", f, "frame 0: its block of 0 bytes is below", 50});
    }
    {
        // 30 bytes of data cannot hold even one 71-byte prefix, so no frame is listed.
        Bytes f(128 + 30, 0);
        set_word(f, 0, 100);
        cases.push_back({"data ends inside the prefix", f, "frame 0: the act data ends before", 0});
    }
    {
        Bytes f = good;
        f.resize(128 + 100); // frame 1 starts at 80: its prefix is cut
        cases.push_back({"truncated", f, "frame 1: the act data ends before", 1});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Json j = json_of(c.file, 1);
        ASSERT_TRUE(j["problems"].is_array());
        bool found = false;
        // One damaged value may cause several problems, so it is enough that one of them contains
        // the expected text.
        for (const Json& p : j["problems"])
            found = found || p.get<std::string>().find(c.problem) != std::string::npos;
        EXPECT_TRUE(found) << j["problems"].dump(1);
        EXPECT_EQ(j["frames"].size(), c.frames);
        // A file shorter than the header has a data size of 0; the plain subtraction would wrap
        // round, as sizes are unsigned.
        EXPECT_EQ(j["data_size"], c.file.size() < 128 ? 0 : c.file.size() - 128);

        // Reads the x.act that json_of has just written.
        const Result text = run_tool({"act-info", str("x.act")});
        EXPECT_EQ(text.status, 1);
        EXPECT_NE(text.out.find(c.problem), std::string::npos) << text.out;
        EXPECT_NE(text.err.find("the demo's loader would refuse it"), std::string::npos)
            << text.err;
    }
}

// Damaged copies of a sound act: every report is valid JSON and nothing is
// read outside the file (the sanitizer build watches the reads).
TEST_F(ActInfo, DamagedFilesNeverCrash) {
    const Bytes good =
        test::act_file({test::solid_frame(30, 20, 1, 2), test::solid_frame(5, 5, 2, 3),
                        test::solid_frame(1, 1, 3, 1)});
    // A fixed seed, so every run tests the same 300 files and a failing round can be repeated.
    std::mt19937 rng(15);
    for (int round = 0; round < 300; ++round) {
        Bytes f = good;
        // Any length from 0 to the full file, so cuts fall in the header, in a prefix or among
        // pixels.
        f.resize(std::uniform_int_distribution<std::size_t>(0, good.size())(rng));
        const int changes = std::uniform_int_distribution<int>(0, 8)(rng);
        // An empty file is left alone: size() - 1 below would wrap round.
        for (int i = 0; i < changes && !f.empty(); ++i) {
            // Changes stay within the first 301 bytes: the header, frame 0's prefix (bytes 128 to
            // 198) and some of its pixels. Spread over the whole file, most would only alter
            // pixels.
            const std::size_t at = std::uniform_int_distribution<std::size_t>(
                0, std::min<std::size_t>(f.size() - 1, 300))(rng);
            f[at] = static_cast<std::uint8_t>(rng());
        }
        write("x.act", f);
        const Result r = run_tool({"act-info", str("x.act"), "--json"});
        ASSERT_TRUE(r.status == 0 || r.status == 1) << round;
        const Json j = Json::parse(r.out);
        // Status and list must agree: 1 exactly when there are problems.
        ASSERT_EQ(r.status == 1, !j["problems"].empty()) << round;
        // A damaged header may claim up to 65536 frames, but the report lists no more than 50.
        ASSERT_LE(j["frames"].size(), 50u);
    }
}

TEST_F(ActInfo, MissingFileAndStandardInput) {
    Result r = run_tool({"act-info", str("none.act")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, str("none.act") + ": no such file\n");
    const Bytes act = test::act_file({test::solid_frame(2, 2, 1, 3)});
    // Built from iterators, the string keeps the zero bytes of the act; a C string would end at
    // the first one.
    r = run_tool({"act-info", "-", "--json"}, std::string(act.begin(), act.end()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Json::parse(r.out)["frames"][0]["repeat"], 3);
}

} // namespace
} // namespace tooltest
