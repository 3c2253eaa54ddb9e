/*
 * Carries the program's DOS and C library requests to the current machine, which holds the state
 * that outlasts a call: vectors, memory, the last fopen refusal and getch's pending scan code.
 * Writes to emulated memory are followed by note_write with the linear address and byte count.
 * Waiting goes through run_until or halt, during which interrupts may run handlers, and these may
 * store the keys that getch takes from the BIOS buffer.
 */
#include "pc/dos.h"

#include "pc/bios_keyboard.h"
#include "pc/host_file.h"
#include "pc/machine.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>

namespace pc {

FarPtr getvect(int n) { return machine().vector(static_cast<std::uint8_t>(n)); }
void setvect(int n, FarPtr handler) { machine().set_vector(static_cast<std::uint8_t>(n), handler); }

void int86(int n, Regs& r) { machine().raise_interrupt(static_cast<std::uint8_t>(n), r); }
void call_far(FarPtr routine, Regs& r) { machine().call(routine, r); }
void call_handler(FarPtr handler) {
    // The handler starts with zeroed registers, and whatever it leaves in them is dropped.
    Regs r;
    machine().call(handler, r);
}

void disable() { machine().set_interrupts_enabled(false); }
void enable() { machine().set_interrupts_enabled(true); }

std::uint8_t inportb(std::uint16_t port) {
    if (port == 0x60) return machine().keyboard().port60();
    return 0xFF;
}

std::uint16_t peek(std::uint16_t segment, std::uint16_t offset) {
    return machine().memory().read16(linear(make_far(segment, offset)));
}
void poke(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    const std::uint32_t lin = linear(make_far(segment, offset));
    machine().memory().write16(lin, value);
    machine().note_write(lin, 2);
}
std::uint8_t peekb(std::uint16_t segment, std::uint16_t offset) {
    return machine().memory().read8(linear(make_far(segment, offset)));
}
void pokeb(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    const std::uint32_t lin = linear(make_far(segment, offset));
    machine().memory().write8(lin, value);
    machine().note_write(lin, 1);
}

void _fmemcpy(FarPtr dst, FarPtr src, std::uint16_t n) {
    Machine& m = machine();
    std::uint8_t* d = m.memory().at_far(dst, n);
    const std::uint8_t* s = m.memory().at_far(src, n);
    if (!d || !s || n == 0) return;
    // Far pointers that differ can name the same bytes (0040:001E and 0000:041E are both linear
    // 0041Eh), so the ranges may overlap, which memcpy does not allow.
    std::memmove(d, s, n);
    m.note_write(linear(dst), n);
}

std::uint8_t* far_to_host(FarPtr p, std::size_t n) { return machine().memory().at_far(p, n); }
std::optional<FarPtr> host_to_far(const void* p, std::size_t n) {
    return machine().memory().far_of(p, n);
}

int printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // This pass only measures, and it uses up the argument list it is given, hence the copy. For
    // "%d" with 42, n is 2, the buffer gets 3 bytes for the closing null, and the resize drops
    // that byte again.
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        va_end(args);
        return n;
    }
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.resize(static_cast<std::size_t>(n));
    machine().console_write(text);
    return n;
}

std::FILE* fopen(const char* name, const char* mode) {
    Machine& m = machine();
    if (!name || !mode || mode[0] != 'r') {
        m.open_refusal() = FileRefusal{EINVAL};
        return nullptr;
    }
    const HostFileOpen opened = open_host_file(m.settings().current_dir / name);
    // A successful open leaves an earlier refusal in place, so fopen_failure has meaning only
    // right after a nullptr.
    if (!opened.file) m.open_refusal() = opened.refusal;
    return opened.file;
}

const char* fopen_failure() { return machine().open_refusal().what(); }

void report_unopened(const char* name) {
    diagnostic("%s: cannot be opened (%s)", name ? name : "", fopen_failure());
}

int fileno(std::FILE* f) { return host_file_handle(f); }

long filelength(int handle) { return host_file_length(handle); }

void halt() { machine().halt(); }

void diagnostic(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    // Text past 1023 characters is cut.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    machine().diagnostic_write(line);
}

// Thrown, so the stack unwinds and destructors run, such as WaitFlag's in getch.
void exit(int status) { throw ProgramExit{status & 0xFF}; }

void delay(unsigned ms) {
    // From the cycle of the event that woke the program, in real time as
    // in virtual time: the host's lateness never moves the program's ticks.
    Machine& m = machine();
    // The product is rounded down: 55 ms is 65625 cycles, just over one tick of 65536.
    m.run_until(m.now() + ms_to_cycles(ms));
}

int getch() {
    Machine& m = machine();
    // A negative value means no second half is owed; zero or more is the scan code of an extended
    // key whose 0 was already returned.
    if (m.pending_scan() >= 0) {
        const int scan = m.pending_scan();
        m.pending_scan() = -1;
        return scan;
    }
    // Cleared however the wait ends: a key, DOS exit or a host stop.
    struct WaitFlag {
        Machine& m;
        explicit WaitFlag(Machine& machine) : m(machine) { m.set_waiting_for_key(true); }
        ~WaitFlag() { m.set_waiting_for_key(false); }
    } flag{m};
    for (;;) {
        if (const std::optional<std::uint16_t> word = bios_take_key(m)) {
            const int ascii = *word & 0xFF;
            const int scan = *word >> 8;
            // 48E0h returns 0 now and 48h on the next call. A word with scan 0 is a plain
            // character, so 00E0h returns E0h at once.
            if ((ascii == 0x00 || ascii == 0xE0) && scan != 0) {
                m.pending_scan() = scan;
                return 0;
            }
            return ascii;
        }
        // Any interrupt ends the halt, a timer tick too, so the buffer is looked at again before
        // returning.
        m.halt();
    }
}

} // namespace pc
