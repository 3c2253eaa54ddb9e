// The emulated PC: one value holds it all (memory, vectors, clock, devices)
// and the DOS-like free functions of dos.h act on the current one.
//
// One thread runs the program. Devices raise interrupts only while the
// program waits: in a halt (the HLT of a polling loop), inside delay() and
// inside getch()'s wait. A halt advances the clock to the earliest due
// event, delivers exactly that one interrupt and returns. Events due at the
// same cycle: keyboard bytes first, in their order, then the timer tick.
#pragma once

#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/host_file.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/timer.h"
#include "pc/vga.h"
#include "pc/xms.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The machine's configuration, as a DOS emulator's settings are: it belongs
// to the machine, not to the program.
struct MachineSettings {
    bool xms_installed = true;
    std::uint32_t xms_free_kb = 16384;
    std::filesystem::path current_dir = ".";
    ClockMode clock = ClockMode::Virtual;
    // Ends the run when tick max_ticks + 1 would be delivered.
    std::optional<std::uint64_t> max_ticks;
};

// DOS exit(): unwinds the program back to the runner.
struct ProgramExit {
    int status; // 0-255, as DOS reports it
};

// Why the host ended a run from outside the program (HostClosed: its user
// closed the host, or the host ended the run); None while it has not
// (and, in a run's outcome, when the program ended by itself).
enum class StopReason { None, TickLimit, Interrupt, Terminate, HostClosed };

// Thrown at the next wait after the host asked the run to end.
struct HostStop {
    StopReason reason;
};

class Machine {
public:
    explicit Machine(MachineSettings settings = {});
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineSettings& settings() const { return settings_; }
    RealMemory& memory() { return memory_; }
    XmsDriver& xms() { return xms_; }
    Vga& vga() { return vga_; }
    Keyboard& keyboard() { return keyboard_; }
    Timer& timer() { return timer_; }

    // Code addresses. A host routine gets one stable far address per
    // segment when first asked; vectors and far calls hold such addresses.
    FarPtr code_address(CodeFn fn, std::uint16_t segment);
    CodeFn code_at(FarPtr address) const;

    FarPtr vector(std::uint8_t n) const;
    void set_vector(std::uint8_t n, FarPtr handler);

    // Calls the routine at a code address the way an interrupt does (flags
    // pushed, then a far call). An address that holds no routine returns at
    // once, as if it held an IRET.
    void call(FarPtr address, Regs& r);
    // Runs the handler that vector n points to.
    void raise_interrupt(std::uint8_t n, Regs& r);

    bool interrupts_enabled() const { return interrupts_enabled_; }
    void set_interrupts_enabled(bool on) { interrupts_enabled_ = on; }

    // The clock: the cycle of the last event delivered (or the end of the
    // last delay), in real time as in virtual time. The program's code
    // between two waits takes no cycles, however long the host takes for
    // it, so a wait starts from the machine's own cycle, never from the
    // host's clock: the host's clock only says when a due event may come.
    Cycles now() const { return now_; }
    void set_real_time_host(RealTimeHost* host) { real_time_ = host; }
    // Waits for the next due event and delivers it (HLT).
    void halt();
    // Delivers, in order, every event due up to and including `end`, then
    // sets the clock to `end`.
    void run_until(Cycles end);

    // Asks the run to end at the next wait (safe from a signal handler).
    void request_stop(StopReason reason) { stop_.store(static_cast<int>(reason)); }
    StopReason stop_requested() const { return static_cast<StopReason>(stop_.load()); }

    // Memory writes made by the machine's services report here, so that the
    // VGA sees changes to video memory.
    void note_write(std::uint32_t lin, std::size_t n);

    // Console output (DOS standard output). By default it goes to the
    // host's standard output.
    void console_write(std::string_view text);
    void set_console(std::function<void(std::string_view)> sink) { console_ = std::move(sink); }
    // Diagnostics for the user (one line each, without its newline). By
    // default they go to the host's standard error.
    void diagnostic_write(std::string_view line);
    void set_diagnostics(std::function<void(std::string_view)> sink) { diagnostics_ = std::move(sink); }

    // Called each time a whole screen (64000 bytes from A000:0000) is
    // copied into video memory: the program's present step.
    void set_present_observer(std::function<void()> f) { on_present_ = std::move(f); }
    void notify_present() {
        if (on_present_) on_present_();
    }

    // The program's stack in real-mode memory, for data that the program
    // keeps in a stack frame and hands to a service by far address.
    class StackFrame {
    public:
        StackFrame(Machine& m, std::size_t n);
        ~StackFrame();
        StackFrame(const StackFrame&) = delete;
        StackFrame& operator=(const StackFrame&) = delete;
        std::uint8_t* data() { return data_; }
        FarPtr far() const { return far_; }

    private:
        Machine& m_;
        std::uint32_t saved_top_;
        std::uint8_t* data_;
        FarPtr far_;
    };

private:
    bool deliver_next(Cycles limit);
    void check_stop();

    MachineSettings settings_;
    RealMemory memory_;
    XmsDriver xms_;
    Vga vga_;
    Keyboard keyboard_;
    Timer timer_;

    struct CodeEntry {
        FarPtr address;
        CodeFn fn;
    };
    std::vector<CodeEntry> code_;
    bool interrupts_enabled_ = true;
    Cycles now_ = 0;
    RealTimeHost* real_time_ = nullptr;
    std::atomic<int> stop_{0};
    std::uint32_t stack_top_ = 0x10000; // offset within kStackSeg of the stack's top
    std::function<void(std::string_view)> console_;
    std::function<void(std::string_view)> diagnostics_;
    std::function<void()> on_present_;

public:
    // DOS keeps the scan code of an extended key between two getch() calls.
    int& pending_scan() { return pending_scan_; }

    // True while the program sits in getch()'s wait for a key: a host
    // shows that a key is awaited (the ending's last wait).
    bool waiting_for_key() const { return waiting_for_key_; }
    void set_waiting_for_key(bool on) { waiting_for_key_ = on; }

    // DOS keeps why the last fopen was refused, for the line that reports
    // it (fopen_failure).
    FileRefusal& open_refusal() { return open_refusal_; }

private:
    int pending_scan_ = -1;
    bool waiting_for_key_ = false;
    FileRefusal open_refusal_;
};

// The current machine: the one the DOS-like services and the program act on.
Machine& machine();
bool has_machine();
void set_machine(Machine* m);

// Makes a machine current for a scope.
class CurrentMachine {
public:
    explicit CurrentMachine(Machine& m);
    ~CurrentMachine();
    CurrentMachine(const CurrentMachine&) = delete;
    CurrentMachine& operator=(const CurrentMachine&) = delete;

private:
    Machine* previous_;
};

} // namespace pc
