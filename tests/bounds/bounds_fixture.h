// What the tests of bounded inputs and safe outputs share: a folder with
// the test data set, the two programs' paths, and a child's measure.
#pragma once

#include "bounds/spawn.h"
#include "support/demo_data.h"
#include "support/fixture.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace bounds {

// The most memory any text input may make a program hold.
constexpr long kMaxTextInputKb = 100 * 1024;

// The child's peak memory is under `kb`. Not judged in a sanitizer build,
// where the peak the system reports for a child of the (sanitized) test
// counts memory of the test's own: 132 MB for a refusal that takes the
// program 12 MB when run by itself.
inline void expect_peak_below(const Spawned& r, long kb) {
#ifdef I3_SANITIZED
    static_cast<void>(r);
    static_cast<void>(kb);
#else
    EXPECT_LT(r.peak_kb, kb) << "peak memory in KiB";
#endif
}

class BoundsTest : public ::testing::Test {
  public:
    // A writer of ours whose reader went away gets EPIPE, not the signal.
    BoundsTest() {
        std::signal(SIGPIPE, SIG_IGN);
        test::write_demo(data_.path());
    }

    // i3demo --headless on the data set, a short run, and `args`.
    std::vector<std::string> demo(std::vector<std::string> args, int max_ticks = 60) const {
        std::vector<std::string> argv = {test::bin_path("i3demo").string(),
                                         "--headless",
                                         "--dir",
                                         data_.path().string(),
                                         "--max-ticks",
                                         std::to_string(max_ticks)};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
    static std::vector<std::string> game15(std::vector<std::string> args) {
        args.insert(args.begin(), test::bin_path("game15").string());
        return args;
    }
    std::filesystem::path path(const std::string& name) const { return out_.path() / name; }
    std::filesystem::path write(const std::string& name, const std::string& text) const {
        return out_.write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    test::TempDir data_, out_;
};

} // namespace bounds
