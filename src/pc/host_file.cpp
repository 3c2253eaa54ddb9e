/*
 * Opens host files for reading through POSIX descriptors, checks the type on the descriptor
 * already opened, and turns it into a stdio stream or a refusal.
 */
#include "pc/host_file.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {

const char* FileRefusal::what() const {
    return error == 0 ? "Not a regular file" : std::strerror(error);
}

HostFileOpen open_host_file(const std::filesystem::path& path) {
    const auto refuse = [](int error) { return HostFileOpen{nullptr, FileRefusal{error}}; };
    // O_NONBLOCK so that a FIFO does not block the open; only a regular
    // file is accepted.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : 0;
        ::close(fd);
        return refuse(error);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // The flag was needed only for the open; later reads should block normally.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        // Saved first, because close may change errno.
        const int error = errno;
        ::close(fd);
        return refuse(error);
    }
    // From here the stream owns the descriptor, and fclose closes both.
    return {f, {}};
}

int host_file_handle(std::FILE* f) { return f ? ::fileno(f) : -1; }

long host_file_length(int handle) {
    struct stat st {};
    // A negative handle, as host_file_handle gives for a null stream, yields -1 again.
    if (handle < 0 || ::fstat(handle, &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

} // namespace pc
