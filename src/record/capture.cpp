/*
 * Hands each presented picture, from a machine or given directly, to a list of named outputs, then
 * collects their closing lines. An output that fails drops out while the others go on.
 */
#include "record/capture.h"

#include "pc/machine.h"

namespace record {

// Copies the screen only when an output first asks; later calls for the same present reuse that
// copy.
const ScreenFrame& Presented::frame() const {
    if (!taken_ && machine_) capture_frame(*machine_, frame_);
    taken_ = true;
    return frame_;
}

void Capture::add(std::string name, std::unique_ptr<CaptureOutput> output) {
    outputs_.push_back({std::move(name), std::move(output), std::nullopt});
}

void Capture::observe(pc::Machine& m) {
    // The observer keeps both addresses, so this object must outlive the machine's presents.
    m.set_present_observer([this, &m] { present(&m); });
}

void Capture::add_frame(const ScreenFrame& frame) {
    frame_ = frame;
    present(nullptr);
}

void Capture::present(pc::Machine* m) {
    ++presents_;
    const Presented p(m, presents_, frame_, m == nullptr);
    for (Entry& e : outputs_) {
        if (!e.output) continue;
        try {
            e.output->present(p);
        } catch (const OutputError& err) {
            e.error = err.what();
            e.output.reset();
        }
    }
}

Capture::Finished Capture::finish(const CaptureEnd& end) {
    Finished f;
    for (Entry& e : outputs_) {
        // A failed output was already destroyed in present, so its saved error is reported here
        // instead of calling finish on it.
        if (e.error) {
            f.lines.push_back(e.name + ": " + *e.error);
            f.ok = false;
            continue;
        }
        try {
            if (const std::optional<std::string> note = e.output->finish(end))
                f.lines.push_back(e.name + ": " + *note);
        } catch (const OutputError& err) {
            f.lines.push_back(e.name + ": " + err.what());
            f.ok = false;
        }
    }
    return f;
}

} // namespace record
