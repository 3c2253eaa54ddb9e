/*
 * Turns an act manifest into a list of frames, each with a repeat count, motion pairs and either
 * colour indices or the picture as read. Both public functions go through read_manifest, which
 * picks the syntax and the base folder, parses the text and hands the document to a ManifestReader
 * used for one read. For each entry the reader merges in the defaults, resolves the entry's one
 * source into pictures and appends a frame per picture to frames_. Pictures and sheets come
 * through a PictureCache, which several manifests may share and whose totals only grow. A broken
 * limit ends the read with an InputError.
 */
#include "manifest.h"

#include "errors.h"
#include "frame_image.h"
#include "io.h"
#include "manifest_doc.h"
#include "motion.h"
#include "sheet.h"
#include "suggest.h"

#include <fnmatch.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <ostream>
#include <sstream>

namespace tools {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// An entry has exactly one key of the first group and at most one of each of the other two. These
// arrays drive the unknown-key checks, the exclusivity checks and the merging of defaults, so a
// new key must be added here as well as handled in sources, timing or motion.
constexpr std::array kSourceKeys{"image", "glob", "sheet"};
constexpr std::array kTimingKeys{"ticks", "duration_ms", "repeat"};
constexpr std::array kMotionKeys{"step", "steps", "move", "pairs"};

// The most names a glob may look at while it walks its folders: far more
// than any set's folder holds, and walked in well under a second.
constexpr std::size_t kMaxGlobNames = 65536;

// A glob part with none of these characters is looked up by name instead of by listing its folder.
bool has_wildcard(const std::string& s) {
    return s.find_first_of("*?[") != std::string::npos;
}

// Counts a key as present whatever its value, so a key set to null still takes part in the
// exclusivity checks.
template <std::size_t N> int count_keys(const Json& obj, const std::array<const char*, N>& keys) {
    int n = 0;
    for (const char* k : keys)
        n += obj.contains(k) ? 1 : 0;
    return n;
}

// "; did you mean "steps"?" for a key near one of `known`, else nothing.
std::string did_you_mean(const std::string& key, std::vector<std::string> known) {
    const std::optional<std::string> near = nearest_word(key, known);
    return near ? "; did you mean \"" + *near + "\"?" : "";
}

template <std::size_t N> std::vector<std::string> names(const std::array<const char*, N>& keys) {
    return {keys.begin(), keys.end()};
}

template <std::size_t N>
bool one_of(const std::string& key, const std::array<const char*, N>& keys) {
    // One side of each comparison is a std::string, so the text is compared and not the pointers.
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A picture that becomes one frame.
struct Source {
    // The name used in messages: the manifest's own name for an image, the path relative to the
    // manifest's folder for a glob match, and the sheet's name with the quoted frame label for a
    // sheet.
    std::string label;
    Image image;
    std::optional<double> duration_ms; // from a sprite sheet
};

// Good for one call of read: the result is moved out of frames_, and the partial pixel counts are
// not reset. The stream and the cache are held by reference and must outlive the reader.
class ManifestReader {
  public:
    // With `index_frames`, each frame's picture becomes colour indices
    // (frame_indices) as it is read; otherwise it is kept as it was read.
    // With `confine` (a set's manifest), every file it names must lie inside
    // its folder, as the page, which has no other files, requires.
    ManifestReader(std::string display, fs::path base, const std::optional<Palette>& palette,
                   std::ostream& err, bool index_frames, ManifestFileReader read_file,
                   bool confine, PictureCache& cache)
        : display_(std::move(display)), base_(std::move(base)), palette_(palette), err_(err),
          index_frames_(index_frames), read_file_(std::move(read_file)), confine_(confine),
          cache_(cache) {}

    // Checks the top-level keys, then the palette and the defaults, then the entries in order, and
    // last the size of the whole act. The entries need the palette and the defaults, so those come
    // first.
    std::vector<ManifestFrame> read(const ManifestDocument& doc) {
        const Json& root = doc.root;
        for (const auto& [key, value] : root.items()) {
            (void)value;
            if (key != "palette" && key != "defaults" && key != "frame")
                fail("unknown key \"" + key +
                     "\" (a manifest has palette, [defaults] and [[frame]])" +
                     did_you_mean(key, {"palette", "defaults", "frame"}));
        }
        // The manifest's palette is loaded only when indices are wanted and the caller gave no
        // palette. Otherwise the key is accepted but its value is not looked at, not even its
        // type.
        if (index_frames_ && !palette_ && root.contains("palette")) {
            if (!root["palette"].is_string()) fail("palette must be a file name");
            const fs::path p = base_ / root["palette"].get<std::string>();
            std::istringstream none;
            try {
                palette_ = palette_from_file(read_input(p.string(), none), p.string());
            } catch (const InputError& e) {
                fail("palette: " + e.message());
            }
        }
        // Stays an empty object when the manifest has no defaults, so the later contains calls
        // simply find nothing.
        Json defaults = Json::object();
        if (root.contains("defaults")) {
            defaults = root["defaults"];
            if (!defaults.is_object()) fail("[defaults] must be a table");
            for (const auto& [key, value] : defaults.items()) {
                (void)value;
                // Source keys are refused here because every entry must name its own picture.
                if (!one_of(key, kTimingKeys) && !one_of(key, kMotionKeys)) {
                    std::vector<std::string> known = names(kTimingKeys);
                    for (const char* k : kMotionKeys)
                        known.emplace_back(k);
                    fail("[defaults]: \"" + key +
                         "\" cannot be a default (only ticks, duration_ms, repeat, " +
                         "step, steps, move and pairs)" + did_you_mean(key, known));
                }
            }
            // Merging copies a whole group from the defaults, so at most one key per group here
            // means at most one per group in a merged entry.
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
        // Holds copies with empty pixels, since the size follows from the dimensions. By the
        // formula in the message below, six frames of 100 x 100 take 6 x 10071 = 60426 bytes and
        // pass, while seven take 70497 and are refused.
        std::vector<ActFrame> acts;
        for (const ManifestFrame& f : frames_)
            acts.push_back({f.frame.repeat, f.frame.pairs, f.frame.width, f.frame.height, {}});
        const std::uint32_t size = act_data_size(acts);
        if (size > kMaxActData)
            fail("the act data would be " + std::to_string(size) +
                 " bytes, more than 63999 (each frame takes 71 + width x height); use smaller "
                 "images or fewer frames");
        // Summed over the act so that it gives one warning and not one per frame. The counts stay
        // 0 when pictures are kept as read.
        if (partial_pixels_ > 0)
            warn(err_, display_,
                 std::to_string(partial_pixels_) + " partly transparent pixels, in " +
                     std::to_string(partial_frames_) + " of its " + std::to_string(frames_.size()) +
                     " frames, are drawn opaque (only alpha 0 is transparent)");
        // A member is not moved implicitly on return, so without std::move every picture would be
        // copied.
        return std::move(frames_);
    }

  private:
    [[noreturn]] void fail(const std::string& what) const { throw InputError(display_, what); }

    // A table with no key of a group passes. Entries are checked before the merge, so the message
    // concerns what the entry itself says.
    void check_exclusive(const Json& obj, const std::string& where) const {
        if (count_keys(obj, kTimingKeys) > 1)
            fail(where + ": give only one of ticks, duration_ms and repeat");
        if (count_keys(obj, kMotionKeys) > 1)
            fail(where + ": give only one of step, steps, move and pairs");
    }

    // A number held as floating point is refused even when it has no fraction, so 2.0 does not
    // pass for 2.
    long long integer(const Json& v, const std::string& what) const {
        if (!v.is_number_integer()) fail(what + " must be a whole number");
        return v.get<long long>();
    }

    // Checks the range while the value is still a long long, so the narrowing to int cannot change
    // it.
    int delta(long long v, const std::string& what) const {
        if (v < -128 || v > 127) fail(what + " " + std::to_string(v) + " is outside -128..127");
        return static_cast<int>(v);
    }

    // Leaves the range open because a move is a total over several ticks and may pass 127; pair
    // adds the limit for a single step.
    std::pair<long long, long long> raw_pair(const Json& v, const std::string& what) const {
        if (!v.is_array() || v.size() != 2) fail(what + " must be a pair [dx, dy]");
        return {integer(v[0], what + " dx"), integer(v[1], what + " dy")};
    }

    Pair pair(const Json& v, const std::string& what) const {
        const auto [dx, dy] = raw_pair(v, what);
        return {delta(dx, what + " dx"), delta(dy, what + " dy")};
    }

    // A list shorter than `max`, even an empty one, is accepted; the callers copy it over zeroed
    // pairs. `limit` is only the wording of `max` for the message.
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
            if (!one_of(key, kSourceKeys) && !one_of(key, kTimingKeys) &&
                !one_of(key, kMotionKeys)) {
                std::vector<std::string> known = names(kSourceKeys);
                for (const char* k : kTimingKeys)
                    known.emplace_back(k);
                for (const char* k : kMotionKeys)
                    known.emplace_back(k);
                fail(where + ": unknown key \"" + key + "\"" + did_you_mean(key, known));
            }
        }
        if (count_keys(entry, kSourceKeys) != 1)
            fail(where + ": give exactly one of image, glob and sheet");
        check_exclusive(entry, where);

        // Defaults fill a whole group (timing, motion) that the entry leaves unset.
        Json merged = entry;
        // Must be taken from the entry before the merge, since afterwards a default looks like the
        // entry's own key. The timing method needs the difference to rank a sheet's duration
        // between the two.
        const bool own_timing = count_keys(entry, kTimingKeys) > 0;
        // A default is taken only when the entry has no key of the group at all. With a default of
        // ticks = 4 and an entry giving duration_ms, filling in key by key would leave both, and
        // timing, which looks at ticks first, would ignore the entry.
        if (!own_timing)
            for (const char* k : kTimingKeys)
                if (defaults.contains(k)) merged[k] = defaults[k];
        if (count_keys(entry, kMotionKeys) == 0)
            for (const char* k : kMotionKeys)
                if (defaults.contains(k)) merged[k] = defaults[k];

        std::vector<Source> found;
        // Errors raised by fail already start with the manifest's name and pass unchanged; the
        // prefix test keeps that name from appearing twice. Other errors get the entry put in
        // front.
        try {
            found = sources(entry, where);
        } catch (const InputError& e) {
            // The picture's own line, told with the entry that names it.
            if (e.message().rfind(display_ + ": ", 0) == 0) throw;
            fail(where + ": " + e.message());
        }
        // Every picture of a glob or a sheet gets the same merged keys, so a move applies to each
        // frame and is not shared out among them.
        for (Source& s : found)
            add_frame(merged, own_timing, s, where);
    }

    // Returns the entry's pictures in the order they will play. No frame is added until it
    // returns, so frames_.size() here is the number of frames from earlier entries.
    std::vector<Source> sources(const Json& entry, const std::string& where) const {
        std::vector<Source> out;
        std::istringstream none;
        const auto name_of = [&](const char* key) {
            if (!entry[key].is_string()) fail(where + ": " + key + " must be a file name");
            return entry[key].get<std::string>();
        };
        if (entry.contains("image")) {
            const std::string name = name_of("image");
            check_inside(name, where);
            const fs::path p = base_ / name;
            out.push_back({name, picture(p.string()), std::nullopt});
        } else if (entry.contains("glob")) {
            const std::string pattern = name_of("glob");
            // With 48 frames before it, a glob may match two files, but three would make 51 and
            // are refused.
            const std::vector<std::string> matches = glob_files(pattern, where);
            // Counted before a picture is read: each takes memory.
            if (frames_.size() + matches.size() > static_cast<std::size_t>(kMaxFrames))
                fail(where + ": glob \"" + pattern + "\" matches " +
                     std::to_string(matches.size()) + " files" +
                     (frames_.empty()
                          ? ""
                          : ", after the " + std::to_string(frames_.size()) +
                                (frames_.size() == 1 ? " frame" : " frames") + " before it") +
                     ": the act has more than 50 frames");
            // The pattern's text cannot show where a link leads, so each match is checked here,
            // and all of them before the first picture is read.
            for (const std::string& match : matches) {
                if (confine_ && !lies_inside(match, folder()))
                    fail(where + ": " + match + ": leads outside the set folder " +
                         folder().string() + " (by a link); keep the set's files in its folder");
            }
            // A match already starts with the base folder, so it is opened as it stands and only
            // its label is shortened: with base DIR, "DIR/walk/01.png" is shown as "walk/01.png".
            for (const std::string& match : matches)
                out.push_back(
                    {base_.empty() ? match : fs::path(match).lexically_relative(base_).string(),
                     picture(match), std::nullopt});
        } else {
            const std::string name = name_of("sheet");
            check_inside(name, where);
            const fs::path p = base_ / name;
            // Passed to read_sheet so that what a sheet reads and decodes counts towards the
            // build's totals. The cache calls the reader only for a sheet it does not hold, so a
            // sheet named again adds nothing.
            const PictureCounter count{
                [this](const std::string& file, std::size_t n) { cache_.count_bytes(file, n); },
                [this](const std::string& file, long long w, long long h) {
                    cache_.count_pixels(file, w, h);
                }};
            const std::vector<SheetFrame>& sheet = cache_.sheet(key_of(p), [&] {
                return read_sheet(p, p.string(), confine_ ? folder() : fs::path(), &count);
            });
            if (frames_.size() + sheet.size() > static_cast<std::size_t>(kMaxFrames))
                fail(where + ": the act has more than 50 frames");
            // Images are copied, not moved, because the sheet stays in the cache for other
            // entries.
            for (const SheetFrame& f : sheet)
                out.push_back({name + " \"" + f.label + "\"", f.image, f.duration_ms});
        }
        return out;
    }

    // How the build's cache knows a file: by where it leads, so that two
    // spellings of one file are one picture.
    std::string key_of(const fs::path& p) const {
        // With a caller's reader the path need not exist on the file system, so its text is the
        // key. Otherwise links and dots are resolved, and a path that cannot be resolved falls
        // back to its text.
        if (read_file_) return p.string();
        std::error_code ec;
        const fs::path real = fs::weakly_canonical(p, ec);
        return ec ? p.string() : real.string();
    }

    // A frame's picture, read and decoded once a build, and counted.
    Image picture(const std::string& path) const {
        SizeRule rule = frame_size_rule(path);
        // Wraps the frame rule: its own check runs first, so a picture it refuses by throwing is
        // not added to the pixel total. The old check is moved into the lambda before rule.check
        // is replaced.
        rule.check = [this, path, check = std::move(rule.check)](long long w, long long h) {
            check(w, h);
            cache_.count_pixels(path, w, h);
        };
        return cache_.picture(key_of(path), rule, [&] {
            std::istringstream none;
            std::vector<std::uint8_t> bytes =
                read_file_ ? read_file_(path) : read_input(path, none);
            cache_.count_bytes(path, bytes.size());
            return bytes;
        }, path);
    }

    // The folder the manifest's names are relative to.
    fs::path folder() const { return base_.empty() ? fs::path(".") : base_; }

    // In a set, `name` (a file the manifest names) must lie inside the set
    // folder: not an absolute path, not above it (..), not by a link out.
    void check_inside(const std::string& name, const std::string& where) const {
        if (!confine_) return;
        const auto refuse = [&](const std::string& why) {
            fail(where + ": " + name + ": " + why + "; keep the set's files in its folder " +
                 folder().string());
        };
        const fs::path n(name);
        if (n.is_absolute()) refuse("an absolute path, outside the set folder");
        // Dots are judged on the normalised name: "a/../b.png" becomes "b.png" and passes, while
        // "a/../../b.png" becomes "../b.png" and is refused. Links are invisible to this step, so
        // lies_inside follows.
        const fs::path normal = n.lexically_normal();
        if (!normal.empty() && *normal.begin() == "..") refuse("above the set folder (..)");
        if (!lies_inside(base_ / n, folder())) refuse("leads outside the set folder (by a link)");
    }

    // The files `pattern` matches (`*`, `?`, `[...]` as in the shell, a
    // leading dot matched only by a dot), walked folder by folder from the
    // manifest's folder, and stopped as soon as it looks at more names than
    // kMaxGlobNames (the caller counts the matches against the frames the
    // act has left before a picture is read).
    std::vector<std::string> glob_files(const std::string& pattern,
                                        const std::string& where) const {
        const fs::path pat(pattern);
        if (confine_ && pat.is_absolute())
            fail(where + ": glob \"" + pattern + "\" is an absolute path, outside the set folder " +
                 folder().string());
        std::vector<std::string> parts;
        // The leading "/" of an absolute pattern is dropped here and put back through `root`.
        // Empty and "." parts vanish, while ".." stays as a plain name and is refused only in a
        // set.
        for (const fs::path& part : pat.relative_path())
            if (!part.empty() && part != ".") parts.push_back(part.string());
        for (const std::string& part : parts)
            if (confine_ && part == "..")
                fail(where + ": glob \"" + pattern + "\" goes above the set folder (..)");
        // Each candidate as the names are shown ("DIR/walk/01.png"), and as
        // the walk opens it.
        const std::string root =
            pat.is_absolute() ? "/" : base_.empty() ? "" : base_.string() + "/";
        std::vector<std::string> found{root};
        std::size_t looked = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const bool last = i + 1 == parts.size();
            std::vector<std::string> next;
            for (const std::string& at : found) {
                if (!has_wildcard(parts[i])) {
                    const std::string p = at + parts[i];
                    std::error_code ec;
                    // symlink_status looks at the link itself, so a link whose target is gone
                    // still counts as a match here.
                    if (fs::exists(fs::symlink_status(p, ec))) next.push_back(last ? p : p + "/");
                    continue;
                }
                std::error_code ec;
                fs::directory_iterator it(at.empty() ? "." : at, ec), end;
                // A folder that cannot be listed gives no names instead of an error. An error left
                // by is_directory is overwritten by increment, so it costs that one name and not
                // the rest of the folder.
                for (; !ec && it != end; it.increment(ec)) {
                    // Counts names before they are matched, summed over every folder the pattern
                    // lists, so a pattern that matches little is bounded too.
                    if (++looked > kMaxGlobNames)
                        fail(where + ": glob \"" + pattern + "\" looks at more than " +
                             std::to_string(kMaxGlobNames) + " names; give a narrower pattern");
                    const std::string name = it->path().filename().string();
                    // Zero means a match; any other result, an fnmatch error included, skips the
                    // name.
                    if (::fnmatch(parts[i].c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
                    if (!last) {
                        // Follows links, so a linked folder is walked; in a set, sources then
                        // checks where each match leads.
                        if (it->is_directory(ec)) next.push_back(at + name + "/");
                        continue;
                    }
                    next.push_back(at + name);
                }
            }
            found = std::move(next);
        }
        // A pattern such as "." leaves no parts, and `found` would still hold the starting folder
        // itself, so that case is refused explicitly.
        if (parts.empty() || found.empty())
            fail(where + ": glob \"" + pattern + "\" matches no file");
        // Directory order is unspecified, so the sort is what fixes the order of the frames.
        // "10.png" comes before "2.png", so numbered files need leading zeros to play in order.
        std::sort(found.begin(), found.end()); // byte order of the names
        return found;
    }

    // Returns the frame's repeat count. The entry's own key wins, then the sheet's duration, then
    // a default, then 1. With a default of ticks = 4, a sheet frame of 100 ms is timed by its 100
    // ms; with ticks = 4 in the entry it gets 4.
    int timing(const Json& merged, const std::optional<double>& sheet_ms, bool own_timing,
               const std::string& frame) const {
        const auto from_ms = [&](double ms, const std::string& what) {
            // Written as a negated comparison so that NaN, which compares false with everything,
            // is refused along with negative values.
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

    // The merge leaves at most one motion key, so the order of these tests does not matter.
    // `ticks` is the result of timing and can be 0, from an explicit repeat = 0.
    Pairs motion(const Json& merged, int ticks, const std::string& frame) const {
        const int r = pairs_used(ticks);
        if (merged.contains("step"))
            return repeat_step(pair(merged["step"], frame + ": step"), ticks);
        if (merged.contains("steps")) {
            Pairs p{};
            // Limited to the pairs the frame uses, unlike `pairs` below, which may fill all the
            // slots whatever the tick count. Slots the list does not reach stay zero.
            const auto list =
                pair_list(merged["steps"], frame + ": steps", static_cast<std::size_t>(r),
                          "its " + std::to_string(r) + " ticks");
            std::copy(list.begin(), list.end(), p.begin());
            return p;
        }
        if (merged.contains("move")) {
            const auto [tx, ty] = raw_pair(merged["move"], frame + ": move");
            // Tests the total before it is spread. Over 4 ticks the range is -512..508: 508 is 127
            // a tick, while 509 would need a larger step somewhere.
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

    // Frames count from 0 across the whole act, unlike entries, which count from 1. Timing must
    // run before motion, which needs the tick count. `s` is not const because its image may be
    // moved out.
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
        // Exactly one form of the picture is filled in: pixels when indexing, otherwise the image.
        if (index_frames_) {
            std::size_t partial = 0;
            f.frame.pixels = frame_indices(s.image, palette_, frame, display_, err_, partial);
            if (partial > 0) {
                partial_pixels_ += partial;
                ++partial_frames_;
            }
        } else
            f.image = std::move(s.image);
        frames_.push_back(std::move(f));
    }

    std::string display_;
    fs::path base_;
    // A copy, since read may fill it from the manifest when the caller gave none.
    std::optional<Palette> palette_;
    std::ostream& err_;
    bool index_frames_;
    ManifestFileReader read_file_;
    bool confine_;
    // Being a reference, it can still be added to from the const methods.
    PictureCache& cache_;
    std::vector<ManifestFrame> frames_;
    std::size_t partial_pixels_ = 0, partial_frames_ = 0; // drawn opaque, summed up per act
};

// The size test comes first so that the subtraction cannot wrap. Case matters, so a name ending in
// ".JSON" is taken as TOML.
bool ends_with(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

// On a hit, `read`, `rule` and `name` are not used. If reading or decoding throws, the slot stays
// null and a later call tries again, though what was already counted stays counted.
const Image& PictureCache::picture(const std::string& key, const SizeRule& rule,
                                   const std::function<std::vector<std::uint8_t>()>& read,
                                   const std::string& name) {
    auto& slot = pictures_[key];
    if (!slot) slot = std::make_unique<Image>(read_png(read(), name, rule));
    return *slot;
}

const std::vector<SheetFrame>&
PictureCache::sheet(const std::string& key, const std::function<std::vector<SheetFrame>()>& read) {
    auto& slot = sheets_[key];
    // Tests the pointer and not the contents, so a sheet with no frames still counts as read.
    if (!slot) slot = std::make_unique<std::vector<SheetFrame>>(read());
    return *slot;
}

void PictureCache::count_bytes(const std::string& file, std::size_t bytes) {
    // Compares with what is left instead of adding first, so the sum cannot overflow; bytes_ never
    // passes the limit, so the subtraction cannot wrap. With 200 MiB counted, 56 MiB more pass and
    // anything larger is refused, leaving the total as it was.
    if (bytes > kMaxBuildBytes - bytes_)
        throw InputError(file, "brings what the build reads past " +
                                   std::to_string(kMaxBuildBytes >> 20) +
                                   " MiB in all; use fewer or smaller pictures");
    bytes_ += bytes;
}

void PictureCache::count_pixels(const std::string& file, long long width, long long height) {
    // The limit is 33554432 pixels, and reaching it exactly is allowed: two pictures of 4096 x
    // 4096 pass, after which a single pixel more is refused.
    if (width * height > kMaxBuildPixels - pixels_)
        throw InputError(file, "brings the pictures the build decodes past " +
                                   std::to_string(kMaxBuildPixels) +
                                   " pixels in all (two sheets of 4096 x 4096); use fewer or "
                                   "smaller sheets");
    pixels_ += width * height;
}

namespace {

std::vector<ManifestFrame> read_manifest(const std::string& path,
                                         std::span<const std::uint8_t> text,
                                         const std::optional<Palette>& palette, std::ostream& err,
                                         bool index_frames, const ManifestFileReader& read_file,
                                         PictureCache* cache) {
    const std::string display = display_name(path);
    bool json = ends_with(path, ".json");
    fs::path base;
    if (path == "-") {
        // Standard input has no file name to tell the syntax, so the first byte that is not white
        // space decides. Empty or blank text is taken as TOML.
        const auto first =
            std::find_if(text.begin(), text.end(), [](std::uint8_t c) { return !std::isspace(c); });
        json = first != text.end() && *first == '{';
    } else if (fs::path(path).has_parent_path()) {
        base = fs::path(path).parent_path();
    }
    const ManifestDocument doc = parse_manifest_document(text, json, display);
    // A set's manifest (build-set's, read from the file system) names only
    // files inside the set folder.
    const bool confine = !index_frames && !read_file;
    // Used when the caller shares no cache, so repeated names within this one manifest are still
    // read once. Declared before the reader, which refers to it.
    PictureCache own;
    return ManifestReader(display, base, palette, err, index_frames, read_file, confine,
                          cache ? *cache : own)
        .read(doc);
}

} // namespace

std::vector<ActFrame> frames_from_manifest(const std::string& path,
                                           std::span<const std::uint8_t> text,
                                           const std::optional<Palette>& palette,
                                           std::ostream& err) {
    std::vector<ActFrame> frames;
    // Indexing turns `confine` off, so names here may lead outside the manifest's folder. The
    // empty reader means the file system, and the null cache means that nothing is shared with
    // other manifests.
    for (ManifestFrame& f : read_manifest(path, text, palette, err, true, {}, nullptr))
        frames.push_back(std::move(f.frame));
    return frames;
}

std::vector<ManifestFrame> manifest_frames(const std::string& path,
                                           std::span<const std::uint8_t> text, std::ostream& err,
                                           const ManifestFileReader& read_file,
                                           PictureCache* cache) {
    // Giving `read_file` changes more than where pictures come from: it also lifts the rule that
    // files lie inside the folder and makes the cache key the plain path.
    return read_manifest(path, text, std::nullopt, err, false, read_file, cache);
}

} // namespace tools
