#include "input/bounded_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

BoundedText read_bounded(int fd, std::size_t limit) {
    BoundedText r;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.error = errno ? errno : EIO;
            return r;
        }
        if (n == 0) return r;
        if (static_cast<std::size_t>(n) > limit - r.text.size()) {
            r.too_large = true;
            r.text.clear();
            return r;
        }
        r.text.append(chunk, static_cast<std::size_t>(n));
    }
}

namespace {

std::string size_words(std::size_t bytes) {
    return bytes >= (std::size_t{1} << 20) ? std::to_string(bytes >> 20) + " MiB"
                                           : std::to_string(bytes >> 10) + " KiB";
}

} // namespace

std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t limit,
                                           std::string& why) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) {
        why = "is a folder, not a file";
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "is not a regular file";
        return std::nullopt;
    }
    const std::string too_large = "holds more than " + size_words(limit);
    if (static_cast<std::uint64_t>(st.st_size) > limit) {
        why = too_large;
        return std::nullopt;
    }
    BoundedText r = read_bounded(fd, limit);
    if (r.error) {
        why = std::strerror(r.error);
        return std::nullopt;
    }
    if (r.too_large) { // it grew while it was read
        why = too_large;
        return std::nullopt;
    }
    return std::move(r.text);
}

} // namespace host
