// i3demo without --dir: where it finds its data. The program is copied into
// a tree of its own (bin/i3demo), so that the places beside it are the
// test's, and run from an empty folder with $I3DEMO_DATA set or unset.
#include "e2e/trace.h"
#include "support/demo_data.h"
#include "support/fixture.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class DataSearchRun : public ::testing::Test {
  protected:
    test::TempDir tmp;
    const fs::path here = tmp.path() / "here";
    const fs::path env = tmp.path() / "env";
    const fs::path exe = tmp.path() / "tree" / "bin" / "i3demo";
    const fs::path share = tmp.path() / "tree" / "share" / "i3demo";
    const fs::path data = tmp.path() / "tree" / "data";

    void SetUp() override {
        fs::create_directories(here);
        fs::create_directories(exe.parent_path());
        fs::copy_file(test::bin_path("i3demo"), exe);
    }

    static void put_data(const fs::path& dir) {
        fs::create_directories(dir);
        test::write_demo(dir);
    }

    // Runs the copy from here/, with I3DEMO_DATA=`data_env` (unset when
    // empty).
    test::ProcessResult run(const std::string& data_env, std::vector<std::string> args) {
        std::vector<std::string> argv = {"/usr/bin/env"};
        if (data_env.empty()) {
            argv.insert(argv.end(), {"-u", "I3DEMO_DATA"});
        } else {
            argv.push_back("I3DEMO_DATA=" + data_env);
        }
        argv.push_back(exe.string());
        argv.insert(argv.end(), args.begin(), args.end());
        return test::run_process(argv, "", std::chrono::seconds(60), nullptr, here);
    }

    // A short headless run that ends by itself; its trace lands in here/.
    test::ProcessResult play(const std::string& data_env = "") {
        std::ofstream(here / "keys.txt") << "3 tap esc\n40 tap space\n";
        return run(data_env, {"--headless", "--keys", "keys.txt", "--trace", "trace.txt"});
    }
};

struct Place {
    const char* what;
    const char* folder; // here, env, share or data
    const char* env;    // I3DEMO_DATA, "@env" for the env folder
};

void PrintTo(const Place& p, std::ostream* os) {
    *os << p.what;
}

class EachPlace : public DataSearchRun, public ::testing::WithParamInterface<Place> {};

TEST_P(EachPlace, FindsTheDataSaysWhereAndWritesOutputsHere) {
    const Place& c = GetParam();
    const std::string folder = c.folder;
    const fs::path dir = folder == "here"    ? here
                         : folder == "env"   ? env
                         : folder == "share" ? share
                                             : data;
    put_data(dir);
    const std::string e = std::string(c.env) == "@env" ? env.string() : c.env;
    const test::ProcessResult r = play(e);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "       OK!  XMS ! \n");
    // A set I3DEMO_DATA that is no folder is said, and the search goes on.
    const fs::path env_dir = fs::path(e).is_absolute() ? fs::path(e) : here / e;
    const std::string env_note =
        !e.empty() && !fs::is_directory(env_dir)
            ? "i3demo: I3DEMO_DATA=" + e + " is not a folder; it is not searched\n"
            : "";
    EXPECT_EQ(r.err, env_note + (dir == here ? "" : "i3demo: data from " + dir.string() + "\n"));
    // The process stayed where it was started: the trace is here.
    EXPECT_EQ(test::parse_trace(test::read_file(here / "trace.txt")).end, "end tick=39 status=0");
    EXPECT_FALSE(fs::exists(dir / "trace.txt") && dir != here);
}

INSTANTIATE_TEST_SUITE_P(Order, EachPlace,
                         ::testing::Values(Place{"current_directory", "here", "@env"},
                                           Place{"environment", "env", "@env"},
                                           Place{"environment_relative", "env", "../env/"},
                                           Place{"installed_share", "share", "@env"},
                                           Place{"build_tree_data", "data", ""}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(DataSearchRun, AnEarlierPlaceWinsOverALaterOne) {
    put_data(share);
    put_data(data);
    const test::ProcessResult r = play();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "i3demo: data from " + share.string() + "\n");
}

TEST_F(DataSearchRun, NoneHoldsTheDataTheProgramRunsHereAndTheHintNamesWhatExists) {
    const test::ProcessResult r = run("", {"--headless"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "       OK!  XMS ! \n\n       File Not Find File !!\n");
    EXPECT_EQ(r.err, "i3demo: no back.pcx here; give the data directory with --dir or "
                     "I3DEMO_DATA (a source tree builds the demo's data into build/data with "
                     "`make`)\n"
                     "back.pcx: cannot be opened (No such file or directory)\n"
                     "i3demo could not start: back.pcx was not found in " +
                         here.string() + ". Give another folder with --dir DIR or I3DEMO_DATA.\n");
    fs::create_directories(share);
    const test::ProcessResult named = run(env.string(), {"--headless"});
    EXPECT_EQ(named.status, 255);
    EXPECT_EQ(named.err, "i3demo: I3DEMO_DATA=" + env.string() +
                             " is not a folder; it is not searched\n"
                             "i3demo: no back.pcx here, nor in " +
                             share.string() +
                             "; give the data directory with --dir or I3DEMO_DATA\n"
                             "back.pcx: cannot be opened (No such file or directory)\n"
                             "i3demo could not start: back.pcx was not found in " +
                             here.string() + " or " + share.string() +
                             ". Give another folder with --dir DIR or I3DEMO_DATA.\n");
}

TEST_F(DataSearchRun, AUsageErrorStaysOneLine) {
    put_data(data);
    // ... and so it does where the hint would show.
    for (bool with_data : {true, false}) {
        if (!with_data) fs::remove_all(data);
        const test::ProcessResult r = run("", {"--headless", "--max-ticks", "0"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("--max-ticks"), std::string::npos) << r.err;
    }
}

TEST_F(DataSearchRun, DirIsUnchanged) {
    put_data(env);
    put_data(data);
    std::ofstream(here / "keys.txt") << "3 tap esc\n40 tap space\n";
    const test::ProcessResult r =
        run("", {"--headless", "--dir", env.string(), "--keys", "keys.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // --dir . runs here, even when the data is elsewhere.
    const test::ProcessResult dot = run("", {"--headless", "--dir", "."});
    EXPECT_EQ(dot.status, 255);
    EXPECT_EQ(dot.out, "       OK!  XMS ! \n\n       File Not Find File !!\n");
    EXPECT_EQ(dot.err, "back.pcx: cannot be opened (No such file or directory)\n"
                       "i3demo could not start: back.pcx was not found in " +
                           here.string() +
                           ". Give another folder with --dir DIR or I3DEMO_DATA.\n");
}

// A maker's folder holding back.pcx but not the acts is taken for the data
// folder, and the failure names it and says what it must hold.
TEST_F(DataSearchRun, AFolderWithOnlyBackPcxIsNamedInTheFailure) {
    put_data(share);
    std::filesystem::copy_file(share / "back.pcx", here / "back.pcx");
    const test::ProcessResult r = run("", {"--headless"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "       OK!  XMS ! \n ACT file error !!! ");
    EXPECT_EQ(r.err, "z0.act: cannot be opened (No such file or directory)\n"
                     "i3demo could not start: z0.act was not found in " +
                         here.string() +
                         ". Give a folder that holds back.pcx and the seven ACT files with "
                         "--dir DIR or I3DEMO_DATA.\n");
}

} // namespace
