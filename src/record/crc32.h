// CRC-32 as zlib and PNG compute it (reflected polynomial EDB88320h, start
// value 0, the register inverted before and after), so that a trace's crc=
// can be checked with any tool. Our own code: the browser build links no
// zlib, and the trace needs a CRC that is cheap enough to run every frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// The CRC-32 of `n` bytes at `p`, continuing `crc` (0 to start), as zlib's
// crc32(crc, p, n).
std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* p, std::size_t n);

// The CRC-32 of A followed by B from crc32(A), crc32(B) and B's length, as
// zlib's crc32_combine: a CRC is linear in its message, so B's part can be
// shifted into place without the bytes of A.
std::uint32_t crc32_combine(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t len_b);

} // namespace host
