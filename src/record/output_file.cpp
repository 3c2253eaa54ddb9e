#include "record/output_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

OutputFile::OutputFile(std::filesystem::path target) : target_(std::move(target)) {
    // A folder in the way would only show at the rename, after the run.
    std::error_code exists_ec;
    if (std::filesystem::is_directory(target_, exists_ec) || target_.filename().empty())
        throw OutputError("cannot write " + target_.string() + ": is a directory");
    std::filesystem::path folder = target_.parent_path();
    if (folder.empty()) folder = ".";
    std::string pattern = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw OutputError("cannot write " + target_.string() + ": " + std::strerror(errno));
    temp_ = pattern;
    // mkstemp makes the file private; give it the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
        ::close(fd);
        std::filesystem::remove(temp_);
        throw OutputError("cannot write " + target_.string() + ": " + std::strerror(errno));
    }
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::commit() {
    if (!stream_) return;
    const bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!ok || !closed) {
        const std::string why = std::strerror(errno ? errno : EIO);
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
        throw OutputError("cannot write " + target_.string() + ": " + why);
    }
    std::error_code ec;
    std::filesystem::rename(temp_, target_, ec);
    if (ec) {
        const std::string why = ec.message();
        std::filesystem::remove(temp_, ec);
        throw OutputError("cannot write " + target_.string() + ": " + why);
    }
}

void OutputFile::discard() {
    if (!stream_) return;
    std::fclose(stream_);
    stream_ = nullptr;
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
}

} // namespace host
