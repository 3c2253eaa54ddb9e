// act-unpack: an ACT file back into one indexed PNG per frame and a
// manifest that act-build turns into the same act.
#include "act_file.h"
#include "commands.h"
#include "errors.h"
#include "palette.h"
#include "png_file.h"

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>

namespace tools {

namespace {

namespace fs = std::filesystem;

constexpr const char* kManifestName = "manifest.toml";

// Pads the number to at least two digits: frame 3 is frame_03.png, frame 12 is frame_12.png. The
// PNG's name and the manifest's image key both come from here, so they agree.
std::string frame_file(std::size_t i) {
    char s[32];
    std::snprintf(s, sizeof s, "frame_%02zu.png", i);
    return s;
}

// Writes the first n pairs as a nested array: (1, 0) and (0, -2) with n = 2 give [[1, 0], [0,
// -2]]. n must not exceed the size of p.
std::string pair_list(const content::Pairs& p, std::size_t n) {
    std::string s = "[";
    for (std::size_t k = 0; k < n; ++k) {
        if (k) s += ", ";
        s += "[" + std::to_string(p[k].first) + ", " + std::to_string(p[k].second) + "]";
    }
    return s + "]";
}

// The motion keys that give back exactly these 30 pairs for this repeat count.
std::string motion_keys(const content::ActFrameInfo& f) {
    const std::size_t used = static_cast<std::size_t>(content::pairs_used(f.repeat));
    std::size_t last = 0; // one past the last non-zero pair
    for (std::size_t k = 0; k < f.pairs.size(); ++k)
        if (f.pairs[k] != content::Pair{0, 0}) last = k + 1;
    // With all pairs zero no key is written, so a still frame has only its image and timing lines.
    if (last == 0) return "";
    // A non-zero pair beyond those the repeat count uses has no place in step or steps, so the
    // list up to it goes out under pairs.
    if (last > used) return "pairs = " + pair_list(f.pairs, last) + "\n";
    // From here on every pair past the used ones is zero, so comparing the used ones decides the
    // key. With used = 3, three pairs of (2, 0) give step = [2, 0], while (2, 0), (0, 0), (0, 0)
    // gives steps = [[2, 0]], its trailing zeros left out.
    bool same = true;
    for (std::size_t k = 1; k < used; ++k)
        same = same && f.pairs[k] == f.pairs[0];
    if (same)
        return "step = [" + std::to_string(f.pairs[0].first) + ", " +
               std::to_string(f.pairs[0].second) + "]\n";
    return "steps = " + pair_list(f.pairs, last) + "\n";
}

} // namespace

void act_unpack(const ActUnpackOptions& o, content::Streams& io) {
    const std::string name = content::display_name(o.input);
    const std::vector<std::uint8_t> file = content::read_input(o.input, io.in);
    const content::ActInfo info = content::inspect_act(file);
    if (!info.problems.empty())
        throw content::InputError(name,
                                  "the demo's loader would refuse it: " + info.problems.front());
    const content::Palette palette =
        o.palette ? content::palette_from_file(content::read_input(*o.palette, io.in),
                                               content::display_name(*o.palette))
                  : content::grey_ramp();
    // Frame offsets count from the end of the file header, so they index this span and not the
    // file.
    const std::span<const std::uint8_t> data = std::span(file).subspan(content::kActHeaderBytes);
    // A pass of its own, before the output folder is opened, so that an empty image in a late
    // frame stops the command before any PNG is written.
    for (std::size_t i = 0; i < info.frames.size(); ++i) {
        const content::ActFrameInfo& f = info.frames[i];
        if (f.width == 0 || f.height == 0)
            throw content::InputError(name, "frame " + std::to_string(i) + " has an empty image (" +
                                                std::to_string(f.width) + " x " +
                                                std::to_string(f.height) +
                                                "), which no PNG can hold");
    }

    content::OutputFolder folder(o.output_dir, o.force);
    std::string manifest = "# Unpacked from " + fs::path(name).filename().string() +
                           " by game15 act-unpack. Build it again with\n#   game15 act-build " +
                           kManifestName + " -o " + fs::path(name).filename().string() + "\n";
    std::uint32_t end = 0;
    for (std::size_t i = 0; i < info.frames.size(); ++i) {
        const content::ActFrameInfo& f = info.frames[i];
        const std::size_t pixels =
            static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height);
        const std::span<const std::uint8_t> record =
            data.subspan(f.offset + content::kFramePrefix, content::kRecordHeader + pixels);
        folder.write(frame_file(i),
                     content::write_indexed_png(
                         f.width, f.height, record.subspan(content::kRecordHeader), palette, true));

        bool reserved = false;
        for (std::size_t k = 2; k < content::kRecordHeader; ++k)
            reserved = reserved || record[k] != 0;
        // What is left of the block after its fixed part and its pixels. The subtraction is
        // unsigned, so it relies on f.size being no smaller than those two together.
        const std::size_t padding = f.size - content::kMinFrameBlock - pixels;
        if (reserved || padding > 0)
            content::warn(
                io.err, name,
                "frame " + std::to_string(i) + ": " + (reserved ? "its 8 reserved bytes" : "") +
                    (reserved && padding ? " and " : "") +
                    (padding ? "the " + std::to_string(padding) + " bytes after its image" : "") +
                    " are not kept (nothing draws them)");
        // A stored repeat count of 0 is not a tick count (those are 1-30):
        // it is kept as the byte it is.
        const std::string timing =
            f.repeat == 0 ? "repeat = 0 # the file's repeat count byte; it plays like ticks = 1\n"
                          : "ticks = " + std::to_string(f.repeat) + "\n";
        manifest += "\n[[frame]]\nimage = \"" + frame_file(i) + "\"\n" + timing + motion_keys(f);
        // Overwritten for each frame, so after the loop it is the end of the last one; with no
        // frames it stays 0 and all the data counts as left over.
        end = f.offset + f.size;
    }
    if (end < info.data_size)
        content::warn(io.err, name,
                      "the " + std::to_string(info.data_size - end) +
                          " bytes after the last frame are not kept (nothing reads them)");
    folder.write(kManifestName, std::span(reinterpret_cast<const std::uint8_t*>(manifest.data()),
                                          manifest.size()));
    // Comes last, so that an exception from any conversion or write above leaves the folder
    // uncommitted.
    folder.commit();
}

} // namespace tools
