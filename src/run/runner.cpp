#include "run/runner.h"

#include "game15/game15.h"
#include "i3/i3.h"
#include "record/output_file.h"

#include <csignal>

namespace host {

namespace {
pc::Machine* volatile g_signal_machine = nullptr;

extern "C" void on_signal(int sig) {
    // An output blocked on a reader that stopped reading lets the run end.
    abandon_stalled_writes();
    if (pc::Machine* m = g_signal_machine)
        m->request_stop(sig == SIGINT ? pc::StopReason::Interrupt : pc::StopReason::Terminate);
}
} // namespace

RunOutcome run_demo(pc::Machine& m) {
    const pc::CurrentMachine scope(m);
    RunOutcome o;
    game15::load_program();
    try {
        i3::main();
        o.status = 0; // a normal end sets no status: report success
    } catch (const pc::ProgramExit& e) {
        o.status = e.status;
    } catch (const pc::HostStop& s) {
        // A signal reports as the shell would (128 + its number); every
        // other stop is the host's choice, not a failure.
        o.stop = s.reason == pc::StopReason::None ? pc::StopReason::TickLimit : s.reason;
        // SIGINT is 2 and SIGTERM is 15, hence 130 and 143.
        o.status = o.stop == pc::StopReason::Interrupt   ? 130
                   : o.stop == pc::StopReason::Terminate ? 143
                                                         : 0;
    }
    // Read after the try block, so that all three endings report their ticks.
    o.ticks = m.timer().ticks();
    return o;
}

SignalStop::SignalStop(pc::Machine& m) {
    // Set before the handlers go in, so that the first signal already finds its machine.
    g_signal_machine = &m;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

SignalStop::~SignalStop() {
    // Undone in the reverse order: the handlers go first, then the pointer they read. The default
    // actions come back, not any earlier handlers.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    g_signal_machine = nullptr;
}

} // namespace host
