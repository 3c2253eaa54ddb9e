// The game15 command: tools to make pictures and acts for the demo.
#include "commands.h"
#include "errors.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace {

// Standard output through a buffer of its own that keeps the reason of the
// first write that failed (a full disk; a closed pipe when SIGPIPE is
// ignored), so that lost output ends the command with an error instead of
// success.
class CheckedOutput : public std::streambuf {
  public:
    CheckedOutput() { setp(buffer_, buffer_ + sizeof buffer_); }
    ~CheckedOutput() override { sync(); }
    int error() const { return error_; }

  protected:
    int_type overflow(int_type c) override {
        if (flush_buffer() != 0) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return flush_buffer(); }

  private:
    int flush_buffer() {
        const char* p = pbase();
        while (p < pptr()) {
            const ssize_t n = ::write(1, p, static_cast<std::size_t>(pptr() - p));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (!error_) error_ = n < 0 ? errno : EIO;
                setp(buffer_, buffer_ + sizeof buffer_);
                return -1;
            }
            p += n;
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return error_ ? -1 : 0;
    }

    char buffer_[65536];
    int error_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    CheckedOutput buffer;
    std::ostream out(&buffer);
    content::Streams io{std::cin, out, std::cerr};
    int status = tools::run(argc, argv, io);
    out.flush();
    // No standard output at all (EBADF) loses nothing anyone could read.
    if (buffer.error() && buffer.error() != EBADF) {
        std::cerr << "game15: cannot write standard output: " << std::strerror(buffer.error())
                  << '\n';
        if (status == content::kStatusOk) status = content::kStatusBadInput;
    }
    return status;
}
