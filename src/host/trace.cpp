/*
 * Writes the run's trace as text, one line per presented frame with the game's state and a
 * checksum of the 64000 bytes of video memory. finish() adds the closing line and commits the
 * file, so it comes after the last frame().
 */
#include "host/trace.h"

#include "host/crc32.h"

#include "game15/game15.h"
#include "pc/machine.h"

#include <cinttypes>

namespace host {

std::string TraceWriter::frame_line(pc::Machine& m, std::uint64_t n) {
    const std::uint8_t* video = m.memory().at(pc::kVideoSeg * 16u, 64000);
    const std::uint32_t crc = crc32(0, video, 64000);
    char line[160];
    // At their widest the seven fields take 125 characters, so the buffer does not cut a line.
    std::snprintf(line, sizeof line,
                  "frame=%" PRIu64 " tick=%" PRIu64 " act=%u frm=%u ax=%d ay=%d crc=%08" PRIx32,
                  n, m.timer().ticks(), unsigned{game15::act_no}, unsigned{game15::_Frm},
                  int{game15::ax}, int{game15::ay}, crc);
    return line;
}

void TraceWriter::frame(pc::Machine& m, std::uint64_t n) {
    const std::string line = frame_line(m, n);
    std::fprintf(out_.stream(), "%s\n", line.c_str());
}

void TraceWriter::finish(const std::string& end_line) {
    std::fprintf(out_.stream(), "%s\n", end_line.c_str());
    out_.commit();
}

} // namespace host
