#include "manifest.h"

#include "errors.h"
#include "frame_image.h"
#include "io.h"
#include "manifest_doc.h"
#include "motion.h"
#include "sheet.h"

#include <glob.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <ostream>
#include <sstream>

namespace tools {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr std::array kSourceKeys{"image", "glob", "sheet"};
constexpr std::array kTimingKeys{"ticks", "duration_ms", "repeat"};
constexpr std::array kMotionKeys{"step", "steps", "move", "pairs"};

template <std::size_t N> int count_keys(const Json& obj, const std::array<const char*, N>& keys) {
    int n = 0;
    for (const char* k : keys)
        n += obj.contains(k) ? 1 : 0;
    return n;
}

template <std::size_t N>
bool one_of(const std::string& key, const std::array<const char*, N>& keys) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A picture that becomes one frame.
struct Source {
    std::string label;
    Image image;
    std::optional<double> duration_ms; // from a sprite sheet
};

class ManifestReader {
  public:
    // With `index_frames`, each frame's picture becomes colour indices
    // (frame_indices) as it is read; otherwise it is kept as it was read.
    ManifestReader(std::string display, fs::path base, const std::optional<Palette>& palette,
                   std::ostream& err, bool index_frames, ManifestFileReader read_file)
        : display_(std::move(display)), base_(std::move(base)), palette_(palette), err_(err),
          index_frames_(index_frames), read_file_(std::move(read_file)) {}

    std::vector<ManifestFrame> read(const ManifestDocument& doc) {
        const Json& root = doc.root;
        for (const auto& [key, value] : root.items()) {
            (void)value;
            if (key != "palette" && key != "defaults" && key != "frame")
                fail("unknown key \"" + key +
                     "\" (a manifest has palette, [defaults] and [[frame]])");
        }
        if (index_frames_ && !palette_ && root.contains("palette")) {
            if (!root["palette"].is_string()) fail("palette must be a file name");
            const fs::path p = base_ / root["palette"].get<std::string>();
            std::istringstream none;
            try {
                palette_ = palette_from_file(read_input(p.string(), none), p.string());
            } catch (const InputError& e) {
                fail(std::string("palette: ") + e.what());
            }
        }
        Json defaults = Json::object();
        if (root.contains("defaults")) {
            defaults = root["defaults"];
            if (!defaults.is_object()) fail("[defaults] must be a table");
            for (const auto& [key, value] : defaults.items()) {
                (void)value;
                if (!one_of(key, kTimingKeys) && !one_of(key, kMotionKeys))
                    fail("[defaults]: \"" + key +
                         "\" cannot be a default (only ticks, duration_ms, repeat, " +
                         "step, steps, move and pairs)");
            }
            check_exclusive(defaults, "[defaults]");
        }
        if (!root.contains("frame") || !root["frame"].is_array() || root["frame"].empty())
            fail("no [[frame]]: an act has 1 to 50 frames");
        // Counted before any picture is read: each takes memory and time.
        if (root["frame"].size() > static_cast<std::size_t>(kMaxFrames))
            fail(std::to_string(root["frame"].size()) +
                 " [[frame]] entries: the act has more than 50 frames");
        std::size_t e = 0;
        for (const Json& entry : root["frame"]) {
            const int line = e < doc.frame_lines.size() ? doc.frame_lines[e] : 0;
            std::string where = "[[frame]] " + std::to_string(e + 1);
            if (line > 0) where += " (line " + std::to_string(line) + ")";
            read_entry(entry, defaults, where);
            ++e;
        }
        if (frames_.size() > static_cast<std::size_t>(kMaxFrames))
            fail("the act has " + std::to_string(frames_.size()) + " frames, more than 50");
        std::vector<ActFrame> acts;
        for (const ManifestFrame& f : frames_)
            acts.push_back({f.frame.repeat, f.frame.pairs, f.frame.width, f.frame.height, {}});
        const std::uint32_t size = act_data_size(acts);
        if (size > kMaxActData)
            fail("the act data would be " + std::to_string(size) +
                 " bytes, more than 63999; use smaller images or fewer frames");
        return std::move(frames_);
    }

  private:
    [[noreturn]] void fail(const std::string& what) const { throw InputError(display_, what); }

    void check_exclusive(const Json& obj, const std::string& where) const {
        if (count_keys(obj, kTimingKeys) > 1)
            fail(where + ": give only one of ticks, duration_ms and repeat");
        if (count_keys(obj, kMotionKeys) > 1)
            fail(where + ": give only one of step, steps, move and pairs");
    }

    long long integer(const Json& v, const std::string& what) const {
        if (!v.is_number_integer()) fail(what + " must be a whole number");
        return v.get<long long>();
    }

    int delta(long long v, const std::string& what) const {
        if (v < -128 || v > 127) fail(what + " " + std::to_string(v) + " is outside -128..127");
        return static_cast<int>(v);
    }

    std::pair<long long, long long> raw_pair(const Json& v, const std::string& what) const {
        if (!v.is_array() || v.size() != 2) fail(what + " must be a pair [dx, dy]");
        return {integer(v[0], what + " dx"), integer(v[1], what + " dy")};
    }

    Pair pair(const Json& v, const std::string& what) const {
        const auto [dx, dy] = raw_pair(v, what);
        return {delta(dx, what + " dx"), delta(dy, what + " dy")};
    }

    std::vector<Pair> pair_list(const Json& v, const std::string& what, std::size_t max,
                                const std::string& limit) const {
        if (!v.is_array()) fail(what + " must be a list of pairs [[dx, dy], ...]");
        if (v.size() > max)
            fail(what + " gives " + std::to_string(v.size()) + " pairs, more than " + limit);
        std::vector<Pair> out;
        for (std::size_t i = 0; i < v.size(); ++i)
            out.push_back(pair(v[i], what + " pair " + std::to_string(i)));
        return out;
    }

    void read_entry(const Json& entry, const Json& defaults, const std::string& where) {
        if (!entry.is_object()) fail(where + " must be a table");
        for (const auto& [key, value] : entry.items()) {
            (void)value;
            if (!one_of(key, kSourceKeys) && !one_of(key, kTimingKeys) && !one_of(key, kMotionKeys))
                fail(where + ": unknown key \"" + key + "\"");
        }
        if (count_keys(entry, kSourceKeys) != 1)
            fail(where + ": give exactly one of image, glob and sheet");
        check_exclusive(entry, where);

        // Defaults fill a whole group (timing, motion) that the entry leaves unset.
        Json merged = entry;
        const bool own_timing = count_keys(entry, kTimingKeys) > 0;
        if (!own_timing)
            for (const char* k : kTimingKeys)
                if (defaults.contains(k)) merged[k] = defaults[k];
        if (count_keys(entry, kMotionKeys) == 0)
            for (const char* k : kMotionKeys)
                if (defaults.contains(k)) merged[k] = defaults[k];

        std::vector<Source> found;
        try {
            found = sources(entry, where);
        } catch (const InputError& e) {
            // The picture's own line, told with the entry that names it.
            if (std::string(e.what()).rfind(display_ + ": ", 0) == 0) throw;
            fail(where + ": " + e.what());
        }
        for (Source& s : found)
            add_frame(merged, own_timing, s, where);
    }

    std::vector<Source> sources(const Json& entry, const std::string& where) const {
        std::vector<Source> out;
        std::istringstream none;
        const auto name_of = [&](const char* key) {
            if (!entry[key].is_string()) fail(where + ": " + key + " must be a file name");
            return entry[key].get<std::string>();
        };
        if (entry.contains("image")) {
            const std::string name = name_of("image");
            const fs::path p = base_ / name;
            out.push_back(
                {name,
                 read_png(read_file_ ? read_file_(p.string()) : read_input(p.string(), none),
                          p.string(), frame_size_rule(p.string())),
                 std::nullopt});
        } else if (entry.contains("glob")) {
            const std::string pattern = name_of("glob");
            const std::vector<std::string> matches = glob_files(pattern, where);
            // Counted before a picture is read: each takes memory.
            if (frames_.size() + matches.size() > static_cast<std::size_t>(kMaxFrames))
                fail(where + ": the act has more than 50 frames");
            for (const std::string& match : matches)
                out.push_back(
                    {base_.empty() ? match : fs::path(match).lexically_relative(base_).string(),
                     read_png(read_input(match, none), match, frame_size_rule(match)),
                     std::nullopt});
        } else {
            const std::string name = name_of("sheet");
            std::vector<SheetFrame> sheet = read_sheet(base_ / name, (base_ / name).string());
            if (frames_.size() + sheet.size() > static_cast<std::size_t>(kMaxFrames))
                fail(where + ": the act has more than 50 frames");
            for (SheetFrame& f : sheet)
                out.push_back({name + " \"" + f.label + "\"", std::move(f.image), f.duration_ms});
        }
        return out;
    }

    std::vector<std::string> glob_files(const std::string& pattern,
                                        const std::string& where) const {
        std::string base = base_.string();
        std::string escaped;
        for (char c : base) {
            if (c == '*' || c == '?' || c == '[' || c == '\\') escaped += '\\';
            escaped += c;
        }
        const std::string full =
            fs::path(pattern).is_absolute() || base.empty() ? pattern : escaped + "/" + pattern;
        glob_t g{};
        const int rc = ::glob(full.c_str(), 0, nullptr, &g);
        std::vector<std::string> out;
        if (rc == 0)
            for (std::size_t i = 0; i < g.gl_pathc; ++i)
                out.emplace_back(g.gl_pathv[i]);
        globfree(&g);
        if (rc == GLOB_NOMATCH || rc == GLOB_ABORTED || (rc == 0 && out.empty()))
            fail(where + ": glob \"" + pattern + "\" matches no file");
        if (rc != 0) fail(where + ": glob \"" + pattern + "\" cannot be searched");
        std::sort(out.begin(), out.end()); // byte order of the names
        return out;
    }

    int timing(const Json& merged, const std::optional<double>& sheet_ms, bool own_timing,
               const std::string& frame) const {
        const auto from_ms = [&](double ms, const std::string& what) {
            if (!(ms >= 0)) fail(frame + ": " + what + " must not be negative");
            bool clamped = false;
            const int ticks = ticks_from_ms(ms, clamped);
            if (clamped) {
                std::ostringstream s;
                s << frame << ": " << what << " " << ms << " gives "
                  << (ms * kTicksPerSecond / 1000.0) << " ticks; clamped to " << ticks;
                warn(err_, display_, s.str());
            }
            return ticks;
        };
        if ((own_timing || !sheet_ms) && merged.contains("ticks")) {
            const long long t = integer(merged["ticks"], frame + ": ticks");
            if (t < 1)
                fail(frame + ": ticks " + std::to_string(t) +
                     " is below 1, the fewest a frame can have");
            if (t > kMaxRepeat)
                fail(frame + ": ticks " + std::to_string(t) +
                     " is above 30, the most a frame can have");
            return static_cast<int>(t);
        }
        // The repeat count byte as an act file holds it, 0 included (it
        // plays like 1), so that an unpacked act is built back the same.
        if ((own_timing || !sheet_ms) && merged.contains("repeat")) {
            const long long r = integer(merged["repeat"], frame + ": repeat");
            if (r < 0 || r > kMaxRepeat)
                fail(frame + ": repeat " + std::to_string(r) +
                     " is outside 0..30, the repeat count byte of a frame");
            return static_cast<int>(r);
        }
        if ((own_timing || !sheet_ms) && merged.contains("duration_ms")) {
            if (!merged["duration_ms"].is_number()) fail(frame + ": duration_ms must be a number");
            return from_ms(merged["duration_ms"].get<double>(), "duration_ms");
        }
        if (sheet_ms) return from_ms(*sheet_ms, "the sheet's duration");
        return 1;
    }

    Pairs motion(const Json& merged, int ticks, const std::string& frame) const {
        const int r = pairs_used(ticks);
        if (merged.contains("step"))
            return repeat_step(pair(merged["step"], frame + ": step"), ticks);
        if (merged.contains("steps")) {
            Pairs p{};
            const auto list =
                pair_list(merged["steps"], frame + ": steps", static_cast<std::size_t>(r),
                          "its " + std::to_string(r) + " ticks");
            std::copy(list.begin(), list.end(), p.begin());
            return p;
        }
        if (merged.contains("move")) {
            const auto [tx, ty] = raw_pair(merged["move"], frame + ": move");
            if (tx < -128LL * r || tx > 127LL * r || ty < -128LL * r || ty > 127LL * r)
                fail(frame + ": move [" + std::to_string(tx) + ", " + std::to_string(ty) +
                     "] over " + std::to_string(r) + " ticks needs a step outside -128..127");
            return spread_move(tx, ty, ticks);
        }
        if (merged.contains("pairs")) {
            Pairs p{};
            const auto list = pair_list(merged["pairs"], frame + ": pairs", kPairs, "30");
            std::copy(list.begin(), list.end(), p.begin());
            return p;
        }
        return Pairs{};
    }

    void add_frame(const Json& merged, bool own_timing, Source& s, const std::string& where) {
        if (frames_.size() >= static_cast<std::size_t>(kMaxFrames))
            fail(where + ": the act has more than 50 frames");
        const std::string frame =
            where + ", frame " + std::to_string(frames_.size()) + " (" + s.label + ")";
        check_image_size(s.image.width, s.image.height,
                         [&](const std::string& what) { fail(frame + ": " + what); });
        ManifestFrame f;
        f.frame.repeat = timing(merged, s.duration_ms, own_timing, frame);
        f.frame.pairs = motion(merged, f.frame.repeat, frame);
        f.frame.width = s.image.width;
        f.frame.height = s.image.height;
        f.what = frame;
        if (index_frames_)
            f.frame.pixels = frame_indices(s.image, palette_, frame, display_, err_);
        else
            f.image = std::move(s.image);
        frames_.push_back(std::move(f));
    }

    std::string display_;
    fs::path base_;
    std::optional<Palette> palette_;
    std::ostream& err_;
    bool index_frames_;
    ManifestFileReader read_file_;
    std::vector<ManifestFrame> frames_;
};

bool ends_with(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

namespace {

std::vector<ManifestFrame> read_manifest(const std::string& path,
                                         std::span<const std::uint8_t> text,
                                         const std::optional<Palette>& palette, std::ostream& err,
                                         bool index_frames, const ManifestFileReader& read_file) {
    const std::string display = display_name(path);
    bool json = ends_with(path, ".json");
    fs::path base;
    if (path == "-") {
        const auto first =
            std::find_if(text.begin(), text.end(), [](std::uint8_t c) { return !std::isspace(c); });
        json = first != text.end() && *first == '{';
    } else if (fs::path(path).has_parent_path()) {
        base = fs::path(path).parent_path();
    }
    const ManifestDocument doc = parse_manifest_document(text, json, display);
    return ManifestReader(display, base, palette, err, index_frames, read_file).read(doc);
}

} // namespace

std::vector<ActFrame> frames_from_manifest(const std::string& path,
                                           std::span<const std::uint8_t> text,
                                           const std::optional<Palette>& palette,
                                           std::ostream& err) {
    std::vector<ActFrame> frames;
    for (ManifestFrame& f : read_manifest(path, text, palette, err, true, {}))
        frames.push_back(std::move(f.frame));
    return frames;
}

std::vector<ManifestFrame> manifest_frames(const std::string& path,
                                           std::span<const std::uint8_t> text, std::ostream& err,
                                           const ManifestFileReader& read_file) {
    return read_manifest(path, text, std::nullopt, err, false, read_file);
}

} // namespace tools
