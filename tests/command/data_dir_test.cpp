/*
 * Checks how the folder holding back.pcx is found: the order of the places, the form their paths
 * take, and the note that goes with the choice. Most tests build a temporary tree with Places,
 * fill or create some of its folders, and pass its paths to the search in a DataSearchInput. The
 * table of cases covers who wins; the tests after it compare the plain list of places, the choice
 * itself, or the wording of the hint. The last test asks about the running process instead.
 */
#include "command/data_dir.h"

#include "support/fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// A tree with every place the search looks at: here/ (the current
// directory), env/ ($I3DEMO_DATA), and an installed prefix and a build tree
// sharing one bin/ (the executable's folder): tree/share/i3demo, tree/data.
struct Places {
    // Must stay the first member: the paths below are built from it, and members are initialised
    // in order of declaration.
    test::TempDir tmp;
    fs::path here = tmp.path() / "here";
    fs::path env = tmp.path() / "env";
    fs::path share = tmp.path() / "tree" / "share" / "i3demo";
    fs::path data = tmp.path() / "tree" / "data";

    // env, share and data are not created here. The hint test relies on that, since it names a
    // folder only once it exists.
    Places() {
        fs::create_directories(here);
        fs::create_directories(tmp.path() / "tree" / "bin");
    }
    // No file is made at the executable's path; only its folder counts. From tree/bin, the
    // installed data is ../share/i3demo and the build's is ../data.
    command::DataSearchInput input(bool with_env = true) const {
        command::DataSearchInput in;
        in.current = here;
        if (with_env) in.env = env;
        in.executable = tmp.path() / "tree" / "bin" / "i3demo";
        return in;
    }
    static void fill(const fs::path& dir) {
        fs::create_directories(dir);
        std::ofstream(dir / "back.pcx") << "x";
    }
};

struct Case {
    const char* what;
    std::vector<int> holding; // 0 here, 1 env, 2 share, 3 data
    int chosen;               // -1: none
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

class DataSearch : public ::testing::TestWithParam<Case> {};

TEST_P(DataSearch, TheFirstPlaceHoldingBackPcxWins) {
    const Case& c = GetParam();
    Places p;
    // The order gives the numbers in Case::holding and Case::chosen their meaning; change them
    // together.
    const fs::path dirs[] = {p.here, p.env, p.share, p.data};
    for (int i : c.holding)
        Places::fill(dirs[i]);
    const command::DataChoice choice = command::choose_data_dir(p.input());
    if (c.chosen == 0) {
        EXPECT_EQ(choice.dir, fs::path("."));
        EXPECT_FALSE(choice.note) << *choice.note;
    } else if (c.chosen > 0) {
        EXPECT_EQ(choice.dir, dirs[c.chosen]);
        ASSERT_TRUE(choice.note);
        EXPECT_EQ(*choice.note, "data from " + dirs[c.chosen].string());
    } else {
        EXPECT_EQ(choice.dir, fs::path("."));
        ASSERT_TRUE(choice.note);
        EXPECT_EQ(choice.note->rfind("no back.pcx here", 0), 0u) << *choice.note;
    }
}

INSTANTIATE_TEST_SUITE_P(Order, DataSearch,
                         ::testing::Values(Case{"here", {0, 1, 2, 3}, 0}, Case{"env", {1, 2, 3}, 1},
                                           Case{"share", {2, 3}, 2}, Case{"build_tree", {3}, 3},
                                           Case{"env_before_build_tree", {1, 3}, 1},
                                           Case{"none", {}, -1}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(DataSearch, PlacesAreAbsoluteNormalAndOnce) {
    Places p;
    command::DataSearchInput in = p.input(false);
    // Relative to here/, this is here/../env/. Paths compare element by element, so the entry
    // equals p.env only if both the ".." and the trailing slash are gone.
    in.env = fs::path("../env/");
    EXPECT_EQ(command::data_places(in), (std::vector<fs::path>{p.here, p.env, p.share, p.data}));
    // $I3DEMO_DATA naming the current directory is not searched twice.
    in.env = fs::path(".");
    EXPECT_EQ(command::data_places(in), (std::vector<fs::path>{p.here, p.share, p.data}));
    // Without /proc/self/exe only the current directory and the variable.
    in.executable.reset();
    in.env = p.env;
    EXPECT_EQ(command::data_places(in), (std::vector<fs::path>{p.here, p.env}));
}

TEST(DataSearch, AFolderNamedBackPcxIsNoData) {
    Places p;
    // share comes before data in the search, so a check for mere existence would stop at this
    // folder and choose it.
    fs::create_directories(p.share / "back.pcx");
    Places::fill(p.data);
    EXPECT_EQ(command::choose_data_dir(p.input()).dir, p.data);
}

TEST(DataSearch, TheHintNamesOnlyFoldersThatExist) {
    Places p;
    // None of the places exists: the hint says how to make the data.
    const std::string none = *command::choose_data_dir(p.input()).note;
    EXPECT_EQ(none, "no back.pcx here; give the data directory with --dir or I3DEMO_DATA (a "
                    "source tree builds the demo's data into build/data with `make`)");
    // An empty installed data folder and the variable's folder are named.
    fs::create_directories(p.share);
    EXPECT_EQ(*command::choose_data_dir(p.input()).note,
              "no back.pcx here, nor in " + p.share.string() +
                  "; give the data directory with --dir or I3DEMO_DATA");
    // The folders are named in search order, not in the order they were made: share existed first,
    // yet env leads the list.
    fs::create_directories(p.env);
    fs::create_directories(p.data);
    EXPECT_EQ(*command::choose_data_dir(p.input()).note,
              "no back.pcx here, nor in " + p.env.string() + ", in " + p.share.string() +
                  " or in " + p.data.string() +
                  "; give the data directory with --dir or I3DEMO_DATA");
}

TEST(DataSearch, ThisProcess) {
    const command::DataSearchInput in = command::data_search_here();
    EXPECT_EQ(in.current, fs::current_path());
    ASSERT_TRUE(in.executable);
    EXPECT_TRUE(fs::equivalent(*in.executable, "/proc/self/exe"));
    EXPECT_EQ(command::executable_dir(), in.executable->parent_path());
}

} // namespace
