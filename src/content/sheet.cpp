/*
 * Turns a sprite sheet, a JSON text and the one image it names, into a list of full-size frames.
 * read_sheet parses the text, checks the image name and the frame count, decodes the image once,
 * then hands each entry to SheetReader::frame, which cuts its rectangle out and sets it on a
 * canvas of its own. The cheap checks come first, so a bad description is refused before the image
 * is even read. What is refused here leaves as an InputError, so a caller gets the whole list or
 * nothing.
 */
#include "sheet.h"

#include "act_file.h"
#include "errors.h"
#include "frame_image.h"
#include "io.h"
#include "json_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include <sstream>

namespace tools {

namespace {

using Json = nlohmann::ordered_json;

// The sheet image is larger than any frame, but bounded too: 16384 on a
// side (a strip of 50 frames 255 wide fits) and 4096 x 4096 pixels in all.
constexpr std::uint32_t kMaxSheetSide = 16384;
constexpr long long kMaxSheetPixels = 4096LL * 4096;

} // namespace

SizeRule sheet_size_rule(const std::string& file) {
    // `file` is captured by copy because the rule outlives this call.
    return {kMaxSheetSide, kMaxSheetSide, [file](long long w, long long h) {
                // The sides are tested first, so the product is only taken of sides up to 16384.
                // Both limits are inclusive: 16384 x 1024 is exactly 16777216 pixels and passes,
                // 16384 x 1025 does not.
                if (w > kMaxSheetSide || h > kMaxSheetSide || w * h > kMaxSheetPixels)
                    throw InputError(file, "is " + std::to_string(w) + " x " + std::to_string(h) +
                                               " pixels; a sheet image is at most 16384 on a "
                                               "side and 4096 x 4096 pixels in all");
            }};
}

namespace {

// Holds nothing but the sheet's name for error messages. No state passes from one frame to the
// next, so a frame's result depends only on its own entry and the decoded sheet.
class SheetReader {
  public:
    explicit SheetReader(std::string display) : display_(std::move(display)) {}

    // Being noreturn, it lets callers go straight on to use what they have just tested, such as
    // `it` in integer().
    [[noreturn]] void fail(const std::string& what) const { throw InputError(display_, what); }

    long long integer(const Json& obj, const char* key, const std::string& where) const {
        const auto it = obj.find(key);
        if (it == obj.end()) fail(where + ": no \"" + key + "\"");
        // A number written with a fraction is refused even when its value is whole: 16 passes,
        // 16.0 does not.
        if (!it->is_number_integer()) fail(where + ": \"" + key + "\" is not a whole number");
        return it->get<long long>();
    }

    struct Rect {
        long long x = 0, y = 0, w = 0, h = 0;
    };

    // Without `with_position` only w and h are asked for, and x and y stay 0; sourceSize is read
    // this way, as it has no position.
    Rect rect(const Json& obj, const char* key, const std::string& where,
              bool with_position) const {
        const auto it = obj.find(key);
        if (it == obj.end() || !it->is_object()) fail(where + ": no \"" + key + "\" object");
        Rect r;
        const std::string inner = where + " " + key;
        if (with_position) {
            r.x = integer(*it, "x", inner);
            r.y = integer(*it, "y", inner);
        }
        r.w = integer(*it, "w", inner);
        r.h = integer(*it, "h", inner);
        // The same 16384 as kMaxSheetSide, written out as a number: a change to one needs a change
        // to the other.
        if (r.w < 1 || r.h < 1 || r.w > 16384 || r.h > 16384)
            fail(inner + ": a size of " + std::to_string(r.w) + " x " + std::to_string(r.h));
        return r;
    }

    SheetFrame frame(const Json& f, const std::string& name, const Image& sheet) const {
        const std::string where = "frame \"" + name + "\"";
        if (!f.is_object()) fail(where + " is not an object");
        // Only a boolean true is refused, since the copy below takes rows upright and cannot turn
        // them. A missing or non-boolean "rotated" counts as not rotated.
        if (const auto rot = f.find("rotated");
            rot != f.end() && rot->is_boolean() && rot->get<bool>())
            fail(where + " is rotated in the sheet; export the sheet without rotation");
        const Rect cut = rect(f, "frame", where, true);
        if (cut.x < 0 || cut.y < 0 || cut.x + cut.w > sheet.width || cut.y + cut.h > sheet.height)
            fail(where + ": its rectangle " + std::to_string(cut.w) + " x " +
                 std::to_string(cut.h) + " at (" + std::to_string(cut.x) + ", " +
                 std::to_string(cut.y) + ") lies outside the " + std::to_string(sheet.width) +
                 " x " + std::to_string(sheet.height) + " sheet image");
        // An untrimmed frame may leave out both objects: it then sits at (0, 0) on a canvas of its
        // own size. With spriteSourceSize alone, any x or y above 0 is refused below, because the
        // canvas is no larger than the cut.
        Rect place{0, 0, cut.w, cut.h};
        if (f.contains("spriteSourceSize")) place = rect(f, "spriteSourceSize", where, true);
        Rect canvas{0, 0, cut.w, cut.h};
        if (f.contains("sourceSize")) canvas = rect(f, "sourceSize", where, false);
        // Pixels are copied one to one, never scaled, so the two sizes must agree.
        if (place.w != cut.w || place.h != cut.h)
            fail(where + ": spriteSourceSize is " + std::to_string(place.w) + " x " +
                 std::to_string(place.h) + " but its rectangle in the sheet is " +
                 std::to_string(cut.w) + " x " + std::to_string(cut.h));
        if (place.x < 0 || place.y < 0 || place.x + place.w > canvas.w ||
            place.y + place.h > canvas.h)
            fail(where + ": spriteSourceSize places it outside its sourceSize " +
                 std::to_string(canvas.w) + " x " + std::to_string(canvas.h));
        // The frame becomes an image record of the canvas's size: refused
        // before room is made for it.
        check_image_size(canvas.w, canvas.h,
                         [&](const std::string& what) { fail(where + ": " + what); });

        SheetFrame out;
        out.label = name;
        Image& img = out.image;
        img.width = static_cast<int>(canvas.w);
        img.height = static_cast<int>(canvas.h);
        // Pixels are copied as raw values, so an indexed frame keeps its colours only if the
        // sheet's palette and alpha come along.
        img.indexed = sheet.indexed;
        img.palette = sheet.palette;
        img.alpha = sheet.alpha;
        const std::size_t bpp = sheet.indexed ? 1 : 4;
        // Transparent round the trimmed frame: alpha 0, or the sheet's
        // transparent entry (index 0 when it has none).
        const std::uint8_t clear = sheet.indexed ? transparent_index(sheet).value_or(0) : 0;
        img.pixels.assign(static_cast<std::size_t>(canvas.w * canvas.h) * bpp, clear);
        for (long long y = 0; y < cut.h; ++y) {
            // Sheet and canvas differ in row width, hence two offsets. For four-byte pixels, a cut
            // at (10, 20) of a sheet 100 wide starts at (20 * 100 + 10) * 4 = 8040; placed at (3,
            // 2) on a canvas 32 wide, it goes to (2 * 32 + 3) * 4 = 268.
            const std::size_t src =
                (static_cast<std::size_t>(cut.y + y) * static_cast<std::size_t>(sheet.width) +
                 static_cast<std::size_t>(cut.x)) *
                bpp;
            const std::size_t dst =
                (static_cast<std::size_t>(place.y + y) * static_cast<std::size_t>(canvas.w) +
                 static_cast<std::size_t>(place.x)) *
                bpp;
            std::copy_n(sheet.pixels.begin() + static_cast<std::ptrdiff_t>(src),
                        static_cast<std::size_t>(cut.w) * bpp,
                        img.pixels.begin() + static_cast<std::ptrdiff_t>(dst));
        }
        // Without "duration" the field stays empty, which a caller can tell from a given 0.
        if (const auto d = f.find("duration"); d != f.end()) {
            if (!d->is_number() || d->get<double>() < 0)
                fail(where + ": \"duration\" is not a number of milliseconds");
            out.duration_ms = d->get<double>();
        }
        return out;
    }

  private:
    std::string display_;
};

} // namespace

std::vector<SheetFrame> read_sheet(const std::filesystem::path& sheet_path,
                                   const std::string& display,
                                   const std::filesystem::path& confine,
                                   const PictureCounter* count) {
    SheetReader reader(display);
    std::istringstream none;
    const std::vector<std::uint8_t> text = read_input(sheet_path.string(), none, kMaxTextBytes);
    if (count) count->bytes(sheet_path.string(), text.size());
    const Json doc =
        parse_json_text(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                        display, static_cast<std::size_t>(kMaxFrames));
    if (!doc.is_object()) reader.fail("is not a sprite sheet (no JSON object)");
    const auto meta = doc.find("meta");
    // The order of these tests matters: operator[] on a const Json must not be given a key that is
    // absent, so contains() comes first.
    if (meta == doc.end() || !meta->is_object() || !meta->contains("image") ||
        !(*meta)["image"].is_string())
        reader.fail("has no \"meta\": {\"image\": ...} naming the sheet image");
    const std::string image_name = (*meta)["image"].get<std::string>();
    // An absolute image name replaces the sheet's folder in this join.
    const std::filesystem::path image_path = sheet_path.parent_path() / image_name;
    if (!confine.empty()) {
        // With a confining folder, an absolute name is refused even if it points inside that
        // folder.
        if (std::filesystem::path(image_name).is_absolute() || !lies_inside(image_path, confine))
            reader.fail("meta.image " + image_name + ": outside the set folder " +
                        confine.string() + "; keep the set's files in its folder");
    }
    const auto frames = doc.find("frames");
    if (frames == doc.end() || !(frames->is_object() || frames->is_array()) || frames->empty())
        reader.fail("has no \"frames\"");
    if (frames->size() > static_cast<std::size_t>(kMaxFrames))
        reader.fail("has " + std::to_string(frames->size()) +
                    " frames, more than the 50 an act can have");
    const std::vector<std::uint8_t> image_bytes = read_input(image_path.string(), none);
    SizeRule rule = sheet_size_rule(image_path.string());
    if (count) {
        count->bytes(image_path.string(), image_bytes.size());
        // The size rule runs before the counter, so a refused image never adds to the pixel count.
        // Holding the bare `count` pointer is fine, as the rule is used only within this call.
        rule.check = [count, file = image_path.string(),
                      check = std::move(rule.check)](long long w, long long h) {
            check(w, h);
            count->pixels(file, w, h);
        };
    }
    const Image sheet = read_png(image_bytes, image_path.string(), rule);
    std::vector<SheetFrame> out;
    if (frames->is_object()) {
        // ordered_json keeps keys as they stand in the file, so frames come out in file order here
        // too.
        for (const auto& [name, f] : frames->items())
            out.push_back(reader.frame(f, name, sheet));
    } else {
        std::size_t i = 0;
        for (const Json& f : *frames) {
            // The number advances for named entries as well, so "#2" is the third entry whatever
            // the others are called. An entry that is no object keeps this name for the error
            // frame() raises.
            std::string name = "#" + std::to_string(i++);
            if (f.is_object() && f.contains("filename") && f["filename"].is_string())
                name = f["filename"].get<std::string>();
            out.push_back(reader.frame(f, name, sheet));
        }
    }
    return out;
}

} // namespace tools
