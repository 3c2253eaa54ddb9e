// Inflate (RFC 1951) inside a zlib wrapper (RFC 1950), after the manner of
// zlib's own "puff": canonical Huffman codes decoded a bit at a time, with
// every read checked against the input's end and every copy against what
// has been made.
#include "png_reader.h"

#include <array>

namespace tools {

namespace {

// Carries a message out of any depth of the decoding to the two inflate functions at the end,
// which turn it into nullopt and `why`. It holds a bare pointer, so give it a string literal.
struct Damaged {
    const char* why;
};

// Thrown when a picture's data is all made: what the stream holds after it
// is not read.
struct Full {};

// Reads bits from the lowest of each byte upwards. buf_ holds the count_ bits not yet used of the
// last byte taken, and pos_ is the next byte to take. Call byte() only when count_ is 0, as after
// align(); otherwise it returns a byte that lies beyond bits still waiting.
class BitReader {
  public:
    explicit BitReader(std::span<const std::uint8_t> in) : in_(in) {}
    int bit() {
        if (count_ == 0) {
            if (pos_ >= in_.size()) throw Damaged{"the compressed data ends too early"};
            buf_ = in_[pos_++];
            count_ = 8;
        }
        const int b = buf_ & 1;
        buf_ >>= 1;
        --count_;
        return b;
    }
    // The first bit read is the lowest: 1, 0, 1, 1 gives 1 + 4 + 8 = 13. With n = 0 nothing is
    // read and the result is 0, as codes without extra bits need.
    unsigned bits(int n) {
        unsigned v = 0;
        for (int i = 0; i < n; ++i)
            v |= static_cast<unsigned>(bit()) << i;
        return v;
    }
    // Drops what is left of the current byte, at most 7 bits; bit() then loads a new one.
    void align() { count_ = 0; }
    std::uint8_t byte() {
        if (pos_ >= in_.size()) throw Damaged{"the compressed data ends too early"};
        return in_[pos_++];
    }
    std::size_t pos() const { return pos_; }

  private:
    std::span<const std::uint8_t> in_;
    std::size_t pos_ = 0;
    unsigned buf_ = 0;
    int count_ = 0;
};

constexpr int kMaxBits = 15;

// A canonical code in two tables: count[len] is how many symbols have a code of that length, and
// symbol lists the coded symbols by length, then by value. The bit patterns follow from these and
// are not stored.
struct Huffman {
    std::array<std::uint16_t, kMaxBits + 1> count{};
    std::array<std::uint16_t, 288> symbol{};
};

// Builds the code from the code lengths; incomplete codes are allowed only
// where deflate allows them (a single distance code), over-full never.
void build(Huffman& h, const std::uint8_t* lengths, int n) {
    h.count.fill(0);
    for (int s = 0; s < n; ++s)
        ++h.count[lengths[s]];
    if (h.count[0] == n) return; // no codes: an error only if one is used
    // The codes still free at the current length: doubled for each further bit, less those taken.
    // Three codes of length 1 give 2 - 3 = -1 and are refused.
    int left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
        left <<= 1;
        left -= h.count[static_cast<std::size_t>(len)];
        if (left < 0) throw Damaged{"an over-subscribed Huffman code"};
    }
    // offs[len] is where the symbols of that length start. For symbols 0, 1, 2 with lengths 2, 1,
    // 2, offs[1] is 0 and offs[2] is 1, so symbol becomes 1, 0, 2.
    std::array<std::uint16_t, kMaxBits + 1> offs{};
    for (int len = 1; len < kMaxBits; ++len)
        offs[static_cast<std::size_t>(len + 1)] = static_cast<std::uint16_t>(
            offs[static_cast<std::size_t>(len)] + h.count[static_cast<std::size_t>(len)]);
    for (int s = 0; s < n; ++s)
        if (lengths[s] != 0) h.symbol[offs[lengths[s]]++] = static_cast<std::uint16_t>(s);
}

// Takes one bit at a time until the code falls among those of its length. `first` is the first
// code of that length and `index` the place of its symbol. With lengths 2, 1, 2, the bits 1, 1
// fail at length 1; at length 2 code is 3, first is 2 and index is 1, which gives symbol[2] = 2.
int decode(BitReader& in, const Huffman& h) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
        code |= in.bit();
        const int count = h.count[static_cast<std::size_t>(len)];
        if (code - count < first) return h.symbol[static_cast<std::size_t>(index + (code - first))];
        index += count;
        first += count;
        first <<= 1;
        code <<= 1;
    }
    // Fifteen bits matched nothing; a table built without codes also ends here when it is used.
    throw Damaged{"a Huffman code that is not in the table"};
}

// Symbols 257 to 285 stand for lengths: a base plus the value of some extra bits. Symbol 265 is
// entry 8, base 11 with one extra bit, so 11 or 12.
constexpr std::array<std::uint16_t, 29> kLengthBase{3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                    15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                    67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distances work the same way: code 4 has base 5 and one extra bit, so 5 or 6.
constexpr std::array<std::uint16_t, 30> kDistBase{
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistExtra{0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                  4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                  9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Decodes the blocks of a raw deflate stream, without the zlib header, into out_, which is also
// the history that copies read from. Use it for one run: run() moves the result out, and take()
// fetches it when Full has cut the run short.
class Inflater {
  public:
    // With `stop_when_full`, making more than `max_out` bytes ends the run
    // (Full) instead of being damage.
    Inflater(std::span<const std::uint8_t> in, std::size_t max_out, bool stop_when_full = false)
        : in_(in), max_(max_out), stop_when_full_(stop_when_full) {}

    std::vector<std::uint8_t> run() {
        int last = 0;
        do {
            // The flag is tested only after the block, because the last block carries data too.
            last = in_.bit();
            const unsigned type = in_.bits(2);
            if (type == 0)
                stored();
            else if (type == 1)
                fixed();
            else if (type == 2)
                dynamic();
            else
                throw Damaged{"a deflate block of type 3"};
        } while (!last);
        return std::move(out_);
    }
    BitReader& input() { return in_; }
    // What was made so far.
    std::vector<std::uint8_t> take() { return std::move(out_); }

  private:
    // Literals, stored bytes and copies all come through here, so testing before the push keeps
    // out_ within max_.
    void put(std::uint8_t b) {
        if (out_.size() >= max_) {
            if (stop_when_full_) throw Full{};
            throw Damaged{"more image data than the picture holds"};
        }
        out_.push_back(b);
    }

    void stored() {
        // A stored block's length starts on a byte boundary, so the bits left after the block type
        // are dropped first.
        in_.align();
        const unsigned len = in_.byte() | (in_.byte() << 8);
        const unsigned nlen = in_.byte() | (in_.byte() << 8);
        if ((len ^ 0xFFFF) != nlen) throw Damaged{"a stored block whose length is damaged"};
        for (unsigned i = 0; i < len; ++i)
            put(in_.byte());
    }

    // Decodes one block's symbols up to the end mark, 256. After a length symbol come its extra
    // bits, the distance code and that code's extra bits; they must be read in this order, as
    // nothing in the stream separates them.
    void codes(const Huffman& lit, const Huffman& dist) {
        for (;;) {
            const int sym = decode(in_, lit);
            if (sym < 256) {
                put(static_cast<std::uint8_t>(sym));
                continue;
            }
            if (sym == 256) return;
            const int l = sym - 257;
            // The fixed code has symbols 286 and 287, which stand for no length: 286 - 257 is
            // already 29.
            if (l >= 29) throw Damaged{"a length code past the table"};
            const std::size_t len = kLengthBase[static_cast<std::size_t>(l)] +
                                    in_.bits(kLengthExtra[static_cast<std::size_t>(l)]);
            const int d = decode(in_, dist);
            if (d >= 30) throw Damaged{"a distance code past the table"};
            const std::size_t back = kDistBase[static_cast<std::size_t>(d)] +
                                     in_.bits(kDistExtra[static_cast<std::size_t>(d)]);
            if (back > out_.size()) throw Damaged{"a distance back past the start of the data"};
            // Copied a byte at a time because the source may overlap what is being made: after
            // "ab", back 2 and len 5 add "ababa". out_ grows with each put, so the same `back`
            // moves on by one.
            for (std::size_t i = 0; i < len; ++i)
                put(out_[out_.size() - back]);
        }
    }

    // The code lengths are set by the standard, so this block type carries no tables.
    void fixed() {
        std::array<std::uint8_t, 288> lengths{};
        for (int s = 0; s < 288; ++s)
            lengths[static_cast<std::size_t>(s)] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        Huffman lit, dist;
        build(lit, lengths.data(), 288);
        std::array<std::uint8_t, 30> d{};
        d.fill(5);
        build(dist, d.data(), 30);
        codes(lit, dist);
    }

    // The tables are themselves compressed: three counts, then the lengths of a small code, then
    // the literal and distance code lengths written in that code.
    void dynamic() {
        const int nlen = static_cast<int>(in_.bits(5)) + 257;
        const int ndist = static_cast<int>(in_.bits(5)) + 1;
        const int ncode = static_cast<int>(in_.bits(4)) + 4;
        if (nlen > 286 || ndist > 30) throw Damaged{"too many length or distance codes"};
        static constexpr std::array<std::uint8_t, 19> order{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                            11, 4,  12, 3, 13, 2, 14, 1, 15};
        // Starts as zeros, because the small code's lengths past ncode are not sent. The array is
        // then reused from index 0, which is why lencode is built first. At most 286 + 30 = 316
        // entries are filled.
        std::array<std::uint8_t, 320> lengths{};
        for (int i = 0; i < ncode; ++i)
            lengths[order[static_cast<std::size_t>(i)]] = static_cast<std::uint8_t>(in_.bits(3));
        Huffman lencode;
        build(lencode, lengths.data(), 19);
        int index = 0;
        // Both tables are read as one run, so a repeat may start in the literal lengths and end in
        // the distance lengths.
        while (index < nlen + ndist) {
            int sym = decode(in_, lencode);
            if (sym < 16) {
                lengths[static_cast<std::size_t>(index++)] = static_cast<std::uint8_t>(sym);
                continue;
            }
            std::uint8_t len = 0;
            int repeat = 0;
            // 16 repeats the previous length 3 to 6 times; 17 gives 3 to 10 zeros and 18 gives 11
            // to 138.
            if (sym == 16) {
                if (index == 0) throw Damaged{"a repeated code length with none before it"};
                len = lengths[static_cast<std::size_t>(index - 1)];
                repeat = 3 + static_cast<int>(in_.bits(2));
            } else if (sym == 17) {
                repeat = 3 + static_cast<int>(in_.bits(3));
            } else {
                repeat = 11 + static_cast<int>(in_.bits(7));
            }
            // Tested before the entries are written, so a repeat cannot run past the array.
            if (index + repeat > nlen + ndist) throw Damaged{"code lengths past their count"};
            while (repeat--)
                lengths[static_cast<std::size_t>(index++)] = len;
        }
        // Without a code for 256 the block could not end.
        if (lengths[256] == 0) throw Damaged{"no end-of-block code"};
        Huffman lit, dist;
        build(lit, lengths.data(), nlen);
        build(dist, lengths.data() + nlen, ndist);
        codes(lit, dist);
    }

    BitReader in_;
    std::size_t max_;
    bool stop_when_full_;
    std::vector<std::uint8_t> out_;
};

// The result depends on the order of the bytes, since b sums each value of a. The single byte 97
// makes both 98, giving 0x00620062.
std::uint32_t adler32(std::span<const std::uint8_t> data) {
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// The zlib header (RFC 1950) of `in`, checked.
void check_zlib_header(std::span<const std::uint8_t> in) {
    if (in.size() < 2) throw Damaged{"the compressed data ends too early"};
    const unsigned cmf = in[0], flg = in[1];
    if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7) throw Damaged{"not deflate data"};
    // The two bytes, read as a big-endian number, must be a multiple of 31: 0x78 0x9C is 30876 =
    // 31 x 996.
    if ((cmf * 256 + flg) % 31 != 0) throw Damaged{"a damaged zlib header"};
    if (flg & 0x20) throw Damaged{"a preset dictionary, which PNG does not use"};
}

} // namespace

// Here the Adler-32 is not compared. A stream that ends properly before `need` bytes gives the
// shorter data without an error, so the size is the caller's to compare.
std::optional<std::vector<std::uint8_t>> inflate_image_data(std::span<const std::uint8_t> in,
                                                            std::size_t need, std::string& why) {
    try {
        check_zlib_header(in);
        Inflater inflater(in.subspan(2), need, true);
        try {
            return inflater.run();
        } catch (const Full&) {
            return inflater.take();
        }
    } catch (const Damaged& d) {
        why = d.why;
        return std::nullopt;
    }
}

// Unlike inflate_image_data, this wants the whole stream: more than max_out bytes is damage, and
// the checksum must match.
std::optional<std::vector<std::uint8_t>> inflate_zlib(std::span<const std::uint8_t> in,
                                                      std::size_t max_out, std::string& why) {
    try {
        check_zlib_header(in);
        Inflater inflater(in.subspan(2), max_out);
        std::vector<std::uint8_t> out = inflater.run();
        // The checksum follows the last block on a byte boundary, so it is read from the same
        // reader, after align(). It is stored highest byte first.
        BitReader& rest = inflater.input();
        rest.align();
        std::uint32_t check = 0;
        for (int i = 0; i < 4; ++i)
            check = (check << 8) | rest.byte();
        if (check != adler32(out)) throw Damaged{"the data's check (Adler-32) is wrong"};
        return out;
    } catch (const Damaged& d) {
        why = d.why;
        return std::nullopt;
    }
}

} // namespace tools
