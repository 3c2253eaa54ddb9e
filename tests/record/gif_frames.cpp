/*
 * Replays a GIF's images in file order over one RGB canvas and copies the canvas after each, so
 * later images build on what earlier ones left. The file is decoded whole before anything is
 * drawn, and the handle is closed on whichever path returns. A failure sets the error text and
 * returns early, with the images finished before it still in the result.
 */
#include "gif_frames.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>

namespace test {

namespace {

// giflib's close wants an address for its error code, so it can't be the deleter by itself; the
// code is dropped.
struct GifCloser {
    void operator()(GifFileType* g) const {
        int error = 0;
        DGifCloseFile(g, &error);
    }
};

} // namespace

ShownGif read_shown_gif(const std::filesystem::path& path) {
    ShownGif out;
    int error = 0;
    const std::unique_ptr<GifFileType, GifCloser> g(DGifOpenFileName(path.c_str(), &error));
    if (!g) {
        out.error = GifErrorString(error);
        return out;
    }
    if (DGifSlurp(g.get()) != GIF_OK) {
        out.error = GifErrorString(g->Error);
        return out;
    }
    out.width = g->SWidth;
    out.height = g->SHeight;
    const std::size_t pixels = static_cast<std::size_t>(out.width) * out.height;

    // The canvas starts as the background colour (none without a global
    // table: black).
    std::uint8_t background[3] = {0, 0, 0};
    if (g->SColorMap && g->SBackGroundColor < g->SColorMap->ColorCount) {
        const GifColorType c = g->SColorMap->Colors[g->SBackGroundColor];
        background[0] = c.Red, background[1] = c.Green, background[2] = c.Blue;
    }
    std::vector<std::uint8_t> canvas(3 * pixels);
    for (std::size_t i = 0; i < pixels; ++i)
        std::copy(background, background + 3, &canvas[3 * i]);

    for (int n = 0; n < g->ImageCount; ++n) {
        const SavedImage& image = g->SavedImages[n];
        const GifImageDesc& d = image.ImageDesc;
        GraphicsControlBlock gcb{};
        // Zero is a real index, so the zeroed block alone would make colour 0 transparent. An
        // image without a graphics control extension keeps these defaults: nothing transparent, no
        // delay, no disposal.
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(g.get(), n, &gcb);
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : g->SColorMap;
        if (!map) {
            out.error = "image " + std::to_string(n) + " has no colour table";
            return out;
        }
        if (d.Left < 0 || d.Top < 0 || d.Width < 0 || d.Height < 0 ||
            d.Left + d.Width > out.width || d.Top + d.Height > out.height) {
            out.error = "image " + std::to_string(n) + " lies outside the screen";
            return out;
        }
        // Has to be copied before drawing, which overwrites the pixels underneath.
        const std::vector<std::uint8_t> before =
            gcb.DisposalMode == DISPOSE_PREVIOUS ? canvas : std::vector<std::uint8_t>{};
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                // Tested ahead of the range check, so a transparent index may lie past the table.
                if (index == gcb.TransparentColor) continue;
                if (index >= map->ColorCount) {
                    out.error = "image " + std::to_string(n) + " uses an index past its table";
                    return out;
                }
                const GifColorType c = map->Colors[index];
                // On a screen 320 wide, x 5, y 1 of an image at left 10, top 2 lands at 3 * (3 *
                // 320 + 15) = 2925.
                std::uint8_t* at =
                    &canvas[3 * ((d.Top + y) * static_cast<std::size_t>(out.width) + d.Left + x)];
                at[0] = c.Red, at[1] = c.Green, at[2] = c.Blue;
            }
        // Taken before disposal, which applies only once the image's delay is over.
        out.images.push_back({canvas, gcb.DelayTime, d.Left, d.Top, d.Width, d.Height});

        // What this image leaves for the next.
        if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = d.Top; y < d.Top + d.Height; ++y)
                for (int x = d.Left; x < d.Left + d.Width; ++x)
                    std::copy(background, background + 3,
                              &canvas[3 * (y * static_cast<std::size_t>(out.width) + x)]);
        } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
            canvas = before;
        }
    }
    return out;
}

} // namespace test
