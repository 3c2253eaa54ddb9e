#include "record/gif_lzw.h"

#include <array>
#include <cstring>

namespace record {

namespace {

constexpr int kMaxCodes = 4096; // 12-bit codes

// Codes packed from the lowest bit up, cut into sub-blocks.
class CodeWriter {
  public:
    explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void put(unsigned code, int bits) {
        acc_ |= static_cast<std::uint64_t>(code) << filled_;
        filled_ += bits;
        while (filled_ >= 8) {
            byte(static_cast<std::uint8_t>(acc_));
            acc_ >>= 8;
            filled_ -= 8;
        }
    }

    void finish() {
        if (filled_ > 0) byte(static_cast<std::uint8_t>(acc_));
        if (used_ > 0) flush_block();
        out_.push_back(0); // the block terminator
    }

  private:
    void byte(std::uint8_t b) {
        block_[used_++] = b;
        if (used_ == 255) flush_block();
    }
    void flush_block() {
        out_.push_back(static_cast<std::uint8_t>(used_));
        out_.insert(out_.end(), block_.begin(), block_.begin() + used_);
        used_ = 0;
    }

    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    int filled_ = 0;
    std::array<std::uint8_t, 255> block_{};
    int used_ = 0;
};

// The string table: the code of (prefix code, next pixel), by open
// addressing on the 20-bit key.
class StringTable {
  public:
    StringTable() { clear(); }
    void clear() { std::memset(keys_.data(), 0xFF, sizeof keys_); }

    // The slot for (prefix, pixel): its code when found() says so.
    std::size_t slot(unsigned prefix, unsigned pixel) const {
        const std::uint32_t key = (prefix << 8) | pixel;
        std::size_t s = (key * 2654435761u) >> (32 - kBits);
        while (keys_[s] != kEmpty && keys_[s] != key)
            s = (s + 1) & (kSize - 1);
        return s;
    }
    bool found(std::size_t s) const { return keys_[s] != kEmpty; }
    unsigned code(std::size_t s) const { return codes_[s]; }
    void add(std::size_t s, unsigned prefix, unsigned pixel, unsigned code) {
        keys_[s] = (prefix << 8) | pixel;
        codes_[s] = static_cast<std::uint16_t>(code);
    }

  private:
    static constexpr int kBits = 13; // 8192 slots for at most 4096 strings
    static constexpr std::size_t kSize = std::size_t{1} << kBits;
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    std::array<std::uint32_t, kSize> keys_;
    std::array<std::uint16_t, kSize> codes_{};
};

} // namespace

int gif_code_size(const std::uint8_t* pixels, std::size_t n) {
    std::uint8_t all = 0;
    for (std::size_t i = 0; i < n; ++i)
        all |= pixels[i];
    int bits = 2;
    while (bits < 8 && (all >> bits) != 0)
        ++bits;
    return bits;
}

void gif_lzw_encode(const std::uint8_t* pixels, std::size_t n, int min_code_size,
                    std::vector<std::uint8_t>& out) {
    out.push_back(static_cast<std::uint8_t>(min_code_size));
    CodeWriter w(out);
    const unsigned clear = 1u << min_code_size;
    const unsigned end = clear + 1;
    int bits = min_code_size + 1;
    unsigned next = clear + 2;
    static StringTable table; // 48 KiB: kept between images, cleared for each
    table.clear();
    w.put(clear, bits);
    if (n > 0) {
        unsigned prefix = pixels[0];
        for (std::size_t i = 1; i < n; ++i) {
            const unsigned pixel = pixels[i];
            const std::size_t s = table.slot(prefix, pixel);
            if (table.found(s)) {
                prefix = table.code(s);
                continue;
            }
            w.put(prefix, bits);
            if (next < kMaxCodes) {
                // The decoder widens its codes when its table reaches the
                // next power of two, one code behind the encoder.
                if (next == (1u << bits)) ++bits;
                table.add(s, prefix, pixel, next++);
            } else {
                w.put(clear, bits);
                table.clear();
                bits = min_code_size + 1;
                next = clear + 2;
            }
            prefix = pixel;
        }
        w.put(prefix, bits);
    }
    w.put(end, bits);
    w.finish();
}

} // namespace record
