// A small libretro front end for the core's tests: it opens the core with
// dlopen, makes the API's calls and answers its callbacks, and holds what
// the core gave (the last frame, the log, the on-screen messages, whether
// it asked to shut down) and what the test's "player" holds down.
#pragma once

#include <libretro.h>

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace test {

class Frontend {
  public:
    // Opens the core and calls retro_init. One at a time in a process (the
    // callbacks are plain C functions).
    explicit Frontend(const std::string& core_path);
    ~Frontend(); // retro_unload_game when content is loaded, retro_deinit, dlclose
    Frontend(const Frontend&) = delete;
    Frontend& operator=(const Frontend&) = delete;

    // retro_load_game with this path, or with no content.
    bool load(const std::optional<std::string>& path);
    void run(); // one retro_run
    void reset() { reset_(); }
    std::vector<std::uint8_t> save();
    bool restore(std::span<const std::uint8_t> state);

    retro_system_info system_info();
    retro_system_av_info av_info();

    // The input the core reads: RetroPad buttons (RETRO_DEVICE_ID_JOYPAD_*)
    // and keyboard keys (RETROK_*) held down.
    std::set<unsigned> pad, keys;

    // What the core gave and asked.
    std::optional<retro_pixel_format> pixel_format;
    bool no_game = false;
    bool shutdown = false;
    std::vector<std::string> log;      // "LEVEL text", without the newline
    std::vector<std::string> messages; // RETRO_ENVIRONMENT_SET_MESSAGE's
    std::vector<std::uint32_t> frame;  // the last frame passed, 0xRRGGBB
    unsigned frames_passed = 0, frames_duplicated = 0;
    std::uint64_t audio_frames = 0;
    unsigned input_polls = 0;

    // Callbacks.
    static Frontend* current;
    bool environment(unsigned cmd, void* data);
    void video(const void* data, unsigned w, unsigned h, std::size_t pitch);

  private:
    template <typename F> F sym(const char* name);

    void* handle_ = nullptr;
    bool loaded_ = false;
    void (*reset_)() = nullptr;
};

} // namespace test
