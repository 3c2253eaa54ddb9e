// An output file, written so that nobody ever sees half of it and nothing
// but it is touched.
//
// What the name leads to decides how:
// - a regular file, or a name not there yet: written to a temporary in the
//   same folder and renamed over it when complete. The temporary has no
//   name while it is written (Linux's O_TMPFILE), so that a killed process
//   leaves nothing behind; only a file system without O_TMPFILE gets a
//   hidden named one (".NAME.XXXXXX"), as does a Partial output;
// - a symbolic link: the file it leads to is written that way; the link
//   stays;
// - a FIFO, a pipe or a character device (/dev/null): written directly,
//   in order, never replaced;
// - "-" (standard output), /dev/stdout, /dev/stderr, /dev/fd/N,
//   /proc/self/fd/N: that descriptor,
//   shared (in order with what else is written there), whatever it leads to;
// - anything else (a folder, a block device, a socket) is refused.
#pragma once

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace host {

// "cannot write TARGET: REASON"; reason() is REASON alone.
struct OutputError : std::runtime_error {
    explicit OutputError(const std::string& message)
        : std::runtime_error(message), reason_(message) {}
    OutputError(const std::string& target, const std::string& reason)
        : std::runtime_error("cannot write " + target + ": " + reason), reason_(reason) {}
    const std::string& reason() const { return reason_; }

  private:
    std::string reason_;
};

// Says, from a signal handler (it is async-signal-safe), that the run is
// being stopped: from then on a write into an output that takes no bytes (a
// FIFO or a pipe whose reader stopped reading) is abandoned instead of
// waited for, after at most a second in all for what a slow reader still
// takes, and the output fails with abandoned_reason(). A file or a device
// that takes its bytes is written to its end as always.
void abandon_stalled_writes();

// Why an abandoned output failed, as OutputError's reason.
const char* abandoned_reason();

class OutputFile {
  public:
    enum class Temporary {
        Anonymous, // O_TMPFILE where the file system has it, else a named one
        Named,     // always ".NAME.XXXXXX" (what a file system without O_TMPFILE gets)
        Partial,   // "NAME.partial", flushed as it goes: what is written so far outlives a
                   // killed run
    };

    // Opens the output at once, so that one that cannot be written is known
    // before anything runs. Throws OutputError. A FIFO is opened here too,
    // and waits for its reader as a shell's redirection does.
    explicit OutputFile(std::filesystem::path target, Temporary temporary = Temporary::Anonymous);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* stream() { return stream_; }
    const std::filesystem::path& target() const { return target_; }
    // True when the output is written directly (a FIFO, a pipe, a device).
    bool direct() const { return direct_; }
    // The errno of the first write that failed, 0 while none has.
    int write_error() const { return write_error_; }
    // Flushes, closes and puts the file in place. Throws OutputError.
    void commit();
    // Closes; a temporary goes away (what went directly stays written).
    void discard();

    // What OutputFile(target) would refuse, refused now, without opening
    // anything that a reader would notice (a FIFO, a device). Throws
    // OutputError.
    static void check(const std::filesystem::path& target);

  private:
    void open_stream(int fd); // the stream over `fd`, which it then owns
    static long write_some(void* self, const char* data, std::size_t size);

    std::filesystem::path target_; // as given, for messages
    std::filesystem::path place_;  // the file to replace (a link's target resolved)
    std::filesystem::path temp_;   // a named temporary, when there is one
    std::FILE* stream_ = nullptr;
    int fd_ = -1;
    int write_error_ = 0; // the first failed write's errno
    bool direct_ = false;
    bool anonymous_ = false;
};

} // namespace host
