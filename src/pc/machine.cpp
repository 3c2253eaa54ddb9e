/*
 * Keeps the emulated PC's time and runs its interrupts. An interrupt goes from the vector table to
 * a far address and from there, through the list that code_address builds, to a host function. The
 * clock moves only in deliver_next, which picks the earliest keyboard or timer event and lets that
 * device raise its interrupt; halt and run_until are built on it, and a stop request surfaces
 * there as a HostStop exception.
 */
#include "pc/machine.h"

#include "pc/bios_keyboard.h"

#include <algorithm>
#include <cstdio>

namespace pc {

namespace {
Machine* g_current = nullptr;
} // namespace

Machine::Machine(MachineSettings settings)
    : settings_(std::move(settings)), xms_(*this, settings_.xms_installed, settings_.xms_free_kb),
      vga_(*this) {
    // Power-on state of the BIOS: its handlers on the vectors it owns, an
    // empty keyboard buffer, text mode.
    const CurrentMachine scope(*this);
    // Every vector starts on bios_iret, so an interrupt nobody hooks still finds a routine.
    // code_address gives a function one address per segment, so all 256 share F000:0100;
    // bios_int08 then gets F000:0110.
    for (int n = 0; n < 256; ++n) set_vector(static_cast<std::uint8_t>(n), code_address(bios_iret, kBiosCodeSeg));
    set_vector(0x08, code_address(bios_int08, kBiosCodeSeg));
    set_vector(0x09, code_address(bios_int09, kBiosCodeSeg));
    set_vector(0x10, code_address(bios_int10, kBiosCodeSeg));
    set_vector(0x2F, code_address(bios_int2f, kBiosCodeSeg));
    const std::uint32_t bda = kBiosDataSeg * 16u;
    memory_.write16(bda + kKbdHeadOff, kKbdBufferStart);
    memory_.write16(bda + kKbdTailOff, kKbdBufferStart);
    memory_.write16(bda + 0x80, kKbdBufferStart);
    memory_.write16(bda + 0x82, kKbdBufferEnd);
    vga_.set_mode(0x03);
}

FarPtr Machine::code_address(CodeFn fn, std::uint16_t segment) {
    std::uint16_t next = 0x0100;
    for (const CodeEntry& e : code_) {
        if (far_segment(e.address) != segment) continue;
        if (e.fn == fn) return e.address;
        // The next free offset lies 10h past the highest one used in this segment: after 0100h and
        // 0110h a new function gets 0120h.
        next = static_cast<std::uint16_t>(std::max<unsigned>(next, far_offset(e.address) + 0x10u));
    }
    const FarPtr address = make_far(segment, next);
    code_.push_back({address, fn});
    return address;
}

CodeFn Machine::code_at(FarPtr address) const {
    for (const CodeEntry& e : code_)
        if (e.address == address) return e.fn;
    return nullptr;
}

FarPtr Machine::vector(std::uint8_t n) const {
    const std::uint32_t at = kVectorTable + n * 4u;
    return make_far(memory_.read16(at + 2), memory_.read16(at));
}

void Machine::set_vector(std::uint8_t n, FarPtr handler) {
    const std::uint32_t at = kVectorTable + n * 4u;
    memory_.write16(at, far_offset(handler));
    memory_.write16(at + 2, far_segment(handler));
}

void Machine::call(FarPtr address, Regs& r) {
    // Looked up before the routine runs, so a handler may change vectors or add code addresses
    // meanwhile.
    const CodeFn fn = code_at(address);
    if (!fn) return;
    // The routine's return (IRET or RETF after a pushed flags word)
    // restores the caller's interrupt flag.
    const bool saved_if = interrupts_enabled_;
    fn(r);
    interrupts_enabled_ = saved_if;
}

void Machine::raise_interrupt(std::uint8_t n, Regs& r) { call(vector(n), r); }

void Machine::check_stop() {
    // The request is not cleared, so a later wait throws again.
    const StopReason reason = stop_requested();
    if (reason != StopReason::None) throw HostStop{reason};
}

bool Machine::deliver_next(Cycles limit) {
    for (;;) {
        check_stop();
        const Cycles kb = keyboard_.next_due();
        const Cycles tick = timer_.next_due();
        const Cycles due = std::min(kb, tick);
        if (due > limit) {
            if (real_time_ && !real_time_->wait_until(limit)) continue;
            now_ = std::max(now_, limit);
            return false;
        }
        // Woken early by host input: look again at what is due.
        if (real_time_ && !real_time_->wait_until(due)) continue;
        // An event can be due before the present cycle, such as a key given late; it is delivered
        // without moving the clock back.
        now_ = std::max(now_, due);
        if (kb <= tick) {
            keyboard_.deliver(*this);
        } else {
            // ticks() + 1 is the tick about to be delivered. With max_ticks = 100, tick 100 still
            // goes out and the run ends in place of tick 101.
            if (settings_.max_ticks && timer_.ticks() + 1 > *settings_.max_ticks)
                throw HostStop{StopReason::TickLimit};
            timer_.deliver(*this);
        }
        return true;
    }
}

void Machine::halt() {
    deliver_next(kNever);
}

void Machine::run_until(Cycles end) {
    // What is due is worked out anew each time, so events that a handler queues up to `end` are
    // delivered too.
    while (deliver_next(end)) {
    }
}

void Machine::note_write(std::uint32_t lin, std::size_t n) { vga_.on_write(lin, n); }

void Machine::console_write(std::string_view text) {
    if (console_) {
        console_(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void Machine::diagnostic_write(std::string_view line) {
    if (diagnostics_) {
        diagnostics_(line);
        return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

Machine::StackFrame::StackFrame(Machine& m, std::size_t n)
    : m_(m), saved_top_(m.stack_top_), data_(nullptr), far_(0) {
    // Rounds up to an even size, keeping the stack top even: 5 bytes take 6, so a first frame lies
    // at 9000:FFFA.
    const std::uint32_t size = static_cast<std::uint32_t>((n + 1) & ~std::size_t{1});
    // A stack overflow here is a defect of the caller; keep it inside the
    // stack segment all the same (frames then share the bottom).
    const std::uint32_t top = size <= m.stack_top_ ? m.stack_top_ - size : 0;
    m.stack_top_ = top;
    far_ = make_far(kStackSeg, static_cast<std::uint16_t>(top));
    data_ = m.memory_.at(linear(far_), n);
}

// Puts back the top saved at construction, so frames must end in the reverse order of their
// creation, as nested scopes do.
Machine::StackFrame::~StackFrame() { m_.stack_top_ = saved_top_; }

Machine& machine() {
    if (!g_current) {
        std::fputs("internal error: no current machine\n", stderr);
        std::abort();
    }
    return *g_current;
}

bool has_machine() { return g_current != nullptr; }
void set_machine(Machine* m) { g_current = m; }

CurrentMachine::CurrentMachine(Machine& m) : previous_(g_current) { g_current = &m; }
CurrentMachine::~CurrentMachine() { g_current = previous_; }

} // namespace pc
