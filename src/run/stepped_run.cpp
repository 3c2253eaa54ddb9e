#include "run/stepped_run.h"

#include "run/demo_run.h"
#include "run/host.h"
#include "run/host_run.h"
#include "run/real_time_clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace run {

namespace {

// The stepped run whose program has started and not ended: the library's
// globals belong to it.
std::atomic<const void*> g_started{nullptr};

pc::MachineSettings on_callers_time(pc::MachineSettings s) {
    s.clock = pc::ClockMode::RealTime;
    return s;
}

// The time of cycle `c`, saturating where nanoseconds end (after some 290
// years of cycles).
std::chrono::nanoseconds time_of_cycle(pc::Cycles c) {
    constexpr pc::Cycles kLast = pc::kTimerHz * 290 * 365 * 24 * 3600;
    return c >= kLast ? std::chrono::nanoseconds::max() : time_of(c);
}

} // namespace

// The program's thread, the host it runs on and the handshake between the
// two sides.
class SteppedRun::Handshake final : public Host {
  public:
    Handshake(pc::MachineSettings settings, std::vector<input::KeyEvent> script)
        : run_(on_callers_time(std::move(settings)), std::move(script)), driver_(*this, run_) {}

    ~Handshake() override {
        if (thread_.joinable()) {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!finished_) {
                // The program is parked in a wait: it looks again, finds the
                // stop and unwinds to the runner.
                closing_ = true;
                hand_over(lock, Turn::Program);
            }
            lock.unlock();
            thread_.join();
        }
        release();
    }
    Handshake(const Handshake&) = delete;
    Handshake& operator=(const Handshake&) = delete;

    pc::Machine& machine() { return run_.machine(); }
    const record::ScreenFrame& screen() const { return screen_; }
    std::uint64_t shows() const { return shows_; }

    // The caller's side: false once the program has ended (`outcome` is
    // then how).
    bool step(pc::Cycles end, const Input& input, std::optional<record::RunOutcome>& outcome) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (finished_) return false;
        const bool starting = !thread_.joinable();
        if (starting) {
            const void* none = nullptr;
            if (!g_started.compare_exchange_strong(none, this))
                throw std::logic_error("another stepped run's program is running in this process");
        }
        end_ = time_of_cycle(end);
        input_ = input ? &input : nullptr;
        if (starting) {
            turn_ = Turn::Program;
            try {
                thread_ = std::thread(&Handshake::program_thread, this);
            } catch (...) {
                turn_ = Turn::Host;
                input_ = nullptr;
                release();
                throw;
            }
            turn_changed_.wait(lock, [&] { return turn_ == Turn::Host; });
        } else {
            hand_over(lock, Turn::Program);
        }
        input_ = nullptr;
        if (!finished_) return true;
        lock.unlock();
        thread_.join();
        release();
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        outcome = outcome_;
        return false;
    }

    // The host the driver runs on: the program's side.
    std::chrono::nanoseconds time() override { return now_; }

    void take_events(HostRun& run) override {
        if (closing_) run.stop(pc::StopReason::HostClosed);
        if (const Input* input = std::exchange(input_, nullptr)) (*input)(run.live());
    }

    void wait_events(HostRun& run, std::chrono::nanoseconds left) override {
        // A wait that ends within the step's time: its time passes at once.
        if (left <= end_ - now_) {
            now_ += left;
            return;
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            hand_over(lock, Turn::Host);
        }
        // Back from the caller, which may have run another machine
        // meanwhile: this program's machine is the current one again. The
        // driver looks again at what is due, from where the time was.
        pc::set_machine(&run.machine());
        take_events(run);
    }

    void show(pc::Machine& m) override {
        if (m.vga().mode() != 0x13) return;
        record::capture_frame(m, screen_);
        ++shows_;
    }

  private:
    enum class Turn { Host, Program };

    void program_thread() {
        std::optional<record::RunOutcome> outcome;
        std::exception_ptr failure;
        try {
            outcome = driver_.run();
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

    // Gives the turn to the other side and waits until it is ours again.
    void hand_over(std::unique_lock<std::mutex>& lock, Turn to) {
        turn_ = to;
        turn_changed_.notify_all();
        turn_changed_.wait(lock, [&] { return turn_ != to; });
    }

    void release() {
        const void* self = this;
        g_started.compare_exchange_strong(self, nullptr);
    }

    // The time the program has reached, and the end of the step's time
    // (before the driver, which reads the time when it is made).
    std::chrono::nanoseconds now_{0};
    std::chrono::nanoseconds end_{0};

    DemoRun run_;
    HostRun driver_;

    const Input* input_ = nullptr; // the step's, until the program takes it
    bool closing_ = false;         // the run is being destroyed
    record::ScreenFrame screen_;
    std::uint64_t shows_ = 0;

    std::optional<record::RunOutcome> outcome_;
    std::exception_ptr failure_;
    bool finished_ = false; // the program's thread has left the program

    std::mutex mutex_;
    std::condition_variable turn_changed_;
    Turn turn_ = Turn::Host;
    std::thread thread_;
};

SteppedRun::SteppedRun(pc::MachineSettings settings, std::vector<input::KeyEvent> script)
    : handshake_(std::make_unique<Handshake>(std::move(settings), std::move(script))) {}

SteppedRun::~SteppedRun() = default;

pc::Machine& SteppedRun::machine() {
    return handshake_->machine();
}

bool SteppedRun::step_to(pc::Cycles end, const Input& input) {
    return handshake_->step(end, input, outcome_);
}

bool SteppedRun::step_tick(const Input& input) {
    return step_to(pc::tick_due(machine().timer().ticks() + 2) - 1, input);
}

const record::ScreenFrame& SteppedRun::screen() const {
    return handshake_->screen();
}

std::uint64_t SteppedRun::shows() const {
    return handshake_->shows();
}

} // namespace run
