/*
 * Moves whole files between disk or the standard streams and memory, reporting failures as
 * InputError. Input is gathered in a byte vector under a size cap. File output goes through a
 * temporary file that is created, filled, closed and then renamed, and whose destructor deletes it
 * if a later step throws. The folder writer applies the same pattern to a directory: files land in
 * its working folder, and commit() renames a newly made one into place, so it has to come after
 * the last write.
 */
#include "io.h"

#include "errors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

namespace {

// Reads a stream to its end, refusing it past kMaxInputBytes: a name such as
// /dev/zero (or a pipe that never ends) would otherwise be read until memory
// runs out.
std::vector<std::uint8_t> read_all(const std::string& path, std::istream& in) {
    std::vector<std::uint8_t> bytes;
    char chunk[65536];
    while (in) {
        in.read(chunk, sizeof chunk);
        // The last read usually comes up short and sets the fail state, yet gcount() still counts
        // its bytes, so they are appended before the loop ends.
        const auto got = static_cast<std::size_t>(in.gcount());
        // Subtracting avoids overflow, and cannot wrap because every earlier chunk passed this
        // test. 2048 full chunks of 65536 bytes reach the limit exactly and pass; one more byte is
        // refused.
        if (got > kMaxInputBytes - bytes.size())
            throw InputError(display_name(path, false),
                             "is larger than " + std::to_string(kMaxInputBytes >> 20) + " MiB");
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // Reaching the end sets failbit too, so only badbit signals a real read error.
    if (in.bad()) throw InputError(display_name(path, false), "cannot be read");
    return bytes;
}

} // namespace

std::vector<std::uint8_t> read_input(const std::string& path, std::istream& in) {
    if (path == "-") return read_all(path, in);
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) throw InputError(path, "no such file");
    if (fs::is_directory(st)) throw InputError(path, "is a folder, not a file");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw InputError(path, std::string("cannot be opened: ") + std::strerror(errno));
    return read_all(path, file);
}

void check_output(const std::string& path, bool force) {
    if (path == "-") return;
    std::error_code ec;
    // Links are not followed here, so a dangling link counts as an existing output and needs
    // force.
    const fs::file_status st = fs::symlink_status(path, ec);
    if (!fs::exists(st)) return;
    // This call does follow links: a link to a folder is refused even with force.
    if (fs::is_directory(fs::status(path, ec)))
        throw InputError(path, "is a folder; give a file name for the output");
    if (!force) throw InputError(path, "already exists; give --force to overwrite it");
}

namespace {

// An output file under a temporary name, removed unless it was renamed into
// place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const fs::path& final_path) {
        std::random_device rd;
        const fs::path folder = final_path.has_parent_path() ? final_path.parent_path() : ".";
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            path_ = folder / ("." + final_path.filename().string() + ".tmp" + std::to_string(rd()));
            // O_EXCL fails with EEXIST when the name is taken, so an existing file is never
            // opened. Only that error leads to another random name, for at most 100 tries.
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST) break;
        }
        if (fd_ < 0)
            throw InputError(final_path.string(),
                             std::string("cannot be written: ") + std::strerror(errno));
    }
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_) {
            std::error_code ec;
            fs::remove(path_, ec);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Callable once, since it ends by closing the descriptor. write() may accept fewer bytes than
    // asked, so each round resumes at `done`.
    void write_all(std::span<const std::uint8_t> bytes, const std::string& name) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                throw InputError(name, std::string("cannot be written: ") + std::strerror(errno));
            done += static_cast<std::size_t>(n);
        }
        // Cleared first, so that the destructor does not close the same descriptor again if
        // close() fails. Some write errors only show up at close, hence the check.
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            throw InputError(name, std::string("cannot be written: ") + std::strerror(errno));
    }
    // Needs write_all() to have finished. Both names are in one folder, so the rename replaces an
    // old file in one step; on failure the destructor still deletes the temporary one.
    void rename_to(const fs::path& final_path) {
        std::error_code ec;
        fs::rename(path_, final_path, ec);
        if (ec) throw InputError(final_path.string(), "cannot be written: " + ec.message());
        committed_ = true;
    }

  private:
    fs::path path_;
    int fd_ = -1;
    bool committed_ = false;
};

} // namespace

void write_output(const std::string& path, std::span<const std::uint8_t> bytes, bool force,
                  std::ostream& out) {
    if (path == "-") {
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) throw InputError("<stdout>", "cannot be written");
        return;
    }
    check_output(path, force);
    TemporaryFile tmp{fs::path(path)};
    tmp.write_all(bytes, path);
    tmp.rename_to(path);
}

OutputFolder::OutputFolder(const std::string& dir, bool force) : final_(dir) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(final_, ec))) {
        if (!fs::is_directory(final_)) throw InputError(dir, "exists and is not a folder");
        if (!fs::is_empty(final_, ec) && !force)
            throw InputError(dir, "already exists and is not empty; give --force to write into it");
        folder_ = final_;
        return;
    }
    const fs::path parent = final_.has_parent_path() ? final_.parent_path() : fs::path(".");
    if (!fs::is_directory(parent, ec))
        throw InputError(dir, "cannot be made: no folder " + parent.string());
    // For "out/walk" the template is "out/.walk.tmpXXXXXX". mkdtemp overwrites the X's in place,
    // so it needs a writable string, which then holds the real name.
    std::string tmpl = (parent / ("." + final_.filename().string() + ".tmpXXXXXX")).string();
    if (!::mkdtemp(tmpl.data()))
        throw InputError(dir, std::string("cannot be made: ") + std::strerror(errno));
    folder_ = tmpl;
    temporary_ = true;
}

// An existing folder never sets temporary_, so its contents survive; a new one is removed unless
// commit() succeeded.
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
        // The message names the final folder, not the temporary one the user never asked for.
        if (ec)
            throw InputError((final_ / name).parent_path().string(),
                             "cannot be made: " + ec.message());
    }
    std::ostringstream unused;
    // Force is true because the constructor already settled overwriting. The stream only fills the
    // parameter, as a path inside folder_ is not "-".
    write_output(path.string(), bytes, true, unused);
}

void OutputFolder::commit() {
    if (!temporary_) return;
    std::error_code ec;
    fs::rename(folder_, final_, ec);
    if (ec) throw InputError(final_.string(), "cannot be made: " + ec.message());
    temporary_ = false;
}

void warn(std::ostream& err, const std::string& file, const std::string& what) {
    err << (file.empty() ? "" : file + ": ") << "warning: " << what << '\n';
}

} // namespace tools
