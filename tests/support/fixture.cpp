/*
 * Gives a test its own folder and machine. boot() puts the machine in that folder, captures its
 * output and loads the program; block() then reads from that machine until the next boot()
 * replaces it.
 */
#include "support/fixture.h"

#include <fstream>
#include <random>

namespace test {

TempDir::TempDir() {
    std::random_device rd;
    for (;;) {
        path_ = std::filesystem::temp_directory_path() /
                ("i3test-" + std::to_string(rd()) + std::to_string(rd()));
        // False means the name was taken, so the loop ends only with a folder this object made and
        // may delete.
        if (std::filesystem::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    // The error_code overloads keep failures from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& name,
                                     const std::vector<std::uint8_t>& bytes) const {
    const std::filesystem::path p = path_ / name;
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
}

void MachineTest::boot(pc::MachineSettings settings) {
    // current_ was built on the old machine, so it must go before that machine is destroyed.
    current_.reset();
    settings.current_dir = dir_.path();
    machine_ = std::make_unique<pc::Machine>(std::move(settings));
    current_.emplace(*machine_);
    console_.clear();
    diagnostics_.clear();
    // Both sinks are set before load_program() so that output during loading is captured too.
    machine_->set_console([this](std::string_view s) { console_.append(s); });
    machine_->set_diagnostics([this](std::string_view s) { diagnostics_.emplace_back(s); });
    game15::load_program();
}

std::optional<int> MachineTest::run(const std::function<void()>& f) {
    try {
        f();
    } catch (const pc::ProgramExit& e) {
        return e.status;
    }
    return std::nullopt;
}

std::vector<std::uint8_t>& MachineTest::block(std::uint16_t handle) {
    std::vector<std::uint8_t>* b = machine_->xms().block(handle);
    if (!b) throw std::runtime_error("no such XMS block");
    return *b;
}

} // namespace test
