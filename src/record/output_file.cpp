#include "record/output_file.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace fs = std::filesystem;

namespace {

// Set by abandon_stalled_writes; an abandoned write fails with ECANCELED.
volatile std::sig_atomic_t g_abandon = 0;

std::string errno_text(int e) {
    if (e == ECANCELED) return abandoned_reason();
    return std::strerror(e ? e : EIO);
}

// Once writes are being abandoned: whether `fd` takes at least PIPE_BUF
// bytes now, or does within what is left of the second all such waits
// share.
bool takes_bytes(int fd) {
    using Clock = std::chrono::steady_clock;
    static std::optional<Clock::time_point> deadline;
    if (!deadline) deadline = Clock::now() + std::chrono::seconds(1);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline -
                                                                                Clock::now());
        pollfd p{fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (r < 0 && errno == EINTR) continue;
        return r > 0 && (p.revents & POLLOUT) != 0;
    }
}

// What a name leads to, once links are followed.
struct Place {
    enum Kind { File, Stream } kind = File;
    fs::path path; // File: the regular file to replace or make
};

const char* kind_name(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISBLK(mode)) return "is a block device";
    if (S_ISSOCK(mode)) return "is a socket";
    return "is not a regular file, a FIFO or a character device";
}

// Follows a chain of symbolic links that ends at no file: the name to make.
fs::path dangling_end(const fs::path& target, const std::string& shown) {
    fs::path p = target;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) {
            if (errno == ENOENT) return p;
            throw OutputError(shown, errno_text(errno));
        }
        if (!S_ISLNK(st.st_mode)) return p;
        std::error_code ec;
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) throw OutputError(shown, ec.message());
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    throw OutputError(shown, errno_text(ELOOP));
}

Place locate(const fs::path& target) {
    const std::string shown = target.string();
    if (target.empty() || target.filename().empty() || target.filename() == "." ||
        target.filename() == "..")
        throw OutputError(shown, "is a directory");
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) return {Place::Stream, target};
        if (!S_ISREG(st.st_mode)) throw OutputError(shown, kind_name(st.st_mode));
        struct stat lst {};
        if (::lstat(target.c_str(), &lst) == 0 && !S_ISLNK(lst.st_mode))
            return {Place::File, target};
        // A link (or /dev/fd/N naming a file): the file it leads to.
        std::error_code ec;
        fs::path real = fs::canonical(target, ec);
        if (ec) throw OutputError(shown, ec.message());
        return {Place::File, real};
    }
    if (errno != ENOENT) throw OutputError(shown, errno_text(errno));
    return {Place::File, dangling_end(target, shown)};
}

// The descriptor a name such as /dev/stdout ("-" too, as every command
// line means it), /dev/fd/N or /proc/self/fd/N stands for: such an output
// is the descriptor itself, shared as a shell's redirection shares it (in
// order with what else goes there, whatever it leads to), never a file to
// replace.
int named_descriptor(const fs::path& target) {
    const std::string s = target.string();
    if (s == "/dev/stdout" || s == "-") return 1;
    if (s == "/dev/stderr") return 2;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
        const std::string p = prefix;
        if (s.size() <= p.size() || s.compare(0, p.size(), p) != 0 || s.size() - p.size() > 9)
            continue;
        int n = 0;
        for (std::size_t i = p.size(); i < s.size(); ++i) {
            if (s[i] < '0' || s[i] > '9') return -1;
            n = n * 10 + (s[i] - '0');
        }
        return n;
    }
    return -1;
}

// The named descriptor, when it is open for writing; else why not.
int check_descriptor(int n, const std::string& shown) {
    const int flags = ::fcntl(n, F_GETFL);
    if (flags < 0) throw OutputError(shown, errno_text(errno));
    if ((flags & O_ACCMODE) == O_RDONLY) throw OutputError(shown, errno_text(EBADF));
    return n;
}

fs::path folder_of(const fs::path& p) {
    return p.has_parent_path() ? p.parent_path() : ".";
}

// A name beside `place` that is not taken yet: ".NAME.XXXXXX".
fs::path fresh_name(const fs::path& place) {
    static std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())
                                                               << 32};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix(6, 'x');
    for (char& c : suffix)
        c = letters[random() % (sizeof letters - 1)];
    return folder_of(place) / ("." + place.filename().string() + "." + suffix);
}

// A named temporary beside `place`, with the mode a new file gets.
int open_named(const fs::path& place, fs::path& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = fresh_name(place);
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

} // namespace

OutputFile::OutputFile(fs::path target, Temporary temporary) : target_(std::move(target)) {
    const std::string shown = target_.string();
    int fd = -1;
    if (const int n = named_descriptor(target_); n >= 0) {
        fd = ::fcntl(check_descriptor(n, shown), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) throw OutputError(shown, errno_text(errno));
        direct_ = true;
        open_stream(fd);
        return;
    }
    const Place place = locate(target_);
    place_ = place.path;
    if (place.kind == Place::Stream) {
        direct_ = true;
        do {
            fd = ::open(place_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        } while (fd < 0 && errno == EINTR);
    } else if (temporary == Temporary::Partial) {
        temp_ = place_;
        temp_ += ".partial";
        fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    } else {
#if defined(__linux__) && defined(O_TMPFILE)
        if (temporary == Temporary::Anonymous) {
            fd = ::open(folder_of(place_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            // A file system without O_TMPFILE (overlayfs before Linux 6.6)
            // says EOPNOTSUPP, a kernel without it EISDIR: a named one then.
            if (fd >= 0)
                anonymous_ = true;
            else if (errno == EOPNOTSUPP || errno == EISDIR)
                temporary = Temporary::Named;
        }
#else
        temporary = Temporary::Named;
#endif
        if (temporary == Temporary::Named) fd = open_named(place_, temp_);
    }
    if (fd < 0) {
        const int e = errno;
        temp_.clear();
        throw OutputError(shown, errno_text(e));
    }
    open_stream(fd);
}

void OutputFile::open_stream(int fd) {
    const std::string shown = target_.string();
    fd_ = fd;
#if defined(__linux__)
    // Through a stream of its own, which keeps the reason of a failed write
    // (a full disk) for the message.
    stream_ = ::fopencookie(this, "wb", {nullptr, &OutputFile::write_some, nullptr, nullptr});
#else
    stream_ = ::fdopen(fd, "wb");
#endif
    if (!stream_) {
        const int e = errno;
        ::close(fd);
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
        throw OutputError(shown, errno_text(e));
    }
}

OutputFile::~OutputFile() {
    discard();
}

void abandon_stalled_writes() {
    g_abandon = 1;
}

const char* abandoned_reason() {
    return "abandoned when the run was stopped: its reader was not reading";
}

long OutputFile::write_some(void* self, const char* data, std::size_t size) {
    auto* out = static_cast<OutputFile*>(self);
    std::size_t done = 0;
    while (done < size) {
        // A signal stops the run: a write blocked on a reader that does not
        // read is interrupted (EINTR) and not tried again; what goes on is
        // written a pipe's atomic size at a time, only while it is taken.
        std::size_t piece = size - done;
        if (g_abandon) {
            if (!out->write_error_ && !takes_bytes(out->fd_)) out->write_error_ = ECANCELED;
            if (out->write_error_) return done ? static_cast<long>(done) : -1;
            piece = std::min<std::size_t>(piece, PIPE_BUF);
        }
        const ssize_t n = ::write(out->fd_, data + done, piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (!out->write_error_) out->write_error_ = n < 0 ? errno : ENOSPC;
            return done ? static_cast<long>(done) : -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

void OutputFile::commit() {
    if (!stream_) return;
    const std::string shown = target_.string();
    errno = 0;
    const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_) && !write_error_;
    int e = write_error_ ? write_error_ : errno;
    if (!written) {
        discard();
        throw OutputError(shown, errno_text(e));
    }
    if (anonymous_) {
        // The unnamed file gets a fresh name by its /proc link, and that
        // name is renamed over the target: a file of that name is always
        // either the old one or the whole new one.
        const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            temp_ = fresh_name(place_);
            if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) == 0)
                break;
            e = errno;
            temp_.clear();
            if (e != EEXIST) break;
        }
        if (temp_.empty()) {
            discard();
            throw OutputError(shown, errno_text(e));
        }
    }
    errno = 0;
    bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
#if defined(__linux__)
    closed = ::close(fd_) == 0 && closed;
#endif
    fd_ = -1;
    e = write_error_ ? write_error_ : errno;
    closed = closed && !write_error_;
    if (!closed) {
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
        throw OutputError(shown, errno_text(e));
    }
    if (direct_) return;
    if (::rename(temp_.c_str(), place_.c_str()) != 0) {
        e = errno;
        ::unlink(temp_.c_str());
        temp_.clear();
        throw OutputError(shown, errno_text(e));
    }
    temp_.clear();
}

void OutputFile::discard() {
    if (!stream_) return;
    std::fclose(stream_);
    stream_ = nullptr;
#if defined(__linux__)
    ::close(fd_);
#endif
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

void OutputFile::check(const fs::path& target) {
    if (const int n = named_descriptor(target); n >= 0) {
        check_descriptor(n, target.string());
        return;
    }
    const Place place = locate(target);
    if (place.kind == Place::Stream) {
        if (::access(place.path.c_str(), W_OK) != 0)
            throw OutputError(target.string(), errno_text(errno));
        return;
    }
    OutputFile(target).discard();
}

} // namespace host
