#include "input/key_script_file.h"

#include "pc/host_file.h"
#include "record/printable.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

std::string shown(const std::string& name) {
    return name == "-" ? "standard input" : "'" + printable(name) + "'";
}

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

} // namespace

std::string read_key_script_text(const std::string& name) {
    int fd = 0;
    if (name != "-") {
        do {
            fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) unreadable(name, errno);
    }
    const Descriptor d{fd, name != "-"};
    struct stat st {};
    if (::fstat(fd, &st) != 0) unreadable(name, errno);
    if (S_ISDIR(st.st_mode)) unreadable(name, EISDIR);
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

} // namespace host
