// Runs the demo program on a machine and says how the run ended.
#pragma once

#include "pc/machine.h"
#include "record/run_end.h"

namespace host {

// Loads the program on `m` (every global at its start value), runs it to
// its end or until the host stops it, and reports the end.
RunOutcome run_demo(pc::Machine& m);

// SIGINT and SIGTERM ask the machine to stop at its next wait, for as long
// as this lives, and abandon a write blocked on an output that is not read
// (abandon_stalled_writes), so that the run gets to its wait.
class SignalStop {
public:
    explicit SignalStop(pc::Machine& m);
    ~SignalStop();
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;
};

} // namespace host
