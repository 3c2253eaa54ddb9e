#include "run/stepped_run.h"

#include <atomic>
#include <stdexcept>
#include <utility>

namespace host {

namespace {

// The stepped run whose program has started and not ended: the library's
// globals belong to it.
std::atomic<const void*> g_started{nullptr};

pc::MachineSettings on_virtual_clock(pc::MachineSettings s) {
    s.clock = pc::ClockMode::Virtual;
    return s;
}

} // namespace

SteppedRun::SteppedRun(pc::MachineSettings settings, std::vector<KeyEvent> script)
    : run_(on_virtual_clock(std::move(settings)), std::move(script)), wait_(*this) {
    machine().set_real_time_host(&wait_);
}

SteppedRun::~SteppedRun() {
    if (thread_.joinable()) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!finished_) {
            // The program is parked in a wait: it looks again, finds the
            // stop and unwinds to the runner.
            machine().request_stop(pc::StopReason::HostClosed);
            hand_over(lock, Turn::Program);
        }
        lock.unlock();
        thread_.join();
    }
    const void* self = this;
    g_started.compare_exchange_strong(self, nullptr);
    machine().set_real_time_host(nullptr);
}

void SteppedRun::hand_over(std::unique_lock<std::mutex>& lock, Turn to) {
    turn_ = to;
    turn_changed_.notify_all();
    turn_changed_.wait(lock, [&] { return turn_ != to; });
}

bool SteppedRun::step_to(pc::Cycles end) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (finished_) return false;
    end_ = end;
    if (!thread_.joinable()) {
        const void* none = nullptr;
        if (!g_started.compare_exchange_strong(none, this))
            throw std::logic_error("another stepped run's program is running in this process");
        turn_ = Turn::Program;
        thread_ = std::thread(&SteppedRun::program_thread, this);
        turn_changed_.wait(lock, [&] { return turn_ == Turn::Host; });
    } else {
        hand_over(lock, Turn::Program);
    }
    if (!finished_) return true;
    lock.unlock();
    thread_.join();
    const void* self = this;
    g_started.compare_exchange_strong(self, nullptr);
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return false;
}

bool SteppedRun::step_tick() {
    return step_to(pc::tick_due(machine().timer().ticks() + 2) - 1);
}

void SteppedRun::program_thread() {
    std::optional<RunOutcome> outcome;
    std::exception_ptr failure;
    try {
        outcome = run_demo(machine());
    } catch (...) {
        failure = std::current_exception();
    }
    pc::set_machine(nullptr);
    const std::lock_guard<std::mutex> lock(mutex_);
    outcome_ = outcome;
    failure_ = failure;
    finished_ = true;
    turn_ = Turn::Host;
    turn_changed_.notify_all();
}

pc::Cycles SteppedRun::Wait::now() {
    return run_.machine().now();
}

bool SteppedRun::Wait::wait_until(pc::Cycles due) {
    std::unique_lock<std::mutex> lock(run_.mutex_);
    if (due <= run_.end_) return true;
    run_.hand_over(lock, Turn::Host);
    // Back from the host, which may have run another machine meanwhile:
    // this program's machine is the current one again. The machine looks
    // again at what is due (keys may have come, or a stop).
    pc::set_machine(&run_.machine());
    return false;
}

} // namespace host
