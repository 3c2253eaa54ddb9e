/*
 * Resizes the picture in two passes driven by one lookup table per axis. configure() builds the
 * tables and must run before scale(), which otherwise draws nothing and returns an empty
 * rectangle. scale() blends across into a scratch buffer, then down into the output.
 * changed_part() finds a rectangle that can be passed to scale(), so that a mostly unchanged frame
 * costs little; the output must then still hold the previous result.
 */
#include "window/scaler.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace window {

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 200;
} // namespace

std::vector<Scaler::Tap> Scaler::taps(int in, int out, i3_window_filter filter) {
    std::vector<Tap> t(static_cast<std::size_t>(std::max(out, 0)));
    if (out <= 0 || in <= 0) return t;
    const std::int64_t m = out;
    if (filter == I3_WINDOW_NEAREST) {
        for (std::int64_t i = 0; i < m; ++i) {
            const auto a = static_cast<std::uint16_t>(
                std::min<std::int64_t>((2 * i + 1) * in / (2 * m), in - 1));
            t[static_cast<std::size_t>(i)] = {a, a, 0};
        }
        return t;
    }
    // The whole-factor blow-up has p = in * k pixels; output pixel i's
    // centre falls at u = (i + 1/2) * p / out - 1/2 in it, between its pixels
    // floor(u) and floor(u) + 1, which are source pixels / k.
    const std::int64_t k = std::max<std::int64_t>(1, m / in);
    const std::int64_t p = in * k;
    for (std::int64_t i = 0; i < m; ++i) {
        // From 320 to 800, k is 2 and p is 640. Output 2 has num 2400, so j0 is 1 and the weight
        // 128: blown-up pixels 1 and 2 are source pixels 0 and 1, mixed half and half. Where num
        // is not positive, the centre lies at or before the first pixel's, which is taken unmixed.
        const std::int64_t num = (2 * i + 1) * p - m; // u * 2 * out
        std::int64_t j0 = 0, weight = 0;
        if (num > 0) {
            j0 = num / (2 * m);
            weight = (num % (2 * m) * 256 + m) / (2 * m);
        }
        const std::int64_t j1 = std::min(j0 + 1, p - 1);
        const auto a = static_cast<std::uint16_t>(std::min(j0, p - 1) / k);
        const auto b = static_cast<std::uint16_t>(j1 / k);
        // Two neighbours from the same source pixel need no blending; weight 0 lets scale() copy
        // such rows.
        t[static_cast<std::size_t>(i)] = {a, b, static_cast<std::uint16_t>(a == b ? 0 : weight)};
    }
    return t;
}

void Scaler::configure(Size out, i3_window_filter filter) {
    if (out == size_ && filter == filter_ && !cols_.empty()) return;
    size_ = out;
    filter_ = filter;
    cols_ = taps(kWidth, out.w, filter);
    rows_ = taps(kHeight, out.h, filter);
    // One row for each source row at the output's width, so a source y indexes it directly.
    across_.assign(static_cast<std::size_t>(kHeight) * static_cast<std::size_t>(std::max(out.w, 0)),
                   0);
}

namespace {

// The output pixels along an axis whose taps reach source pixels lo to hi:
// taps never go backwards, so they are one run [first, last].
std::pair<std::size_t, std::size_t> reached(const std::vector<Scaler::Tap>& taps, int lo, int hi) {
    // An output pixel counts if either of its sources lies in the range. When none does, first
    // ends as taps.size(), which the caller must check.
    std::size_t first = 0;
    while (first < taps.size() && taps[first].b < lo)
        ++first;
    std::size_t last = first;
    while (last + 1 < taps.size() && taps[last + 1].a <= hi)
        ++last;
    return {first, last};
}

} // namespace

Rect Scaler::scale(const std::uint32_t* picture, std::uint32_t* out, std::size_t pitch) {
    return scale(picture, out, pitch, {0, 0, kWidth, kHeight});
}

Rect Scaler::scale(const std::uint32_t* picture, std::uint32_t* out, std::size_t pitch, Rect part) {
    const auto w = static_cast<std::size_t>(size_.w);
    if (cols_.empty() || rows_.empty() || part.w <= 0 || part.h <= 0) return {};
    const auto [x0, x1] = reached(cols_, part.x, part.x + part.w - 1);
    const auto [y0, y1] = reached(rows_, part.y, part.y + part.h - 1);
    // A reduced nearest output skips source pixels: at 107 columns the last one takes source
    // column 318, so a change in column 319 alone reaches nothing.
    if (x0 >= cols_.size() || y0 >= rows_.size()) return {};

    // Across, for every source row that those output rows take.
    for (int y = rows_[y0].a; y <= rows_[y1].b; ++y) {
        const std::uint32_t* in = picture + y * kWidth;
        std::uint32_t* row = across_.data() + static_cast<std::size_t>(y) * w;
        for (std::size_t x = x0; x <= x1; ++x) {
            const Tap& c = cols_[x];
            row[x] = mix(in[c.a], in[c.b], c.weight);
        }
    }
    // Down.
    const std::size_t n = x1 - x0 + 1;
    auto* line = reinterpret_cast<std::uint8_t*>(out) + y0 * pitch;
    for (std::size_t y = y0; y <= y1; ++y, line += pitch) {
        const Tap& r = rows_[y];
        std::uint32_t* dst = reinterpret_cast<std::uint32_t*>(line) + x0;
        const std::uint32_t* a = across_.data() + r.a * w + x0;
        if (r.weight == 0) {
            std::memcpy(dst, a, n * sizeof *dst);
        } else {
            const std::uint32_t* b = across_.data() + r.b * w + x0;
            for (std::size_t x = 0; x < n; ++x)
                dst[x] = mix(a[x], b[x], r.weight);
        }
    }
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(n),
            static_cast<int>(y1 - y0 + 1)};
}

std::optional<Rect> changed_part(const std::uint32_t* a, const std::uint32_t* b) {
    int top = kHeight, bottom = -1, left = kWidth, right = -1;
    for (int y = 0; y < kHeight; ++y) {
        const std::uint32_t* ra = a + y * kWidth;
        const std::uint32_t* rb = b + y * kWidth;
        // Besides saving time, this guarantees a difference in the row, which is all that stops
        // the two unbounded searches below.
        if (std::memcmp(ra, rb, kWidth * sizeof *ra) == 0) continue;
        top = std::min(top, y);
        bottom = y;
        int l = 0, r = kWidth - 1;
        while (ra[l] == rb[l])
            ++l;
        while (ra[r] == rb[r])
            --r;
        left = std::min(left, l);
        right = std::max(right, r);
    }
    if (bottom < 0) return std::nullopt;
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

} // namespace window
