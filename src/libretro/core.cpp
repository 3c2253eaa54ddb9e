// The libretro API (libretro.h) over a Session: the front end calls
// retro_run once per timer tick, and every call returns.
#include "libretro/retro_keys.h"
#include "libretro/session.h"

#include <libretro.h>

#include <cstdarg>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

using libretro::LogLevel;
using libretro::Session;

// The timer's input clock over its full 16-bit count: about 18.2 runs a second, one for each timer
// tick.
constexpr double kFps = 1193182.0 / 65536.0;
constexpr unsigned kSampleRate = 44100;

retro_environment_t environ_cb = nullptr;
retro_video_refresh_t video_cb = nullptr;
retro_audio_sample_t audio_cb = nullptr;
retro_audio_sample_batch_t audio_batch_cb = nullptr;
retro_input_poll_t input_poll_cb = nullptr;
retro_input_state_t input_state_cb = nullptr;
retro_log_printf_t log_cb = nullptr;

// Null whenever no run is loaded, after a refused load or after a failure; the entry points that
// use it test for that first.
std::unique_ptr<Session> g_session;
bool g_can_dupe = false;
bool g_shutdown_asked = false;
// Counted from the start of the run, and compared in send_silence with what the session's run
// count calls for.
std::uint64_t g_samples_sent = 0; // silence, frames of stereo samples
// One flag per input source, pad buttons first and then keyboard keys, in the order of their
// tables. Session::run reads it by position.
std::vector<bool> g_down;

void log_line(LogLevel level, std::string_view line) {
    const int n = static_cast<int>(line.size());
    if (log_cb) {
        const retro_log_level l = level == LogLevel::Error  ? RETRO_LOG_ERROR
                                  : level == LogLevel::Warn ? RETRO_LOG_WARN
                                                            : RETRO_LOG_INFO;
        // A string_view need not end in a null byte, so the length goes along as the precision.
        log_cb(l, "[i3demo] %.*s\n", n, line.data());
    } else {
        std::fprintf(stderr, "i3demo: %.*s\n", n, line.data());
    }
}

void on_screen(const std::string& text) {
    if (!environ_cb) return;
    // 300 of the front end's frames: five seconds at 60 Hz.
    const retro_message msg{text.c_str(), 300};
    environ_cb(RETRO_ENVIRONMENT_SET_MESSAGE, const_cast<retro_message*>(&msg));
}

void ask_shutdown() {
    // retro_run asks again on every call once the run has ended; the flag lets only the first
    // request through until a load, reset, restored state or deinit clears it.
    if (g_shutdown_asked || !environ_cb) return;
    g_shutdown_asked = true;
    environ_cb(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
}

// Something the program's run threw that is neither its exit nor a host
// stop (memory exhausted): said once, and the front end asked to close.
void fail(const std::exception& e) {
    log_line(LogLevel::Error, std::string("the run failed: ") + e.what());
    // Dropping the session keeps later calls away from a run that broke off midway. They find a
    // null pointer and do nothing with it.
    g_session.reset();
    ask_shutdown();
}

void read_input() {
    const auto pads = libretro::pad_buttons();
    const auto keys = libretro::keyboard_keys();
    // All keys start as up, so without an input callback the run simply sees nothing pressed.
    g_down.assign(Session::sources(), false);
    if (!input_state_cb) return;
    if (input_poll_cb) input_poll_cb();
    for (std::size_t i = 0; i < pads.size(); ++i)
        g_down[i] = input_state_cb(0, RETRO_DEVICE_JOYPAD, 0, pads[i].id) != 0;
    for (std::size_t i = 0; i < keys.size(); ++i)
        g_down[pads.size() + i] = input_state_cb(0, RETRO_DEVICE_KEYBOARD, 0, keys[i].code) != 0;
}

// Works from the total number of runs instead of adding a rounded amount each time, so that
// rounding never piles up. One run is about 2422.21 samples: after 4 runs 9688 are due, after 5
// runs 12111, so the fifth sends 2423 where the first sent 2422. The product fits 64 bits for
// every 32-bit run count.
void send_silence(std::uint32_t runs) {
    // The samples due by the end of this run, at the timer's rate.
    const std::uint64_t due = std::uint64_t{runs} * kSampleRate * 65536 / 1193182;
    // Room for 4096 stereo frames, two values each; the loop cuts longer stretches into pieces of
    // that size.
    static std::int16_t zeros[2 * 4096] = {};
    while (g_samples_sent < due) {
        const std::uint64_t n = std::min<std::uint64_t>(due - g_samples_sent, 4096);
        if (audio_batch_cb)
            audio_batch_cb(zeros, static_cast<std::size_t>(n));
        else if (audio_cb)
            for (std::uint64_t i = 0; i < n; ++i)
                audio_cb(0, 0);
        g_samples_sent += n;
    }
}

void show_frame() {
    if (!video_cb) return;
    if (!g_session) {
        // A null picture asks the front end to repeat its last one, which is allowed only if it
        // said it can. Otherwise nothing is shown here, as there is no frame to send.
        if (g_can_dupe) video_cb(nullptr, Session::kWidth, Session::kHeight, 0);
        return;
    }
    const bool changed = g_session->take_frame_changed();
    if (!changed && g_can_dupe) {
        video_cb(nullptr, Session::kWidth, Session::kHeight, Session::kWidth * 4u);
        return;
    }
    // Also reached with an unchanged frame when the front end cannot repeat one. The pitch is in
    // bytes, four to a pixel, to match XRGB8888.
    video_cb(g_session->frame().data(), Session::kWidth, Session::kHeight, Session::kWidth * 4u);
}

} // namespace

extern "C" {

RETRO_API unsigned retro_api_version(void) {
    return RETRO_API_VERSION;
}

// The front end calls this before retro_init, so nothing here may rely on other set-up. Declaring
// support for no game is what lets retro_load_game be called with a null game.
RETRO_API void retro_set_environment(retro_environment_t cb) {
    environ_cb = cb;
    bool no_game = true;
    cb(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &no_game);
    retro_log_callback logging{};
    // Without a log interface log_cb stays null and log_line writes to stderr.
    log_cb = cb(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &logging) ? logging.log : nullptr;
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t cb) {
    video_cb = cb;
}
RETRO_API void retro_set_audio_sample(retro_audio_sample_t cb) {
    audio_cb = cb;
}
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb) {
    audio_batch_cb = cb;
}
RETRO_API void retro_set_input_poll(retro_input_poll_t cb) {
    input_poll_cb = cb;
}
RETRO_API void retro_set_input_state(retro_input_state_t cb) {
    input_state_cb = cb;
}

RETRO_API void retro_init(void) {}

RETRO_API void retro_deinit(void) {
    g_session.reset();
    g_shutdown_asked = false;
}

RETRO_API void retro_get_system_info(retro_system_info* info) {
    *info = {};
    info->library_name = "i3demo";
    info->library_version = I3_VERSION;
    info->valid_extensions = "pcx";
    // The set is found through the folder of the file, so the core needs a path and not the file's
    // contents.
    info->need_fullpath = true;
    info->block_extract = true;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info* info) {
    *info = {};
    info->geometry.base_width = info->geometry.max_width = Session::kWidth;
    info->geometry.base_height = info->geometry.max_height = Session::kHeight;
    // The shape of the picture on the screen, given apart from the width and height in pixels.
    info->geometry.aspect_ratio = 4.0f / 3.0f;
    info->timing.fps = kFps;
    info->timing.sample_rate = kSampleRate;
}

RETRO_API void retro_set_controller_port_device(unsigned, unsigned) {}

// The old session goes first, so a load that fails leaves none behind. Then come the pixel format,
// without which no frame could be shown, the input names, the folder and at last the session. Each
// refusal returns false, with its reason in the log.
RETRO_API bool retro_load_game(const retro_game_info* game) {
    g_session.reset();
    g_shutdown_asked = false;
    g_samples_sent = 0;
    retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
    if (!environ_cb || !environ_cb(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
        log_line(LogLevel::Error, "the front end cannot show XRGB8888 pictures");
        return false;
    }
    if (!environ_cb(RETRO_ENVIRONMENT_GET_CAN_DUPE, &g_can_dupe)) g_can_dupe = false;

    std::vector<retro_input_descriptor> descriptors;
    for (const libretro::PadButton& b : libretro::pad_buttons())
        descriptors.push_back({0, RETRO_DEVICE_JOYPAD, 0, b.id, b.what});
    // The list carries no length; an entry with a null description ends it.
    descriptors.push_back({0, 0, 0, 0, nullptr});
    environ_cb(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, descriptors.data());

    std::optional<std::filesystem::path> folder;
    // With no game, `folder` stays empty and the session is made without one.
    if (game) {
        if (!game->path) {
            log_line(LogLevel::Error, "the core plays a set's back.pcx by its path");
            return false;
        }
        const std::filesystem::path path(game->path);
        if (path.filename() != "back.pcx") {
            const std::string line = "i3demo could not start: " + path.string() +
                                     " is not a set's back.pcx; load the back.pcx of the folder "
                                     "that holds the set's seven ACT files";
            log_line(LogLevel::Error, line);
            on_screen(line);
            return false;
        }
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
        // If the path cannot be made absolute, it is used as given. /sets/a/back.pcx yields
        // /sets/a.
        folder = (ec ? path : absolute).parent_path();
    }
    try {
        g_session = std::make_unique<Session>(folder, log_line);
    } catch (const libretro::Refused& e) {
        // Shown as it stands, while other exceptions get "could not start" put in front.
        log_line(LogLevel::Error, e.what());
        on_screen(e.what());
        return false;
    } catch (const std::exception& e) {
        log_line(LogLevel::Error, std::string("i3demo could not start: ") + e.what());
        on_screen(std::string("i3demo could not start: ") + e.what());
        return false;
    }
    return true;
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) {
    return false;
}

RETRO_API void retro_unload_game(void) {
    g_session.reset();
}

RETRO_API void retro_reset(void) {
    if (!g_session) return;
    g_shutdown_asked = false;
    // The sample count has to start over together with the run; left high, it would keep
    // send_silence quiet until the new run caught up.
    g_samples_sent = 0;
    try {
        g_session->reset();
    } catch (const std::exception& e) {
        fail(e);
    }
}

// Input is read first, so that this run already sees it, and the picture and sound follow from the
// run's result. The session is tested again after the run because fail() may have dropped it; then
// no sound is sent and the front end is asked to close.
RETRO_API void retro_run(void) {
    read_input();
    if (g_session) {
        try {
            g_session->run(g_down);
        } catch (const std::exception& e) {
            fail(e);
        }
    }
    show_frame();
    if (g_session) send_silence(g_session->runs());
    if (!g_session || g_session->ended()) ask_shutdown();
}

RETRO_API size_t retro_serialize_size(void) {
    return libretro::kStateBytes;
}

RETRO_API bool retro_serialize(void* data, size_t size) {
    if (!g_session || !data) return false;
    return g_session->save({static_cast<std::uint8_t*>(data), size});
}

RETRO_API bool retro_unserialize(const void* data, size_t size) {
    if (!g_session) return false;
    try {
        const bool loaded =
            g_session->load({static_cast<const std::uint8_t*>(data), data ? size : 0});
        if (loaded) {
            // The restored run may be one that has not ended, so its own end must be able to ask
            // for the shutdown again.
            g_shutdown_asked = false;
            // Moves the sample count to where the restored run stands, by the formula of
            // send_silence: a state saved after 5 runs gives 12111. With the old count, a step
            // back would bring no sound for a while and a jump ahead would send the whole gap at
            // once.
            g_samples_sent = g_session->runs() * std::uint64_t{kSampleRate} * 65536 / 1193182;
        }
        return loaded;
    } catch (const std::exception& e) {
        fail(e);
        return false;
    }
}

RETRO_API void retro_cheat_reset(void) {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}
RETRO_API unsigned retro_get_region(void) {
    return RETRO_REGION_NTSC;
}
RETRO_API void* retro_get_memory_data(unsigned) {
    return nullptr;
}
RETRO_API size_t retro_get_memory_size(unsigned) {
    return 0;
}

} // extern "C"
