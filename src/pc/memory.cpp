#include "pc/memory.h"

#include <functional>

namespace pc {

std::optional<FarPtr> RealMemory::far_of(const void* host, std::size_t n) const {
    // Compare as integers: ordering pointers into different objects is
    // unspecified, ordering their integer values is not.
    const auto base = reinterpret_cast<std::uintptr_t>(bytes_.get());
    const auto p = reinterpret_cast<std::uintptr_t>(host);
    if (p < base || p - base > kRealMemorySize || n > kRealMemorySize - (p - base))
        return std::nullopt;
    const auto lin = static_cast<std::uint32_t>(p - base);
    return make_far(static_cast<std::uint16_t>(lin >> 4), static_cast<std::uint16_t>(lin & 0xF));
}

} // namespace pc
