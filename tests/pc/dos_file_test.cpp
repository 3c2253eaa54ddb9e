// Data files open relative to the machine's current directory, and only a
// readable regular file counts as one that can be opened.
#include "support/fixture.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class DataFiles : public test::MachineTest {};

TEST_F(DataFiles, OnlyAReadableRegularFileOpens) {
    dir_.write("plain.dat", {1, 2, 3});
    std::filesystem::create_directory(dir_.path() / "folder.dat");
    ASSERT_EQ(::mkfifo((dir_.path() / "fifo.dat").c_str(), 0600), 0);

    std::FILE* f = pc::fopen("plain.dat", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(pc::filelength(pc::fileno(f)), 3);
    EXPECT_EQ(std::getc(f), 1);
    std::fclose(f);

    const std::pair<const char*, const char*> refused[] = {
        {"missing.dat", "No such file or directory"},
        {"folder.dat", "Is a directory"},
        {"fifo.dat", "Not a regular file"},
    };
    for (const auto& [name, reason] : refused) {
        // A FIFO must not block the open either: the test would hang here.
        EXPECT_EQ(pc::fopen(name, "rb"), nullptr) << name;
        EXPECT_STREQ(pc::fopen_failure(), reason) << name;
        pc::report_unopened(name);
        EXPECT_EQ(diagnostics().back(), std::string(name) + ": cannot be opened (" + reason + ")");
    }
    EXPECT_EQ(pc::filelength(-1), -1);
    EXPECT_EQ(pc::fileno(nullptr), -1);
}

// Each machine keeps the reason of its own last refusal: a refusal met by
// another machine, in another folder, does not change what this one reports.
TEST_F(DataFiles, EachMachineKeepsItsOwnRefusal) {
    std::filesystem::create_directory(dir_.path() / "folder.dat");
    EXPECT_EQ(pc::fopen("folder.dat", "rb"), nullptr);
    {
        test::TempDir other_dir;
        pc::MachineSettings settings;
        settings.current_dir = other_dir.path();
        pc::Machine other(settings);
        pc::CurrentMachine current(other);
        EXPECT_EQ(pc::fopen("missing.dat", "rb"), nullptr);
        EXPECT_STREQ(pc::fopen_failure(), "No such file or directory");
    }
    EXPECT_STREQ(pc::fopen_failure(), "Is a directory");
    // A mode other than reading is refused too, as an invalid argument.
    EXPECT_EQ(pc::fopen("missing.dat", "wb"), nullptr);
    EXPECT_STREQ(pc::fopen_failure(), std::strerror(EINVAL));
}

TEST_F(DataFiles, AnUnreadableFileDoesNotOpen) {
    // root reads any file, so an unreadable one can only be seen as a user.
    if (::geteuid() == 0) GTEST_SKIP() << "running as root: an unreadable file cannot be made";
    dir_.write("locked.dat", {4});
    std::filesystem::permissions(dir_.path() / "locked.dat", std::filesystem::perms::none);
    EXPECT_EQ(pc::fopen("locked.dat", "rb"), nullptr);
    EXPECT_STREQ(pc::fopen_failure(), "Permission denied");
}

} // namespace
