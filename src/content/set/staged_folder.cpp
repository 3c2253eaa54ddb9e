#include "set/staged_folder.h"

#include "errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <sstream>

namespace tools {

namespace {

namespace fs = std::filesystem;

fs::path folder_of(const fs::path& p) {
    return p.has_parent_path() ? p.parent_path() : fs::path(".");
}

// A name beside `place` not taken yet: ".NAME.WHAT" and six letters.
fs::path beside(const fs::path& place, const char* what) {
    static std::mt19937_64 random{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix(6, 'x');
    for (char& c : suffix)
        c = letters[random() % (sizeof letters - 1)];
    return folder_of(place) / ("." + place.filename().string() + "." + what + suffix);
}

// The file `path` stands for: itself, or the end of its chain of links
// (which is written, the links kept, as every output of the command is).
fs::path place_of(const fs::path& path, const std::string& shown) {
    fs::path p = path;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) throw InputError(shown, "cannot be written: " + ec.message());
        p = next.is_absolute() ? next : folder_of(p) / next;
    }
    throw InputError(shown, "cannot be written: " + std::string(std::strerror(ELOOP)));
}

bool exists_here(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

} // namespace

StagedFolder::StagedFolder(const std::string& dir, bool force) : dir_(folder_path(dir)) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(dir_, ec))) {
        fresh_.emplace(dir_.string(), force);
        return;
    }
    if (!fs::is_directory(dir_, ec)) throw InputError(dir_.string(), "exists and is not a folder");
    if (!force && !fs::is_empty(dir_, ec))
        throw InputError(dir_.string(),
                         "already exists and is not empty; give --force to write into it");
}

StagedFolder::~StagedFolder() {
    discard();
}

void StagedFolder::write(const std::string& name, std::span<const std::uint8_t> bytes) {
    if (fresh_) {
        fresh_->write(name, bytes);
        return;
    }
    const fs::path path = dir_ / name;
    const std::string shown = path.string();
    const std::string unchanged = ", so nothing in " + dir_.string() + " was changed";
    // The folders on the way, made now and removed again on a failure.
    fs::path at = dir_;
    for (const fs::path& part : fs::path(name).parent_path()) {
        at /= part;
        std::error_code ec;
        if (fs::is_directory(at, ec)) continue;
        if (!fs::create_directory(at, ec) && ec)
            throw InputError(at.string(), "cannot be made: " + ec.message() + unchanged);
        made_.push_back(at);
    }
    check_output(shown, true); // a folder, a socket ... in the file's place
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (fs::is_fifo(st) || fs::is_character_file(st)) {
        direct_.push_back({shown, {bytes.begin(), bytes.end()}});
        return;
    }
    const fs::path place = place_of(path, shown);
    int fd = -1;
    fs::path temp;
#if defined(__linux__) && defined(O_TMPFILE)
    fd = ::open(folder_of(place).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // A file system without O_TMPFILE says EOPNOTSUPP, a kernel without it
    // EISDIR: a named temporary then.
    const bool named = fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR);
#else
    const bool named = true;
#endif
    for (int attempt = 0; named && attempt < 100; ++attempt) {
        temp = beside(place, "new");
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0)
        throw InputError(shown,
                         std::string("cannot be written: ") + std::strerror(errno) + unchanged);
    staged_.push_back({temp, place, shown, fd});
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size() && !error) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n == 0)
            error = ENOSPC;
        else if (errno != EINTR)
            error = errno;
    }
    // A named temporary is closed now; an unnamed one stays open until it
    // is given its name.
    if (!temp.empty()) {
        staged_.back().fd = -1;
        if (::close(fd) != 0 && !error) error = errno;
    }
    if (error)
        throw InputError(shown,
                         std::string("cannot be written: ") + std::strerror(error) + unchanged);
}

void StagedFolder::commit() {
    if (fresh_) {
        fresh_->commit();
        fresh_.reset();
        return;
    }
    // Each old file is kept under a second name (a hard link, or the file
    // itself moved there where links cannot be made) until every new one
    // is in place.
    struct Swap {
        fs::path place, backup; // backup empty: there was no old file
    };
    std::vector<Swap> swapped;
    const auto put_back = [&] {
        for (auto it = swapped.rbegin(); it != swapped.rend(); ++it) {
            if (it->backup.empty())
                ::unlink(it->place.c_str());
            else
                ::rename(it->backup.c_str(), it->place.c_str());
        }
    };
    // Every unnamed file gets its name first (by its /proc link), so that
    // what can still fail fails before anything is replaced.
    for (Staged& s : staged_) {
        if (s.fd < 0) continue;
        const std::string proc = "/proc/self/fd/" + std::to_string(s.fd);
        int error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            s.temp = beside(s.place, "new");
            error =
                ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, s.temp.c_str(), AT_SYMLINK_FOLLOW) == 0
                    ? 0
                    : errno;
        }
        if (error) s.temp.clear();
        if (::close(s.fd) != 0 && !error) error = errno;
        s.fd = -1;
        if (error)
            throw InputError(s.shown, std::string("cannot be written: ") + std::strerror(error) +
                                          ", so nothing in " + dir_.string() + " was changed");
    }
    for (Staged& s : staged_) {
        Swap w{s.place, {}};
        int error = 0;
        bool moved = false;
        if (exists_here(s.place)) {
            w.backup = beside(s.place, "old");
            if (::link(s.place.c_str(), w.backup.c_str()) != 0) {
                moved = ::rename(s.place.c_str(), w.backup.c_str()) == 0;
                if (!moved) error = errno;
            }
        }
        if (!error && ::rename(s.temp.c_str(), s.place.c_str()) != 0) {
            error = errno;
            if (moved)
                ::rename(w.backup.c_str(), s.place.c_str());
            else if (!w.backup.empty())
                ::unlink(w.backup.c_str());
        }
        if (error) {
            put_back();
            throw InputError(s.shown, std::string("cannot be written: ") + std::strerror(error) +
                                          ", so nothing in " + dir_.string() + " was changed");
        }
        s.temp.clear();
        swapped.push_back(w);
    }
    for (const Swap& w : swapped)
        if (!w.backup.empty()) ::unlink(w.backup.c_str());
    staged_.clear();
    made_.clear();
    for (const Direct& d : direct_) {
        std::ostringstream unused;
        write_output(d.path, d.bytes, true, unused);
    }
    direct_.clear();
}

void StagedFolder::discard() {
    for (const Staged& s : staged_) {
        if (s.fd >= 0) ::close(s.fd);
        if (!s.temp.empty()) ::unlink(s.temp.c_str());
    }
    staged_.clear();
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        std::error_code ec;
        fs::remove(*it, ec); // only when empty
    }
    made_.clear();
}

} // namespace tools
