// The game15 tools' sprite-sheet reader on arbitrary text.
//
// Input: the sheet's JSON, optionally followed by a line "%%PNG%%" and the
// bytes of an image "own.png"; beside the sheet lie the fixture folder's
// pictures (sheet.png, a.png, ...), so meta.image may name either.
//
// Checked: a bad sheet is an InputError (nothing else is thrown); a sheet
// read gives 1 to 50 frames, each a picture an image record can take.
#include "fuzz_support.h"

#include "act_file.h"
#include "errors.h"
#include "sheet.h"

namespace {

const std::filesystem::path& folder() {
    static const std::filesystem::path dir = [] {
        const std::filesystem::path d = fuzz::scratch() / "sheet";
        std::filesystem::create_directories(d);
        std::filesystem::copy(I3_FUZZ_FIXTURES "/frames", d,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        return d;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view marker = "\n%%PNG%%\n";
    const std::size_t cut = input.find(marker);
    const std::string_view json = input.substr(0, cut);
    const std::string_view image =
        cut == std::string_view::npos ? std::string_view() : input.substr(cut + marker.size());
    fuzz::write_file(folder() / "fuzz.json", json);
    fuzz::write_file(folder() / "own.png", image);
    try {
        const std::vector<content::SheetFrame> frames =
            content::read_sheet(folder() / "fuzz.json", "fuzz.json");
        FUZZ_CHECK(!frames.empty() &&
                   frames.size() <= static_cast<std::size_t>(content::kMaxFrames));
        for (const content::SheetFrame& f : frames) {
            const content::Image& img = f.image;
            FUZZ_CHECK(img.width >= 1 && img.height >= 1 && img.width <= content::kMaxSide &&
                       img.height <= content::kMaxSide &&
                       img.width * img.height <= content::kMaxImagePixels);
            FUZZ_CHECK(img.pixels.size() ==
                       std::size_t(img.width) * std::size_t(img.height) * (img.indexed ? 1 : 4));
        }
    } catch (const content::InputError& e) {
        FUZZ_CHECK(std::string(e.what()).find(": ") != std::string::npos);
    }
    return 0;
}
