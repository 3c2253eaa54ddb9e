// What the fuzz targets share: a scratch folder for the files a reader
// opens by name, and a machine with the program loaded whose console and
// diagnostics are kept instead of printed.
#pragma once

#include "game15/game15.h"
#include "pc/dos.h"
#include "pc/machine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fuzz {

// A check of the target's own: a failure ends the run the way a sanitizer
// report does, so libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);          \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// One folder per process, made on first use and removed at exit.
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/i3fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch(), ec);
        });
        return std::filesystem::path(pattern);
    }();
    return dir;
}

inline void write_file(const std::filesystem::path& path, const std::uint8_t* data, std::size_t n) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
    if (!out) std::abort();
}
inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    write_file(path, bytes.data(), bytes.size());
}
inline void write_file(const std::filesystem::path& path, std::string_view text) {
    write_file(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// A fresh machine, current for the object's life, with the program loaded.
class ProgramMachine {
  public:
    explicit ProgramMachine(pc::MachineSettings settings = {}) {
        if (settings.current_dir == ".") settings.current_dir = scratch();
        machine_ = std::make_unique<pc::Machine>(std::move(settings));
        current_.emplace(*machine_);
        machine_->set_console([this](std::string_view s) { console.append(s); });
        machine_->set_diagnostics([this](std::string_view s) { diagnostics.emplace_back(s); });
        game15::load_program();
    }
    pc::Machine& m() { return *machine_; }

    // Runs f; the program's exit status when it ended the program.
    template <class F> std::optional<int> run(F&& f) {
        try {
            f();
        } catch (const pc::ProgramExit& e) {
            return e.status;
        }
        return std::nullopt;
    }

    std::string console;
    std::vector<std::string> diagnostics;

  private:
    std::unique_ptr<pc::Machine> machine_;
    std::optional<pc::CurrentMachine> current_;
};

} // namespace fuzz
