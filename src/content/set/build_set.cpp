#include "set/build_set.h"

#include "act_file.h"
#include "errors.h"
#include "io.h"
#include "manifest.h"
#include "pcx_file.h"
#include "png_file.h"
#include "set/demo_set.h"
#include "set/set_palette.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>

namespace tools {

const SetAct kSetActs[7] = {
    {"idle", "z0.act", "act 0, idle: played whenever no other act plays"},
    {"jump", "z1.act", "act 1, keypad 7: the jump"},
    {"walk", "z2.act", "act 2, keypad 4: the walk to the left"},
    {"flykick", "z3.act", "act 3, keypad 7 held at the jump's top: the flying kick"},
    {"punch", "z4.act", "act 4, keypad 5: the punch"},
    {"opening", "zz.act", "act 5: the opening, from (250, 50)"},
    {"ending", "z5.act", "act 6, after Escape: the ending, from (138, 60)"},
};

namespace {

namespace fs = std::filesystem;

// How the demo's own set is named in messages, as a folder.
constexpr const char* kDemoSet = "(the demo's set)";

std::vector<std::uint8_t> demo_file(const std::string& path) {
    const std::string prefix = std::string(kDemoSet) + "/";
    const std::string name = path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
    const auto bytes = demo_set_file(name);
    if (!bytes) throw InputError(path, "no such file");
    return {bytes->begin(), bytes->end()};
}

Image read_background(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    const SizeRule screen{kScreenWidth, kScreenHeight, [&](long long w, long long h) {
                              if (w != kScreenWidth || h != kScreenHeight)
                                  throw InputError(name, "is " + std::to_string(w) + " x " +
                                                             std::to_string(h) +
                                                             "; a background picture is 320 x 200");
                          }};
    Image img = read_png(bytes, name, screen);
    screen.check(img.width, img.height);
    return img;
}

// A picture of the set and how messages name it.
struct Named {
    std::string file, what;
};

struct Act {
    std::string manifest; // as messages name it
    std::vector<ManifestFrame> frames;
};

bool is_manifest_name(const std::string& name) {
    const auto ends = [&](const char* s) {
        const std::string suffix = s;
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

// Manifests in the folder that are none of the acts: most often a name
// misspelt, so each is named.
void warn_unknown(const fs::path& source, std::ostream& err) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(source, ec)) {
        const std::string name = e.path().filename().string();
        if (is_manifest_name(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string stem = fs::path(name).stem().string();
        bool known = false;
        for (const SetAct& a : kSetActs)
            known = known || stem == a.name || stem == fs::path(a.act_file).stem().string();
        if (!known)
            warn(err, (source / name).string(),
                 "not one of the set's acts, " + known_names() + ", so nothing is built from it");
    }
}

std::size_t partly_transparent(const Image& img) {
    if (img.indexed) return 0;
    std::size_t n = 0;
    for (std::size_t i = 3; i < img.pixels.size(); i += 4)
        n += img.pixels[i] != 0 && img.pixels[i] != 255 ? 1 : 0;
    return n;
}

} // namespace

std::optional<std::span<const std::uint8_t>> demo_set_file(std::string_view path) {
    for (const DemoSetFile& f : demo_set_files())
        if (f.path == path) return f.bytes;
    return std::nullopt;
}

BuiltSet build_set_files(const std::string& source, const std::optional<Palette>& pinned,
                         const std::string& pinned_name, std::ostream& err) {
    const fs::path src(source);
    std::error_code ec;
    const fs::file_status st = fs::status(src, ec);
    if (!fs::exists(st)) throw InputError(source, "no such folder");
    if (!fs::is_directory(st))
        throw InputError(source, "is not a folder; build-set takes the folder that holds "
                                 "back.png and the acts' manifests");
    std::istringstream none;

    // The background.
    const fs::path back = src / "back.png";
    Named back_name{back.string(), ""};
    Image background;
    if (fs::exists(fs::symlink_status(back, ec))) {
        background = read_background(read_input(back.string(), none), back.string());
    } else {
        warn(err, source,
             "no back.png: back.pcx is made from the demo's own background, on the set's palette");
        back_name.file = std::string(kDemoSet) + "/back.png";
        background = read_background(demo_file(back_name.file), back_name.file);
    }

    // The acts, each from its manifest or the demo's own.
    std::vector<Act> acts;
    for (const SetAct& a : kSetActs) {
        const std::vector<std::string> found = manifests_for(src, a);
        Act act;
        if (found.size() > 1)
            throw InputError(source, found[0] + " and " + found[1] + " both describe " +
                                         a.act_file + "; keep one");
        if (found.size() == 1) {
            act.manifest = found[0];
            act.frames = manifest_frames(found[0], read_input(found[0], none, kMaxTextBytes), err);
        } else {
            warn(err, source,
                 std::string("no ") + a.name + ".toml: " + a.act_file + " (" + a.what +
                     ") is the demo's own, on the set's palette");
            act.manifest = std::string(kDemoSet) + "/" + a.name + ".toml";
            act.frames = manifest_frames(act.manifest, demo_file(act.manifest), err, demo_file);
        }
        for (const ManifestFrame& f : act.frames)
            if (const std::size_t n = partly_transparent(f.image))
                warn(err, act.manifest,
                     f.what + ": " + std::to_string(n) +
                         " partly transparent pixels are drawn opaque (only alpha 0 is "
                         "transparent)");
        acts.push_back(std::move(act));
    }
    warn_unknown(src, err);

    // One palette for every picture.
    std::vector<SetPicture> pictures{{&background, false}};
    std::vector<Named> names{back_name};
    for (const Act& act : acts)
        for (const ManifestFrame& f : act.frames) {
            pictures.push_back({&f.image, true});
            names.push_back({act.manifest, f.what});
        }
    if (pinned && pinned->count < 2)
        throw InputError(pinned_name, "the palette has no colour besides index 0 (transparent)");
    const SetColours colours = make_set_colours(pictures, pinned);

    // Every picture's colours that moved, and what is largest.
    std::uint32_t worst = 0;
    std::size_t worst_at = 0, moved_total = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const std::vector<MovedColour>& moved = colours.moved[i];
        if (moved.empty()) continue;
        moved_total += moved.size();
        if (moved.front().squared_error > worst) {
            worst = moved.front().squared_error;
            worst_at = i;
        }
        warn(err, names[i].file,
             (names[i].what.empty() ? "" : names[i].what + ": ") +
                 moved_text(moved, colours.palette));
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
        warn(err, source,
             "the set has " + n +
                 " colours, more than one palette holds (256, of which the frames can use 255: "
                 "index 0 is transparent), so they were reduced to 255 by median cut; the "
                 "largest error is " +
                 error_text(worst) + ", in " + where(worst_at) +
                 ". To keep every colour, use at most 256 in back.png and every frame together, "
                 "or give --palette FILE with the colours to use");
        break;
    case PaletteMethod::Pinned:
        built.summary = "on the palette of " + pinned_name;
        if (moved_total > 0)
            warn(err, source,
                 std::to_string(moved_total) + " colours of the set are not in " + pinned_name +
                     " and moved to its nearest; the largest error is " + error_text(worst) +
                     ", in " + where(worst_at) + ". Add them to " + pinned_name +
                     ", or build without --palette to have one palette made for the whole set");
        break;
    }

    built.files.push_back({"back.pcx", encode_pcx(colours.indices[0], colours.palette)});
    std::size_t k = 1;
    for (std::size_t a = 0; a < acts.size(); ++a) {
        std::vector<ActFrame> frames;
        for (const ManifestFrame& f : acts[a].frames) {
            ActFrame frame = f.frame;
            frame.pixels = colours.indices[k++];
            frames.push_back(std::move(frame));
        }
        built.files.push_back({kSetActs[a].act_file, encode_act(frames)});
    }
    return built;
}

} // namespace tools
