/*
 * Formats one text line per present from the machine's tick count and video memory and from the
 * game's global variables. Lines gather in memory and go to the output stream in large blocks; the
 * closing line is followed by the commit that puts the file in place. finish has to be the last
 * call, since commit closes the stream.
 */
#include "record/trace.h"

#include "record/crc32.h"

#include "game15/game15.h"
#include "pc/machine.h"

#include <charconv>
#include <cstdio>

namespace record {

namespace {

// The line is written into a buffer of its own with to_chars: a trace line
// costs a few hundred nanoseconds less than through printf's format
// parsing, on every frame.
struct LineBuffer {
    // The longest line fits: 20 digits for each of two 64-bit numbers, 10 for each unsigned and 11
    // for each int, with labels, checksum and newline, make 126 characters. Copying a string in
    // does not check the bound.
    char text[160];
    char* end = text;

    void put(const char* s) {
        while (*s)
            *end++ = *s++;
    }
    template <class Int> void put(Int v, int base = 10) {
        end = std::to_chars(end, text + sizeof text, v, base).ptr;
    }
    // Eight hexadecimal digits, with leading zeros.
    void put_hex8(std::uint32_t v) {
        // The top digit comes first: 0x2a gives 0000002a, where to_chars would give 2a.
        for (int shift = 28; shift >= 0; shift -= 4)
            *end++ = "0123456789abcdef"[(v >> shift) & 15];
    }
};

void format_frame_line(LineBuffer& b, pc::Machine& m, std::uint64_t n) {
    const std::uint8_t* video = m.memory().at(pc::kVideoSeg * 16u, pc::Vga::kScreenBytes);
    b.put("frame=");
    b.put(n);
    b.put(" tick=");
    b.put(m.timer().ticks());
    b.put(" act=");
    b.put(unsigned{game15::act_no});
    b.put(" frm=");
    b.put(unsigned{game15::_Frm});
    b.put(" ax=");
    b.put(int{game15::ax});
    b.put(" ay=");
    b.put(int{game15::ay});
    b.put(" crc=");
    b.put_hex8(crc32(0, video, pc::Vga::kScreenBytes));
}

} // namespace

std::string TraceWriter::frame_line(pc::Machine& m, std::uint64_t n) {
    LineBuffer b;
    format_frame_line(b, m, n);
    return std::string(b.text, b.end);
}

void TraceWriter::frame(pc::Machine& m, std::uint64_t n) {
    LineBuffer b;
    format_frame_line(b, m, n);
    *b.end++ = '\n';
    lines_.append(b.text, b.end);
    // Tested after a whole line is added, so a block never ends inside a line.
    if (lines_.size() >= 32768) {
        std::fwrite(lines_.data(), 1, lines_.size(), out_.stream());
        lines_.clear();
    }
}

void TraceWriter::finish(const std::string& end_line) {
    lines_ += end_line;
    lines_ += '\n';
    std::fwrite(lines_.data(), 1, lines_.size(), out_.stream());
    lines_.clear();
    out_.commit();
}

// The exit status appears only when the program ended by itself: 1200 ticks and status 0 give "end
// tick=1200 status=0", while a tick limit gives "end tick=1200 limit".
std::string end_line(const RunOutcome& o) {
    std::string s = "end tick=" + std::to_string(o.ticks);
    switch (o.stop) {
    case pc::StopReason::None: return s + " status=" + std::to_string(o.status);
    case pc::StopReason::TickLimit: return s + " limit";
    case pc::StopReason::Interrupt: return s + " signal=SIGINT";
    case pc::StopReason::Terminate: return s + " signal=SIGTERM";
    case pc::StopReason::HostClosed: return s + " closed";
    }
    return s;
}

namespace {

class TraceOutput final : public CaptureOutput {
  public:
    explicit TraceOutput(const std::filesystem::path& target) : trace_(target) {}
    void present(const Presented& p) override {
        // A present without a machine adds no line, as there is no tick count or video memory to
        // read.
        if (p.machine()) trace_.frame(*p.machine(), p.number());
    }
    std::optional<std::string> finish(const CaptureEnd& end) override {
        trace_.finish(end_line(end.outcome));
        return std::nullopt;
    }

  private:
    TraceWriter trace_;
};

} // namespace

std::unique_ptr<CaptureOutput> trace_output(const std::filesystem::path& target) {
    return std::make_unique<TraceOutput>(target);
}

} // namespace record
