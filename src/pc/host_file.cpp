/*
 * Opens host files for reading, and reads them whole up to a bound. Both open_host_file and
 * read_host_file get their descriptor from open_host_descriptor, so they refuse the same things
 * for the same reasons. On success open_host_file hands the descriptor to the stream, while
 * read_host_file closes it before returning.
 */
#include "pc/host_file.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {

// The text may sit in strerror's own storage, which a later strerror call can overwrite.
const char* FileRefusal::what() const {
    return error == 0 ? "Not a regular file" : std::strerror(error);
}

int open_host_descriptor(const std::filesystem::path& path, FileRefusal& refusal) {
    // O_NONBLOCK so that a FIFO does not block the open (nor a terminal or
    // a device wait for its line); only a regular file is accepted.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        refusal = FileRefusal{errno};
        return -1;
    }
    struct stat st {};
    // Checks the opened descriptor, not the path, so the answer holds even if the name is pointed
    // at another file meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // A directory opens read-only without error, so EISDIR has to be supplied here.
        refusal = FileRefusal{S_ISDIR(st.st_mode) ? EISDIR : 0};
        refusal.kind = S_ISFIFO(st.st_mode)                         ? FileRefusal::Kind::Fifo
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? FileRefusal::Kind::Device
                       : S_ISSOCK(st.st_mode)                       ? FileRefusal::Kind::Socket
                                                                    : FileRefusal::Kind::Other;
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // F_SETFL replaces the status flags as a set, so the current ones are fetched first and just
    // this bit is cleared.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

BoundedRead read_bounded(int fd, std::size_t max_bytes) {
    BoundedRead r;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.end = BoundedRead::End::Failed;
            r.error = errno;
            return r;
        }
        if (n == 0) return r;
        const auto got = static_cast<std::size_t>(n);
        // The size stays at or below max_bytes, so the subtraction cannot wrap. With a bound of
        // 100000 and 65536 bytes held, 34464 more fit; a larger chunk is dropped whole.
        if (got > max_bytes - r.bytes.size()) {
            r.end = BoundedRead::End::TooLarge;
            return r;
        }
        r.bytes.insert(r.bytes.end(), chunk, chunk + got);
    }
}

BoundedRead read_host_file(const std::filesystem::path& path, std::size_t max_bytes,
                           FileRefusal& refusal) {
    const int fd = open_host_descriptor(path, refusal);
    if (fd < 0) return {BoundedRead::End::Refused, refusal.error, {}};
    BoundedRead r;
    struct stat st {};
    // The size is an early test; read_bounded still enforces the bound if the file grows.
    if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > max_bytes)
        r.end = BoundedRead::End::TooLarge;
    else
        r = read_bounded(fd, max_bytes);
    ::close(fd);
    return r;
}

HostFileOpen open_host_file(const std::filesystem::path& path) {
    FileRefusal refusal;
    const int fd = open_host_descriptor(path, refusal);
    if (fd < 0) return HostFileOpen{nullptr, refusal};
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        // Saved first because close may change errno; after a failed fdopen the descriptor is
        // still ours to close.
        const int error = errno;
        ::close(fd);
        return HostFileOpen{nullptr, FileRefusal{error}};
    }
    return {f, {}};
}

int host_file_handle(std::FILE* f) { return f ? ::fileno(f) : -1; }

long host_file_length(int handle) {
    struct stat st {};
    if (handle < 0 || ::fstat(handle, &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

} // namespace pc
