// A set built under an InputWatch on its folder, as the page's studio
// builds one: every file it reads is inside the folder and each is told;
// a manifest naming anything outside (an absolute path, a device, "..", a
// link leading out, a sheet or glob) is refused in one line, before the
// file is looked at.
#include "errors.h"
#include "io.h"
#include "set/build_set.h"

#include "tool_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tooltest;
namespace fs = std::filesystem;

constexpr const char* kWhy = "is not one of the set's files";

class InputWatchTest : public ToolTest {
  protected:
    void SetUp() override { ASSERT_EQ(run_tool({"new-set", str("set")}).status, 0); }

    void write_text(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }

    // Builds the set under a watch on its folder; the message of the
    // InputError, or "" when it built. `told` gets every file admitted.
    std::string build(std::vector<std::string>* told = nullptr) const {
        std::ostringstream err;
        tools::InputWatch watch(path("set"), kWhy, [&](const std::string& p) {
            if (told) told->push_back(p);
        });
        try {
            tools::build_set_files(str("set"), std::nullopt, "", err);
        } catch (const tools::InputError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(InputWatchTest, ASetOfItsOwnFilesBuildsAndEachFileReadIsTold) {
    std::vector<std::string> told;
    EXPECT_EQ(build(&told), "");
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front(), str("set") + "/back.png");
    for (const std::string& p : told)
        EXPECT_EQ(p.rfind(str("set") + "/", 0), 0u) << p;
    std::size_t frames = 0;
    for (const auto& e : fs::recursive_directory_iterator(path("set")))
        frames += e.path().extension() == ".png" ? 1 : 0;
    EXPECT_EQ(told.size(), frames + 7) << "back.png, the seven manifests and every frame";
}

TEST_F(InputWatchTest, AnythingOutsideTheFolderIsRefusedBeforeItIsRead) {
    write("outside.png", read_bytes(path("set/jump/00-crouch.png")));
    fs::create_symlink(path("outside.png"), path("set/jump/link.png"));
    // Each refused in one line naming the file as the manifest gives it,
    // by the set folder's own rule or by the watch, and never read.
    const struct {
        const char* name;
        std::string manifest;
        std::string refused; // the name the message gives
    } cases[] = {
        {"a device", "[[frame]]\nimage = \"/dev/urandom\"\n", "/dev/urandom: "},
        {"a terminal", "[[frame]]\nimage = \"/dev/tty\"\n", "/dev/tty: "},
        {"an absolute path", "[[frame]]\nimage = \"" + str("outside.png") + "\"\n",
         str("outside.png") + ": "},
        {"a way up", "[[frame]]\nimage = \"../outside.png\"\n", "../outside.png: "},
        {"a link leading out", "[[frame]]\nimage = \"jump/link.png\"\n", "jump/link.png: "},
        {"a glob", "[[frame]]\nglob = \"../*.png\"\n", "glob \"../*.png\" goes above"},
        {"a sheet", "[[frame]]\nsheet = \"/dev/stdin\"\n", "/dev/stdin: "},
    };
    for (const auto& c : cases) {
        write_text("set/jump.toml", c.manifest);
        std::vector<std::string> told;
        const std::string message = build(&told);
        EXPECT_NE(message.find(c.refused), std::string::npos) << c.name << ": " << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << c.name;
        for (const std::string& p : told)
            EXPECT_EQ(p.rfind(str("set") + "/", 0), 0u) << c.name << ": read " << p;
    }
}

TEST_F(InputWatchTest, WatchesNestAndEndWithTheirScope) {
    write("outside.png", {1, 2, 3});
    // A file beside the test's folder, outside every watch below.
    const std::string beside = path("").parent_path().string() + "-beside.bin";
    std::ofstream(beside, std::ios::binary) << "ab";
    std::istringstream none;
    {
        tools::InputWatch outer(path(""), "is outside the test's folder");
        {
            tools::InputWatch inner(path("set"), kWhy);
            EXPECT_THROW(tools::read_input(str("outside.png"), none), tools::InputError);
        }
        EXPECT_EQ(tools::read_input(str("outside.png"), none).size(), 3u);
        EXPECT_THROW(tools::read_input(beside, none), tools::InputError);
    }
    EXPECT_EQ(tools::read_input(beside, none).size(), 2u) << "no watch: read as ever";
    fs::remove(beside);
}

} // namespace
