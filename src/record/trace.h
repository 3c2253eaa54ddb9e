// The --trace file: one line per present,
//   frame=N tick=T act=A frm=F ax=X ay=Y crc=C
// (N counts presents from 1; T the timer ticks delivered; A, F, X, Y the
// player's act_no, _Frm, ax, ay after Do_act; C the CRC-32 of the 64000
// bytes of video memory), and one last line for how the run ended.
#pragma once

#include "record/capture.h"
#include "record/output_file.h"
#include "record/run_end.h"

#include <cstdint>
#include <string>

namespace record {

class TraceWriter {
  public:
    explicit TraceWriter(std::filesystem::path target) : out_(std::move(target)) {}
    void frame(pc::Machine& m, std::uint64_t n);
    void finish(const std::string& end_line);

    static std::string frame_line(pc::Machine& m, std::uint64_t n);

  private:
    OutputFile out_;
    // Lines not yet handed to the stream: written 32 KiB at a time, so that
    // a frame costs its formatting and a copy.
    std::string lines_;
};

// The trace's last line for an outcome ("end tick=T status=S", ...).
std::string end_line(const RunOutcome& o);

// The trace as an output of the capture point: into `target`, opened now.
std::unique_ptr<CaptureOutput> trace_output(const std::filesystem::path& target);

} // namespace record
