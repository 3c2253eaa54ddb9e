/*
 * Turns a script name into text or events, and whatever stops the read into a KeyScriptUnreadable
 * whose message starts with "--keys:". A named file is opened here and standard input is used as
 * it stands; both then pass the same checks and the same bounded read. The parser sees the text
 * only once all of it is in memory, so a read error comes before any script error.
 */
#include "input/key_script_file.h"

#include "pc/host_file.h"
#include "record/printable.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace input {

namespace {

std::string shown(const std::string& name) {
    return name == "-" ? "standard input" : "'" + record::printable(name) + "'";
}

// An `e` of 0 would be worded as success, so it is reported as EIO.
[[noreturn]] void unreadable(const std::string& name, int e) {
    throw KeyScriptUnreadable("--keys: cannot read " + shown(name) + ": " +
                              std::strerror(e ? e : EIO));
}

[[noreturn]] void too_large(const std::string& name) {
    throw KeyScriptUnreadable("--keys: " + shown(name) + " holds more than " +
                              std::to_string(kMaxKeyScriptBytes >> 20) +
                              " MiB, more than a key script may");
}

// Closes a descriptor of our own, never standard input.
struct Descriptor {
    int fd;
    bool own;
    ~Descriptor() {
        if (own) ::close(fd);
    }
};

[[noreturn]] void not_regular(const std::string& name, pc::FileRefusal::Kind kind) {
    using Kind = pc::FileRefusal::Kind;
    throw KeyScriptUnreadable("--keys: cannot read " + shown(name) + ": " +
                              (kind == Kind::Fifo     ? "is a FIFO, not a regular file"
                               : kind == Kind::Device ? "is a device, not a regular file"
                               : kind == Kind::Socket ? "is a socket, not a regular file"
                                                      : "is not a regular file") +
                              " (give a pipe as standard input, --keys -)");
}

} // namespace

// A named script is a regular file, opened without blocking (a FIFO with no
// writer, a terminal or a device is refused at once); standard input ("-")
// may be a pipe, read to its bound.
std::string read_key_script_text(const std::string& name) {
    int fd = 0;
    if (name != "-") {
        pc::FileRefusal refusal;
        fd = pc::open_host_descriptor(name, refusal);
        if (fd < 0) {
            // An error of 0 here means the kind of file was the reason, not errno, so the message
            // names the kind.
            if (refusal.error == 0) not_regular(name, refusal.kind);
            unreadable(name, refusal.error);
        }
    }
    // Made before the checks, so that each throw below still closes a named file.
    const Descriptor d{fd, name != "-"};
    struct stat st {};
    if (::fstat(fd, &st) != 0) unreadable(name, errno);
    if (S_ISDIR(st.st_mode)) unreadable(name, EISDIR);
    // Spares reading a regular file already known to be too large. A pipe has no such size and a
    // file can grow after this, so the read keeps the bound too.
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > kMaxKeyScriptBytes)
        too_large(name);
    const pc::BoundedRead r = pc::read_bounded(fd, kMaxKeyScriptBytes);
    if (r.end == pc::BoundedRead::End::TooLarge) too_large(name);
    if (r.end != pc::BoundedRead::End::Read) unreadable(name, r.error);
    return std::string(r.bytes.begin(), r.bytes.end());
}

std::vector<KeyEvent> read_key_script_file(const std::string& name) {
    return parse_key_script(read_key_script_text(name), name);
}

} // namespace input
