#include "run/runner.h"

#include "game15/game15.h"
#include "i3/i3.h"

#include <csignal>

namespace host {

namespace {
pc::Machine* volatile g_signal_machine = nullptr;

extern "C" void on_signal(int sig) {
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
        switch (s.reason) {
        case pc::StopReason::Interrupt:
            o.end = RunOutcome::End::Interrupt;
            o.status = 130;
            break;
        case pc::StopReason::Terminate:
            o.end = RunOutcome::End::Terminate;
            o.status = 143;
            break;
        case pc::StopReason::WindowClosed:
            o.end = RunOutcome::End::Closed;
            o.status = 0;
            break;
        case pc::StopReason::TickLimit:
        case pc::StopReason::None:
            o.end = RunOutcome::End::Limit;
            o.status = 0;
            break;
        }
    }
    o.ticks = m.timer().ticks();
    return o;
}

std::string end_line(const RunOutcome& o) {
    std::string s = "end tick=" + std::to_string(o.ticks);
    switch (o.end) {
    case RunOutcome::End::Status: return s + " status=" + std::to_string(o.status);
    case RunOutcome::End::Limit: return s + " limit";
    case RunOutcome::End::Interrupt: return s + " signal=SIGINT";
    case RunOutcome::End::Terminate: return s + " signal=SIGTERM";
    case RunOutcome::End::Closed: return s + " closed";
    }
    return s;
}

SignalStop::SignalStop(pc::Machine& m) {
    g_signal_machine = &m;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

SignalStop::~SignalStop() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    g_signal_machine = nullptr;
}

} // namespace host
