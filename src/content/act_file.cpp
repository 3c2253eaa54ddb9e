/*
 * Converts between the bytes of an ACT file and frame structures. Reading walks the frame blocks
 * by the sizes in the header and collects complaints as text instead of throwing, so one pass can
 * report several problems and still return what it could decode. Writing goes the other way and
 * checks nothing, relying on the caller for frames within the limits. Both directions count a
 * block as 71 bytes plus one byte per pixel, and the functions share no state beyond the constants
 * of the header.
 */
#include "act_file.h"

#include "game15/act.h"

namespace tools {

namespace {

std::string frame_text(std::size_t i) {
    return "frame " + std::to_string(i) + ": ";
}

} // namespace

int pairs_used(int repeat) {
    return repeat < 1 ? 1 : repeat;
}

ActInfo inspect_act(std::span<const std::uint8_t> file) {
    ActInfo info;
    info.file_size = file.size();
    if (file.size() < kActHeaderBytes) {
        // With no complete header there are no sizes to follow, so header words, data size and
        // frames keep their empty defaults.
        info.stored_length = game15::stored_length(0);
        info.problems.push_back("the file is " + std::to_string(file.size()) +
                                " bytes, shorter than the 128-byte header");
        return info;
    }
    // Low byte first: bytes 0x0F 0x01 give 271. The length check above is what keeps these 128
    // reads in bounds.
    for (std::size_t i = 0; i < 64; ++i)
        info.header[i] = static_cast<std::uint16_t>(file[2 * i] | (file[2 * i + 1] << 8));
    const std::span<const std::uint8_t> data = file.subspan(kActHeaderBytes);
    info.data_size = static_cast<std::uint32_t>(data.size());
    info.stored_length = game15::stored_length(info.data_size);
    if (info.data_size > kMaxActData)
        info.problems.push_back("the act data is " + std::to_string(info.data_size) +
                                " bytes, more than 63999 (the player's buffer holds 64000)");

    const unsigned last = info.header[63];
    if (last > kMaxFrames - 1)
        info.problems.push_back("the header gives " + std::to_string(last + 1) +
                                " frames (the last frame's number, " + std::to_string(last) +
                                "), more than 50");
    // Clamped so that a bad last index cannot make the loop take words 50 and up for block sizes:
    // a last index of 63 is reported as 64 frames, but 50 are walked.
    const std::size_t n = last > kMaxFrames - 1 ? kMaxFrames : last + 1;

    std::uint32_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ActFrameInfo f;
        f.offset = at;
        f.size = info.header[i];
        if (static_cast<std::uint64_t>(at) + f.size > info.data_size)
            info.problems.push_back(frame_text(i) + "its block of " + std::to_string(f.size) +
                                    " bytes at " + std::to_string(at) +
                                    " runs past the end of the " + std::to_string(info.data_size) +
                                    " bytes of act data");
        // The fields read below span 63 bytes, 61 of prefix plus width and height, so a block at
        // 1000 needs at least 1063 bytes of data. Failing this ends the walk without adding the
        // frame, so the list can be shorter than the header's count.
        if (static_cast<std::uint64_t>(at) + kFramePrefix + 2 > info.data_size) {
            info.problems.push_back(frame_text(i) + "the act data ends before the frame's " +
                                    "repeat count, pairs and image size");
            break;
        }
        const std::uint8_t* b = data.data() + at;
        f.repeat = b[0];
        // Pair k sits at bytes 1 + 2k and 2 + 2k, so the last pair ends at byte 60, just before
        // the width. The signed cast turns 0xFF into -1.
        for (int k = 0; k < kPairs; ++k)
            f.pairs[static_cast<std::size_t>(k)] = {static_cast<std::int8_t>(b[1 + 2 * k]),
                                                    static_cast<std::int8_t>(b[2 + 2 * k])};
        f.width = b[kFramePrefix];
        f.height = b[kFramePrefix + 1];
        // A 10 x 20 image needs 71 + 200 = 271 bytes. A block larger than that draws no complaint
        // until it passes 20071.
        const std::uint32_t needed = kMinFrameBlock + static_cast<std::uint32_t>(f.width) *
                                                          static_cast<std::uint32_t>(f.height);
        f.image_complete =
            f.size >= needed && static_cast<std::uint64_t>(at) + needed <= info.data_size;

        if (f.size < kMinFrameBlock)
            info.problems.push_back(frame_text(i) + "its block of " + std::to_string(f.size) +
                                    " bytes is below the 71 bytes of the smallest frame");
        else if (f.size < needed)
            info.problems.push_back(frame_text(i) + "its block of " + std::to_string(f.size) +
                                    " bytes cannot hold its " + std::to_string(f.width) + " x " +
                                    std::to_string(f.height) + " image (" + std::to_string(needed) +
                                    " bytes needed)");
        if (f.size > kMaxFrameBlock)
            info.problems.push_back(
                frame_text(i) + "its block of " + std::to_string(f.size) +
                " bytes is above 20071, more than the player's image buffer takes");
        if (f.repeat > kMaxRepeat)
            info.problems.push_back(frame_text(i) + "repeat count " + std::to_string(f.repeat) +
                                    " is above 30, the number of delta pairs");
        info.frames.push_back(f);
        // The next block is found by the header's size, not by the size the image needs, so a
        // wrong size word shifts the reading of all later frames.
        at += f.size;
    }
    return info;
}

std::uint32_t act_data_size(const std::vector<ActFrame>& frames) {
    std::uint32_t total = 0;
    for (const ActFrame& f : frames)
        total += kMinFrameBlock + static_cast<std::uint32_t>(f.width * f.height);
    return total;
}

std::vector<std::uint8_t> encode_act(const std::vector<ActFrame>& frames) {
    std::vector<std::uint8_t> out(kActHeaderBytes, 0);
    const auto put16 = [&out](std::size_t word, unsigned v) {
        out[2 * word] = static_cast<std::uint8_t>(v & 0xFF);
        out[2 * word + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    // Sizes come from width and height, not from the pixel count, so each frame must hold exactly
    // width x height pixels or the blocks after it no longer start where the header says.
    for (std::size_t i = 0; i < frames.size(); ++i)
        put16(i, kMinFrameBlock + static_cast<unsigned>(frames[i].width * frames[i].height));
    // The index of the last frame, not the count: three frames store 2. At least one frame is
    // required.
    put16(63, static_cast<unsigned>(frames.size() - 1));
    for (const ActFrame& f : frames) {
        out.push_back(static_cast<std::uint8_t>(f.repeat));
        for (const auto& [dx, dy] : f.pairs) {
            out.push_back(static_cast<std::uint8_t>(dx));
            out.push_back(static_cast<std::uint8_t>(dy));
        }
        out.push_back(static_cast<std::uint8_t>(f.width));
        out.push_back(static_cast<std::uint8_t>(f.height));
        out.insert(out.end(), 8, 0); // reserved
        out.insert(out.end(), f.pixels.begin(), f.pixels.end());
    }
    return out;
}

} // namespace tools
