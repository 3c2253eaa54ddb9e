/*
 * Builds a whole set of game files in memory from a folder: a background picture and the acts'
 * manifests, with the demo's built-in set filling in for what the folder lacks. It first settles
 * which manifests exist and refuses ambiguous or misspelt names, then reads all pictures, makes
 * one palette for them together, reports the colours that moved, and encodes the results. The
 * pictures, their names in messages and their recoloured indices run in parallel lists, background
 * first and then the frames act by act, and each later step counts through them in that order.
 */
#include "set/build_set.h"

#include "act_file.h"
#include "errors.h"
#include "io.h"
#include "manifest.h"
#include "pcx_file.h"
#include "png_file.h"
#include "set/demo_set.h"
#include "set/set_palette.h"
#include "suggest.h"

#include "data_files.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>

namespace content {

// The position is the act's number, and the lists built below are indexed by it. The first text is
// the manifest's name without its extension, the second the file that is built, the third goes
// into the warning when the demo's act stands in.
const SetAct kSetActs[7] = {
    {"idle", demo_data::kActFiles[0], "act 0, idle: played whenever no other act plays"},
    {"jump", demo_data::kActFiles[1], "act 1, keypad 7: the jump"},
    {"walk", demo_data::kActFiles[2], "act 2, keypad 4: the walk to the left"},
    {"flykick", demo_data::kActFiles[3], "act 3, keypad 7 held at the jump's top: the flying kick"},
    {"punch", demo_data::kActFiles[4], "act 4, keypad 5: the punch"},
    {"opening", demo_data::kActFiles[5], "act 5: the opening, from (250, 50)"},
    {"ending", demo_data::kActFiles[6], "act 6, after Escape: the ending, from (138, 60)"},
};

namespace {

namespace fs = std::filesystem;

// How the demo's own set is named in messages, as a folder.
constexpr const char* kDemoSet = "(the demo's set)";

// Reads from the built-in set as if it were a folder. It has the shape of a file reader so that
// manifest_frames can call it, and takes paths with or without the set's prefix; the error keeps
// the path as it was given.
std::vector<std::uint8_t> demo_file(const std::string& path) {
    const std::string prefix = std::string(kDemoSet) + "/";
    const std::string name = path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
    const auto bytes = demo_set_file(name);
    if (!bytes) throw InputError(path, "no such file");
    return {bytes->begin(), bytes->end()};
}

Image read_background(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    // The check throws for any size but the exact one, smaller pictures included, where the two
    // limits alone would only stop larger ones.
    const SizeRule screen{kScreenWidth, kScreenHeight, [&](long long w, long long h) {
                              if (w != kScreenWidth || h != kScreenHeight)
                                  throw InputError(name, "is " + std::to_string(w) + " x " +
                                                             std::to_string(h) +
                                                             "; a background picture is 320 x 200");
                          }};
    Image img = read_png(bytes, name, screen);
    // Asked again of the decoded picture, so that the size of what is returned does not depend on
    // how the reader applied the rule.
    screen.check(img.width, img.height);
    return img;
}

// A picture of the set and how messages name it.
struct Named {
    // `file` is the picture's file or, for a frame, its manifest; `what` says which frame, and is
    // empty for the background.
    std::string file, what;
};

struct Act {
    std::string manifest; // as messages name it
    std::vector<ManifestFrame> frames;
    bool demo = false; // the demo's own, standing in for a manifest the set lacks
};

bool is_manifest_name(const std::string& name) {
    const auto ends = [&](const char* s) {
        const std::string suffix = s;
        // Strictly longer than the suffix, so a file called just .toml is no manifest. The match
        // is case-sensitive.
        return name.size() > suffix.size() &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return ends(".toml") || ends(".json");
}

// The manifests in `source` that describe `act`: NAME.toml, NAME.json, and
// the same with the ACT file's name (z1.toml).
std::vector<std::string> manifests_for(const fs::path& source, const SetAct& act) {
    const std::string stem = fs::path(act.act_file).stem().string();
    std::vector<std::string> found;
    for (const std::string& base : {std::string(act.name), stem})
        for (const char* ext : {".toml", ".json"}) {
            const fs::path p = source / (base + ext);
            std::error_code ec;
            // symlink_status does not follow a link, so a link whose target is gone still counts
            // as present and the demo's act does not quietly take its place.
            if (fs::exists(fs::symlink_status(p, ec))) found.push_back(p.string());
        }
    return found;
}

std::string known_names() {
    std::string s;
    for (const SetAct& a : kSetActs) {
        if (!s.empty()) s += ", ";
        s += a.name;
    }
    return s + " (or z0 ... z5, zz)";
}

// The manifests in the folder that are none of the acts' names, in byte
// order. Most often a name misspelt: one near the name of an act the set
// lacks (jum.toml, when there is no jump.toml) is refused, since the demo's
// own act would stand in for it unseen; any other is named in a warning.
void check_stray_manifests(const fs::path& source, const std::vector<bool>& given,
                           std::ostream& err) {
    std::vector<std::string> names;
    std::error_code ec;
    // With `ec`, a folder that cannot be opened gives an empty loop instead of an exception.
    for (const fs::directory_entry& e : fs::directory_iterator(source, ec)) {
        const std::string name = e.path().filename().string();
        if (is_manifest_name(name)) names.push_back(name);
    }
    // A folder is listed in no fixed order; sorting settles which name is refused first and the
    // order of the warnings.
    std::sort(names.begin(), names.end());
    std::vector<std::string> missing, all;
    for (std::size_t a = 0; a < 7; ++a)
        for (const std::string& n :
             {std::string(kSetActs[a].name), fs::path(kSetActs[a].act_file).stem().string()}) {
            all.push_back(n);
            // Both names of an act the folder lacks, so `missing` is a part of `all`: without a
            // jump manifest it holds jump and the stem of that act's file.
            if (!given[a]) missing.push_back(n);
        }
    for (const std::string& name : names) {
        const fs::path file(name);
        const std::string stem = file.stem().string();
        // An exact name was already found by manifests_for, so it is not stray.
        if (std::find(all.begin(), all.end(), stem) != all.end()) continue;
        const std::string path = (source / name).string();
        // The missing acts are tried first, because only there would the demo's act hide the
        // mistake.
        if (const auto meant = nearest_word(stem, missing)) {
            std::string act_file;
            for (const SetAct& a : kSetActs)
                if (*meant == a.name || *meant == fs::path(a.act_file).stem().string())
                    act_file = a.act_file;
            throw InputError(path, "not one of the set's acts; did you mean " + *meant +
                                       file.extension().string() + "? Without it, " + act_file +
                                       " would be the demo's own");
        }
        // Searched over every name, so a file that resembles an act the folder already has can
        // still get a hint, though it is only warned about.
        const auto near = nearest_word(stem, all);
        warn(err, path,
             "not one of the set's acts, " + known_names() +
                 (near ? " (did you mean " + *near + file.extension().string() + "?)" : "") +
                 ", so nothing is built from it");
    }
}

// The pixels of a frame that are neither transparent nor opaque: alpha
// between 0 and 255 (an RGBA pixel, or an indexed one whose entry tRNS
// gives such an alpha).
std::size_t partly_transparent(const Image& img) {
    std::size_t n = 0;
    if (img.indexed) {
        for (const std::uint8_t i : img.pixels) {
            // An indexed pixel has no alpha of its own, so it is looked up by its index, pixel by
            // pixel: an entry counts as often as it is used.
            const std::uint8_t a = index_alpha(img, i);
            n += a != 0 && a != 255 ? 1 : 0;
        }
        return n;
    }
    // RGBA pixels take four bytes with alpha last, so the alphas are at 3, 7, 11 and so on.
    for (std::size_t i = 3; i < img.pixels.size(); i += 4)
        n += img.pixels[i] != 0 && img.pixels[i] != 255 ? 1 : 0;
    return n;
}

// One line for an act's partly transparent pixels, however many frames
// hold them.
void warn_partly_transparent(const Act& act, std::ostream& err) {
    std::size_t pixels = 0, frames = 0;
    for (const ManifestFrame& f : act.frames)
        if (const std::size_t n = partly_transparent(f.image)) {
            pixels += n;
            ++frames;
        }
    if (pixels == 0) return;
    warn(err, act.manifest,
         std::to_string(pixels) + " partly transparent pixels, in " + std::to_string(frames) +
             " of its " + std::to_string(act.frames.size()) +
             " frames, are drawn opaque (only alpha 0 is transparent)");
}

// The colours that moved in a group of pictures, merged: the furthest first.
class MovedInGroup {
  public:
    // To be called once per picture. A picture where nothing moved is not counted, so the caller
    // can tell from a change in pictures() whether an act had any moved colours.
    void add(const std::vector<MovedColour>& moved) {
        if (moved.empty()) return;
        ++pictures_;
        for (const MovedColour& m : moved) {
            // The source colour and the index it moved to, packed into one number: (1, 2, 3) moved
            // to index 5 gives 0x102030005. One colour sent to two indices stays two entries.
            const std::uint64_t key = (std::uint64_t{m.from.r} << 32) |
                                      (std::uint64_t{m.from.g} << 24) |
                                      (std::uint64_t{m.from.b} << 16) | m.index;
            auto [it, added] = by_colour_.emplace(key, m);
            // The entry of the first picture stays, and later ones only add their pixels to it.
            if (!added) it->second.pixels += m.pixels;
        }
    }
    std::size_t pictures() const { return pictures_; }
    std::vector<MovedColour> sorted() const { return largest_error_first(by_colour_); }

  private:
    std::map<std::uint64_t, MovedColour> by_colour_;
    std::size_t pictures_ = 0;
};

// The acts' names, "idle, jump and walk".
std::string act_names(const std::vector<std::string>& names) {
    std::string s;
    // The first name gets no separator, the last " and ", those between a comma. With two names
    // the second is also the last, giving "idle and jump".
    for (std::size_t i = 0; i < names.size(); ++i)
        s += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return s;
}

} // namespace

// Gives a view of the bytes, not a copy, or nullopt when no path matches exactly.
std::optional<std::span<const std::uint8_t>> demo_set_file(std::string_view path) {
    for (const DemoSetFile& f : demo_set_files())
        if (f.path == path) return f.bytes;
    return std::nullopt;
}

// Throws an InputError for a set that cannot be built and writes warnings to `err` for what it can
// work round. Nothing is written to disk here: the files come back as bytes in the result, the
// background first and then the acts in the order of kSetActs.
BuiltSet build_set_files(const std::string& source, const std::optional<Palette>& pinned,
                         const std::string& pinned_name, std::ostream& err,
                         const PaletteAdvice& advice) {
    const fs::path src(source);
    std::error_code ec;
    const fs::file_status st = fs::status(src, ec);
    if (!fs::exists(st)) throw InputError(source, "no such folder");
    if (!fs::is_directory(st))
        throw InputError(source, "is not a folder; build-set takes the folder that holds "
                                 "back.png and the acts' manifests");
    // An empty stream for read_input's stream argument, so nothing can be taken from a real input
    // through it.
    std::istringstream none;

    // Which acts the folder describes, and whether a stray name was meant
    // for one of the others: known before anything is read.
    std::vector<std::vector<std::string>> found;
    std::vector<bool> given;
    for (const SetAct& a : kSetActs) {
        found.push_back(manifests_for(src, a));
        given.push_back(!found.back().empty());
        // Two manifests for one act, such as jump.toml beside jump.json, are refused because
        // nothing says which one is meant.
        if (found.back().size() > 1)
            throw InputError(source, found.back()[0] + " and " + found.back()[1] +
                                         " both describe " + a.act_file + "; keep one");
    }
    check_stray_manifests(src, given, err);

    // The background.
    const fs::path back = src / "back.png";
    Named back_name{back.string(), ""};
    Image background;
    // As for the manifests, a broken link counts as present, so the demo's background does not
    // replace it unnoticed.
    if (fs::exists(fs::symlink_status(back, ec))) {
        background = read_background(read_input(back.string(), none), back.string());
    } else {
        warn(err, source,
             "no back.png: back.pcx is made from the demo's own background, on the set's palette");
        back_name.file = std::string(kDemoSet) + "/back.png";
        background = read_background(demo_file(back_name.file), back_name.file);
    }

    // The acts, each from its manifest or the demo's own; a picture or a
    // sheet named by several is read once, and all of them are bounded
    // together.
    PictureCache cache;
    std::vector<Act> acts;
    for (std::size_t k = 0; k < 7; ++k) {
        const SetAct& a = kSetActs[k];
        Act act;
        if (given[k]) {
            act.manifest = found[k][0];
            act.frames = manifest_frames(act.manifest, read_input(act.manifest, none, kMaxTextBytes),
                                         err, {}, &cache);
        } else {
            warn(err, source,
                 std::string("no ") + a.name + ".toml: " + a.act_file + " (" + a.what +
                     ") is the demo's own, on the set's palette");
            act.manifest = std::string(kDemoSet) + "/" + a.name + ".toml";
            // demo_file is handed on as the reader, so what the demo's manifest names comes from
            // the built-in set and not from the user's folder.
            act.frames =
                manifest_frames(act.manifest, demo_file(act.manifest), err, demo_file, &cache);
            act.demo = true;
        }
        warn_partly_transparent(act, err);
        acts.push_back(std::move(act));
    }

    // One palette for every picture.
    std::vector<SetPicture> pictures{{&background, false}};
    std::vector<Named> names{back_name};
    for (const Act& act : acts)
        for (const ManifestFrame& f : act.frames) {
            pictures.push_back({&f.image, true});
            names.push_back({act.manifest, f.what});
        }
    // Frames cannot use index 0, so a pinned palette needs at least one more entry for them to be
    // drawn with.
    if (pinned && pinned->count < 2)
        throw InputError(pinned_name, "the palette has no colour besides index 0 (transparent)");
    const SetColours colours = make_set_colours(pictures, pinned);

    // What moved: one line for the background, one for the frames of all
    // the acts, and the largest error of all.
    std::uint32_t worst = 0;
    std::size_t worst_at = 0, moved_total = 0;
    // Used as a set of source colours, so that one colour moved in many pictures counts once in
    // the total.
    std::map<std::uint32_t, bool> moved_colours;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        for (const MovedColour& m : colours.moved[i]) {
            moved_colours[(std::uint32_t{m.from.r} << 16) | (std::uint32_t{m.from.g} << 8) |
                          m.from.b] = true;
            // Strictly greater, so on a tie the earliest picture is named, the background before
            // any frame.
            if (m.squared_error > worst) {
                worst = m.squared_error;
                worst_at = i;
            }
        }
    moved_total = moved_colours.size();
    constexpr std::size_t kShown = 5;
    if (!colours.moved[0].empty())
        warn(err, names[0].file, moved_text(colours.moved[0], colours.palette, kShown));
    // The frames of every act together: the same few colours move in all
    // of them when the background changes the palette.
    MovedInGroup frames;
    std::vector<std::string> moved_acts;
    // k runs through all frames across the acts and starts at 1, because entry 0 is the
    // background.
    std::size_t frame_count = 0, k = 1;
    bool all_demo = true;
    for (std::size_t a = 0; a < acts.size(); ++a) {
        const std::size_t before = frames.pictures();
        for (std::size_t f = 0; f < acts[a].frames.size(); ++f, ++k)
            frames.add(colours.moved[k]);
        frame_count += acts[a].frames.size();
        // No new picture was counted, so nothing in this act moved. It stays out of the list and
        // has no say in all_demo, though its frames are in the total.
        if (frames.pictures() == before) continue;
        moved_acts.push_back(kSetActs[a].name);
        all_demo = all_demo && acts[a].demo;
        if (acts[a].demo) moved_acts.back() += " (the demo's own)";
    }
    if (frames.pictures() > 0) {
        // When every act listed is the demo's, the note is given once after the list, so it is cut
        // from each name. All of them carry it in that case, so the resize cannot go below zero.
        if (all_demo)
            for (std::string& name : moved_acts)
                name.resize(name.size() - std::string(" (the demo's own)").size());
        warn(err, source,
             "the acts' frames: in " + std::to_string(frames.pictures()) + " of their " +
                 std::to_string(frame_count) + " frames (" + act_names(moved_acts) +
                 (all_demo ? ", the demo's own" : "") + "), " +
                 moved_text(frames.sorted(), colours.palette, kShown));
    }
    const auto where = [&](std::size_t i) {
        return names[i].file + (names[i].what.empty() ? "" : ", " + names[i].what);
    };
    BuiltSet built;
    const std::string n = std::to_string(colours.colours);
    switch (colours.method) {
    case PaletteMethod::Exact:
        built.summary = "one palette for " + n + " colours, every pixel exact";
        break;
    case PaletteMethod::Reduced:
        built.summary = "one palette of 255 colours for " + n + ", reduced by median cut";
        // Warns every time, whereas a pinned palette below warns only when some colour was not
        // found in it.
        warn(err, source,
             "the set has " + n +
                 " colours, more than one palette holds (256, of which the frames can use 255: "
                 "index 0 is transparent), so they were reduced to 255 by median cut; the "
                 "largest error is " +
                 error_text(worst) + ", in " + where(worst_at) +
                 ". To keep every colour, use at most 256 in back.png and every frame together, "
                 "or " +
                 advice.pin + " with the colours to use");
        break;
    case PaletteMethod::Pinned:
        built.summary = "on the palette of " + pinned_name;
        if (moved_total > 0)
            warn(err, source,
                 std::to_string(moved_total) +
                     (moved_total == 1 ? " colour of the set is not in "
                                       : " colours of the set are not in ") +
                     pinned_name + " and moved to its nearest; the largest error is " +
                     error_text(worst) + ", in " + where(worst_at) + ". Add them to " +
                     pinned_name + ", or " + advice.unpin +
                     " to have one palette made for the whole set");
        break;
    }

    built.files.push_back({demo_data::kDataFiles[0], encode_pcx(colours.indices[0], colours.palette)});
    // Starts over at the first frame. The loops must visit acts and frames in the same order as
    // when `pictures` was filled, or frames would get each other's pixels.
    k = 1;
    for (std::size_t a = 0; a < acts.size(); ++a) {
        std::vector<ActFrame> frames;
        for (const ManifestFrame& f : acts[a].frames) {
            // A copy, so that everything the manifest set for the frame is kept and only the
            // pixels are replaced by indices into the shared palette.
            ActFrame frame = f.frame;
            frame.pixels = colours.indices[k++];
            frames.push_back(std::move(frame));
        }
        built.files.push_back({kSetActs[a].act_file, encode_act(frames)});
    }
    return built;
}

} // namespace content
