#include "io.h"

#include "errors.h"

#include "pc/host_file.h"
#include "record/output_file.h"
#include "record/printable.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <system_error>

namespace tools {

namespace fs = std::filesystem;

std::string display_name(const std::string& path, bool output) {
    if (path == "-") return output ? "<stdout>" : "<stdin>";
    return path;
}

std::string folder_path(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

namespace {

std::string size_text(std::size_t bytes) {
    return bytes % (std::size_t{1} << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                               : std::to_string(bytes) + " bytes";
}

// Reads a stream to its end, refusing it past `max_bytes`: a name such as
// /dev/zero (or a pipe that never ends) would otherwise be read until memory
// runs out.
std::vector<std::uint8_t> read_all(const std::string& path, std::istream& in,
                                   std::size_t max_bytes) {
    std::vector<std::uint8_t> bytes;
    char chunk[65536];
    while (in) {
        in.read(chunk, sizeof chunk);
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got > max_bytes - bytes.size())
            throw InputError(display_name(path, false), "is larger than " + size_text(max_bytes));
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (in.bad()) throw InputError(display_name(path, false), "cannot be read");
    return bytes;
}

InputWatch* g_watch = nullptr;

// `path` made absolute, its "." and ".." and links resolved as far as it
// exists.
fs::path resolved(const fs::path& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(path, ec);
    if (ec) p = fs::absolute(path, ec).lexically_normal();
    return p;
}

} // namespace

InputWatch::InputWatch(const fs::path& folder, std::string why, OnRead on_read)
    : folder_(resolved(folder)), why_(std::move(why)), on_read_(std::move(on_read)),
      outer_(g_watch) {
    g_watch = this;
}

InputWatch::~InputWatch() {
    g_watch = outer_;
}

void InputWatch::also_admit(const fs::path& path) {
    also_.push_back(resolved(path));
}

bool InputWatch::holds(const fs::path& path) const {
    const fs::path p = resolved(path);
    for (const fs::path& file : also_)
        if (p == file) return true;
    auto at = p.begin();
    for (const fs::path& part : folder_) {
        if (part.empty()) continue; // a trailing "/"
        if (at == p.end() || *at != part) return false;
        ++at;
    }
    return true;
}

void InputWatch::admit(const std::string& path) const {
    if (!holds(path)) throw InputError(path, why_);
    if (on_read_) on_read_(path);
}

std::vector<std::uint8_t> read_input(const std::string& path, std::istream& in,
                                     std::size_t max_bytes) {
    if (path == "-") return read_all(path, in, max_bytes);
    if (g_watch) g_watch->admit(path);
    // Opened without blocking and read with the bound: a FIFO with no
    // writer, a terminal or /dev/zero named as a picture is refused in one
    // line instead of waiting or filling memory.
    pc::FileRefusal refusal;
    pc::BoundedRead r = pc::read_host_file(path, max_bytes, refusal);
    switch (r.end) {
    case pc::BoundedRead::End::Read: return std::move(r.bytes);
    case pc::BoundedRead::End::TooLarge:
        throw InputError(path, "is larger than " + size_text(max_bytes));
    case pc::BoundedRead::End::Failed:
        throw InputError(path, std::string("cannot be read: ") + std::strerror(r.error));
    case pc::BoundedRead::End::Refused: break;
    }
    using Kind = pc::FileRefusal::Kind;
    if (refusal.error == 0)
        throw InputError(path, refusal.kind == Kind::Fifo     ? "is a FIFO, not a regular file"
                               : refusal.kind == Kind::Device ? "is a device, not a regular file"
                               : refusal.kind == Kind::Socket ? "is a socket, not a regular file"
                                                              : "is not a regular file");
    if (refusal.error == ENOENT) throw InputError(path, "no such file");
    if (refusal.error == EISDIR) throw InputError(path, "is a folder, not a file");
    throw InputError(path, std::string("cannot be opened: ") + refusal.what());
}

void check_output(const std::string& path, bool force) {
    if (path == "-") return;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (fs::is_directory(st))
        throw InputError(path, "is a folder; give a file name for the output");
    if (fs::is_regular_file(st) && !force)
        throw InputError(path, "already exists; give --force to overwrite it");
    // What is there already must be a file, a FIFO or a device (a name not
    // there yet is judged when it is written: its folder may be made first).
    if (!fs::exists(fs::symlink_status(path, ec))) return;
    try {
        host::OutputFile::check(path);
    } catch (const host::OutputError& e) {
        throw InputError(path, "cannot be written: " + e.reason());
    }
}

void write_output(const std::string& path, std::span<const std::uint8_t> bytes, bool force,
                  std::ostream& out, const std::string& shown) {
    if (path == "-") {
        // A failure here is the stream's owner's to say (the command checks
        // its standard output at the end, with the system's reason).
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.flush();
        return;
    }
    check_output(path, force);
    try {
        host::OutputFile file{fs::path(path)};
        // A failed write's reason comes with commit().
        static_cast<void>(std::fwrite(bytes.data(), 1, bytes.size(), file.stream()));
        file.commit();
    } catch (const host::OutputError& e) {
        throw InputError(shown.empty() ? path : shown, "cannot be written: " + e.reason());
    }
}

OutputFolder::OutputFolder(const std::string& dir, bool force) : final_(folder_path(dir)) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(final_, ec))) {
        if (!fs::is_directory(final_))
            throw InputError(final_.string(), "exists and is not a folder");
        if (!fs::is_empty(final_, ec) && !force)
            throw InputError(final_.string(),
                             "already exists and is not empty; give --force to write into it");
        folder_ = final_;
        return;
    }
    const fs::path parent = final_.has_parent_path() ? final_.parent_path() : fs::path(".");
    if (!fs::is_directory(parent, ec))
        throw InputError(final_.string(), "cannot be made: no folder " + parent.string());
    // A new folder beside it with the mode any new folder gets (mkdir's
    // 0777 less the umask; mkdtemp would make it private), under a name not
    // taken yet.
    std::random_device random;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    int e = EEXIST;
    for (int attempt = 0; attempt < 100 && e == EEXIST; ++attempt) {
        std::string suffix(6, 'x');
        for (char& c : suffix)
            c = letters[random() % (sizeof letters - 1)];
        folder_ = parent / ("." + final_.filename().string() + ".tmp" + suffix);
        e = ::mkdir(folder_.c_str(), 0777) == 0 ? 0 : errno;
    }
    if (e) throw InputError(final_.string(), std::string("cannot be made: ") + std::strerror(e));
    temporary_ = true;
}

OutputFolder::~OutputFolder() {
    if (temporary_) {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
}

void OutputFolder::write(const std::string& name, std::span<const std::uint8_t> bytes) {
    const fs::path path = folder_ / name;
    std::error_code ec;
    if (path.has_parent_path() && !fs::is_directory(path.parent_path(), ec)) {
        fs::create_directories(path.parent_path(), ec);
        if (ec)
            throw InputError((final_ / name).parent_path().string(),
                             "cannot be made: " + ec.message());
    }
    // Named in messages as it will be when in place, never by the temporary
    // folder's name.
    std::ostringstream unused;
    write_output(path.string(), bytes, true, unused, (final_ / name).string());
}

void OutputFolder::commit() {
    if (!temporary_) return;
    std::error_code ec;
    fs::rename(folder_, final_, ec);
    if (ec) throw InputError(final_.string(), "cannot be made: " + ec.message());
    temporary_ = false;
}

bool lies_inside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    const fs::path f = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) return false;
    const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return false;
    return std::mismatch(f.begin(), f.end(), p.begin(), p.end()).first == f.end();
}

void warn(std::ostream& err, const std::string& file, const std::string& what) {
    err << host::printable((file.empty() ? "" : file + ": ") + "warning: " + what) << '\n';
}

} // namespace tools
