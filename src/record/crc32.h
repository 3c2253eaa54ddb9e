// CRC-32 as zlib and PNG compute it (reflected polynomial EDB88320h, start
// value 0, the register inverted before and after), so that a trace's crc=
// can be checked with any tool. The native build computes it with
// libdeflate (folded with carry-less multiplication where the processor has
// it); the browser build, which has no libdeflate, with a table of its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace record {

// The CRC-32 of `n` bytes at `p`, continuing `crc` (0 to start), as zlib's
// crc32(crc, p, n): libdeflate's natively, crc32_by_table in the browser.
std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* p, std::size_t n);

// The same CRC eight bytes at a time from tables, in portable C++: what the
// browser build uses as crc32.
std::uint32_t crc32_by_table(std::uint32_t crc, const std::uint8_t* p, std::size_t n);

} // namespace record
