// The capture point: what a run writes down. Every frame the program
// presents (or a tool makes) comes here once and goes to each output that
// was asked for: the trace, the GIF, the screenshot, and any later format.
// The i3demo command, the page's Save GIF and `game15 act-preview` all
// record through it.
//
// A format is one file of this folder that gives a CaptureOutput (the
// trace's trace_output, the GIF's gif_output, the PNG's screenshot_output);
// the front end chooses its outputs in one place (the i3demo command's
// option table) and adds them here, in the order they are to be told.
//
// Failures: an output that cannot go on while the run plays (a full disk)
// is dropped, and said when the run is finished; the run and the other
// outputs go on. finish() writes every output, even when one fails.
#pragma once

#include "pc/clock.h"
#include "record/frame.h"
#include "record/output_file.h"
#include "record/run_end.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pc {
class Machine;
}

namespace record {

// One presented frame, as the outputs see it.
class Presented {
  public:
    // The machine the frame comes from; nullptr when a tool makes the frames.
    pc::Machine* machine() const { return machine_; }
    // Which present it is, counted from 1.
    std::uint64_t number() const { return number_; }
    // The picture (video memory and the DAC), taken at the first ask.
    const ScreenFrame& frame() const;

  private:
    friend class Capture;
    Presented(pc::Machine* m, std::uint64_t n, ScreenFrame& frame, bool taken)
        : machine_(m), number_(n), frame_(frame), taken_(taken) {}
    pc::Machine* machine_;
    std::uint64_t number_;
    ScreenFrame& frame_;
    mutable bool taken_;
};

// How the run ended, for the outputs' last words.
struct CaptureEnd {
    RunOutcome outcome;
    pc::Cycles cycle = 0; // the run's last cycle: the last frame lasts until it
};

class CaptureOutput {
  public:
    virtual ~CaptureOutput() = default;
    // Takes one presented frame. Throws OutputError when it cannot go on.
    virtual void present(const Presented& p) = 0;
    // Completes the output. A note to say when there is nothing to write
    // ("no frame was presented; no GIF written"); throws OutputError.
    virtual std::optional<std::string> finish(const CaptureEnd& end) = 0;
};

class Capture {
  public:
    // `name` says which output a line is about ("--record").
    void add(std::string name, std::unique_ptr<CaptureOutput> output);
    bool empty() const { return outputs_.empty(); }

    // From now on every present of `m` comes here (the machine's present
    // observer).
    void observe(pc::Machine& m);
    // A frame that a tool made, with its cycle.
    void add_frame(const ScreenFrame& frame);

    // Finishes every output, in the order they were added. The lines to
    // say ("--record: ..."), and whether every output was written.
    struct Finished {
        bool ok = true;
        std::vector<std::string> lines;
    };
    Finished finish(const CaptureEnd& end);

  private:
    struct Entry {
        std::string name;
        std::unique_ptr<CaptureOutput> output;
        std::optional<std::string> error; // why it was dropped
    };
    void present(pc::Machine* m);

    std::vector<Entry> outputs_;
    std::uint64_t presents_ = 0;
    ScreenFrame frame_;
};

} // namespace record
