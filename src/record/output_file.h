// An output written under a temporary name in its own folder and renamed
// into place when complete, so that nobody ever sees half a file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace host {

struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class OutputFile {
public:
    // Opens the temporary file at once, so that an output that cannot be
    // written is known before anything runs. Throws OutputError.
    explicit OutputFile(std::filesystem::path target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* stream() { return stream_; }
    const std::filesystem::path& target() const { return target_; }
    // Flushes, closes and renames into place. Throws OutputError.
    void commit();
    // Closes and removes the temporary file.
    void discard();

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::FILE* stream_ = nullptr;
};

} // namespace host
