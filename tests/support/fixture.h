// Test fixtures: a fresh machine with the program loaded on it, and small
// helpers to run library code that may end the program.
#pragma once

#include "game15/game15.h"
#include "pc/dos.h"
#include "pc/machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace test {

// A temporary directory, removed with everything in it at the end of the
// test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::filesystem::path path_;
};

// A machine made current, with the program freshly loaded, its console and
// diagnostics captured.
class MachineTest : public ::testing::Test {
protected:
    MachineTest() { boot({}); }
    explicit MachineTest(pc::MachineSettings settings) { boot(std::move(settings)); }

    // Throws away the machine and builds a new one with these settings.
    void boot(pc::MachineSettings settings);

    pc::Machine& m() { return *machine_; }
    const std::string& console() const { return console_; }
    const std::vector<std::string>& diagnostics() const { return diagnostics_; }

    // Runs f; returns the exit status when it ended the program, nothing
    // when it returned.
    std::optional<int> run(const std::function<void()>& f);

    // The bytes of an XMS block.
    std::vector<std::uint8_t>& block(std::uint16_t handle);

    TempDir dir_;

private:
    std::unique_ptr<pc::Machine> machine_;
    std::optional<pc::CurrentMachine> current_;
    std::string console_;
    std::vector<std::string> diagnostics_;
};

} // namespace test
