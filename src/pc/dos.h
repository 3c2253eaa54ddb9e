// The DOS and C run-time services the program uses, acting on the current
// machine (pc::machine()).
//
// These stand in for Borland's dos.h, conio.h and io.h: interrupt vectors,
// interrupt calls, ports, the BIOS data area, far copies, the console,
// files relative to the program's current directory, exit, delay, getch.
#pragma once

#include "pc/cpu.h"
#include "pc/memory.h"

#include <cstdint>
#include <cstdio>

namespace pc {

// DOS interrupt 21h functions 35h and 25h.
FarPtr getvect(int n);
void setvect(int n, FarPtr handler);

// A software interrupt (int86).
void int86(int n, Regs& r);
// Calls a far routine with the given registers (a far CALL).
void call_far(FarPtr routine, Regs& r);
// Calls an interrupt handler the way an interrupt does: flags pushed, then
// a far call, so its IRET returns to the caller.
void call_handler(FarPtr handler);

// CLI / STI.
void disable();
void enable();

std::uint8_t inportb(std::uint16_t port);

// Words and bytes of real-mode memory, by segment and offset.
std::uint16_t peek(std::uint16_t segment, std::uint16_t offset);
void poke(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);
std::uint8_t peekb(std::uint16_t segment, std::uint16_t offset);
void pokeb(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);

// The far block copy. Both ranges must lie inside real-mode memory; a copy
// that reaches outside it copies nothing.
void _fmemcpy(FarPtr dst, FarPtr src, std::uint16_t n);

// Host pointer <-> far address of the current machine's real-mode memory.
std::uint8_t* far_to_host(FarPtr p, std::size_t n);
std::optional<FarPtr> host_to_far(const void* p, std::size_t n);

// Console output to DOS standard output.
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens a data file relative to the program's current directory (a setting
// of the machine). Only a regular file that can be read counts: a
// directory, a FIFO or an unreadable file cannot be opened (nullptr). Files
// are always untranslated, as with "rb".
std::FILE* fopen(const char* name, const char* mode);
// Why the last fopen that returned nullptr could not open its file, in the
// system's words (strerror's: "No such file or directory", "Is a
// directory", "Permission denied"; "Not a regular file" for a FIFO or a
// device).
const char* fopen_failure();
// The user's line for a data file that fopen could not open, as a
// diagnostic: "NAME: cannot be opened (REASON)", REASON as fopen_failure.
void report_unopened(const char* name);
// The handle of an open file (a stream from fopen), or -1.
int fileno(std::FILE* f);
// The length of an open file in bytes, or -1.
long filelength(int handle);

// HLT: waits for the next interrupt and returns after it has run.
void halt();

// A diagnostic line for the user on the host's standard error (not the
// program's console). A newline is added.
void diagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));

// DOS exit: ends the program with the status's low byte (exit(-1) is 255).
[[noreturn]] void exit(int status);

// Waits `ms` milliseconds: the clock advances by floor(ms * 1193182 / 1000)
// cycles, delivering every event due up to and including the end.
void delay(unsigned ms);

// DOS function 07h: one character from the console, no echo, waiting until
// there is one. An extended key gives 0 first and its scan code next call.
int getch();

} // namespace pc
