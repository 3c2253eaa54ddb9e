/*
 * Loads an ACT file into the program's extended-memory block and records where it lies. The file
 * passes through Buf2nd, where check_act walks its frame blocks before anything is moved, so bad
 * content ends the program with the act tables untouched. Acts are packed one after another: each
 * load starts at xms_ptr and pushes it on by the stored length. The block named by XMS_xp must
 * therefore exist before the first load.
 */
#include "game15/act.h"

#include "game15/buffers.h"
#include "game15/gamexms.h"
#include "game15/startup.h"
#include "game15/xms.h"
#include "pc/dos.h"

#include <cstdio>
#include <cstring>

namespace game15 {

namespace {

constexpr const char* kActFileError = " ACT file error !!! ";

// Ends the program as for a file that cannot be opened. The original
// ended with status 0 here, which reports a failure as success; the port
// ends with -1 (255), as the other start-up failures do.
[[noreturn]] void act_file_error() { fail_after_start(kActFileError, -1); }

// What the data model cannot hold, checked before anything is recorded.
// Returns nullptr when the act is sound, or what is wrong.
const char* check_act(const std::uint16_t* header, const std::uint8_t* data,
                      std::uint32_t data_size, char* why, std::size_t why_size) {
    const unsigned last = header[63];
    if (last > kMaxFrames - 1) {
        std::snprintf(why, why_size, "header word 63 is %u: that is %u frames, more than %d", last,
                      last + 1, kMaxFrames);
        return why;
    }
    std::uint32_t at = 0;
    for (unsigned i = 0; i <= last; ++i) {
        const std::uint32_t size = header[i];
        // at never exceeds data_size, because each earlier block passed this test, so the unsigned
        // subtraction cannot wrap.
        if (size > data_size - at) {
            std::snprintf(why, why_size,
                          "frame %u: block of %u bytes at %u runs past the %u bytes of act data", i,
                          size, at, data_size);
            return why;
        }
        // Must come before the width and height are read at offsets 61 and 62, which a shorter
        // block might not contain.
        if (size < kFramePrefix + 10u) {
            std::snprintf(why, why_size, "frame %u: block of %u bytes is below the 71-byte minimum",
                          i, size);
            return why;
        }
        if (size > static_cast<std::uint32_t>(kMaxFrameBlock)) {
            std::snprintf(why, why_size, "frame %u: block of %u bytes is above %d", i, size,
                          kMaxFrameBlock);
            return why;
        }
        const std::uint8_t* block = data + at;
        const unsigned w = block[kFramePrefix], h = block[kFramePrefix + 1];
        // A 16 x 20 image needs 61 + 10 + 320 = 391 bytes. A larger block passes, so spare bytes
        // after the pixels are accepted.
        if (size < kFramePrefix + 10u + w * h) {
            std::snprintf(why, why_size,
                          "frame %u: block of %u bytes cannot hold its %u x %u image (%u bytes)", i,
                          size, w, h, kFramePrefix + 10u + w * h);
            return why;
        }
        // The prefix holds only 30 delta pairs, so a higher count would have no pairs to go with
        // it.
        if (block[0] > 30) {
            std::snprintf(why, why_size, "frame %u: repeat count %u is above 30", i, block[0]);
            return why;
        }
        at += size;
    }
    return nullptr;
}

} // namespace

// Loading into an actNo already in use replaces its table entries but takes new space in the
// block; the earlier copy's space is not reclaimed here.
void act2xms(const char* f_act, int actNo) {
    std::FILE* fp = pc::fopen(f_act, "rb");
    if (!fp) fail_to_open(f_act, kActFileError, -1);

    const long file_length = pc::filelength(pc::fileno(fp));
    if (file_length < 128) {
        std::fclose(fp);
        pc::diagnostic("%s: %ld bytes, shorter than the 128-byte header", f_act, file_length);
        act_file_error();
    }
    if (file_length - 128 > static_cast<long>(kMaxActData)) {
        std::fclose(fp);
        pc::diagnostic("%s: %ld bytes of act data, more than %u", f_act, file_length - 128,
                       kMaxActData);
        act_file_error();
    }
    if (actNo < 0 || actNo >= kMaxActs) {
        std::fclose(fp);
        pc::diagnostic("%s: act number %d is outside 0-%d", f_act, actNo, kMaxActs - 1);
        act_file_error();
    }
    // The limit of 63999 checked above keeps this narrowing lossless and the data within Buf2nd's
    // 64000 bytes.
    std::uint16_t data_size = static_cast<std::uint16_t>(file_length - 128);

    std::uint8_t raw[128] = {};
    const std::size_t got_header = std::fread(raw, 1, sizeof raw, fp);
    std::uint16_t header[64];
    for (int i = 0; i < 64; ++i)
        header[i] = static_cast<std::uint16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));

    const std::size_t got_data = std::fread(Buf2nd, 1, data_size, fp);
    std::fclose(fp);
    if (got_header != sizeof raw || got_data != data_size) {
        pc::diagnostic("%s: could not read the whole file", f_act);
        act_file_error();
    }

    char why[160];
    if (check_act(header, Buf2nd, data_size, why, sizeof why)) {
        pc::diagnostic("%s: %s", f_act, why);
        act_file_error();
    }

    // The stored length: low four bits cleared, plus 16.
    const std::uint32_t stored = stored_length(data_size);
    // The length moved is the rounded one: 100 bytes of data give 96 + 16 = 112, and 96 also give
    // 112. At the 63999 limit it is 63984 + 16 = 64000, exactly all of Buf2nd.
    if (!xms_move(static_cast<std::int32_t>(stored), 0, Buf2nd_far, XMS_xp, xms_ptr)) {
        if (XMS_xp == 0)
            pc::diagnostic("%s: there is no extended-memory block (the game is not started)",
                           f_act);
        else
            pc::diagnostic("%s: the act (%u bytes at block offset %u) does not fit into the block",
                           f_act, stored, xms_ptr);
        act_file_error();
    }

    // Copies header words 0-49 only; entries past the last frame are copied unchecked, so Fcnt
    // must bound their use.
    std::memcpy(_Size[actNo], header, sizeof _Size[actNo]);
    act_IDX[actNo].lct = xms_ptr;
    act_IDX[actNo].siz = static_cast<std::uint16_t>(stored);
    // Advanced only after the move succeeded and lct took the old value.
    xms_ptr += stored;
    Fcnt[actNo] = static_cast<std::uint16_t>(header[63] + 1);
}

} // namespace game15
