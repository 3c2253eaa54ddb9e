/*
 * A small libretro front end for tests: it loads a core as a shared library, hands it callbacks
 * and records what the core sends back. The callbacks carry no user pointer, so they reach the
 * instance through one static pointer, which is why only one front end may live at a time. The
 * constructor registers the callbacks and initialises the core; load() comes next, then run(),
 * during which the core reads the held pad and keyboard sets and delivers picture and sound. The
 * destructor takes the same steps back.
 */
#include "libretro/frontend.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

namespace test {

Frontend* Frontend::current = nullptr;

namespace {

bool on_environment(unsigned cmd, void* data) {
    return Frontend::current->environment(cmd, data);
}

void on_video(const void* data, unsigned w, unsigned h, std::size_t pitch) {
    Frontend::current->video(data, w, h, pitch);
}

void on_audio(std::int16_t, std::int16_t) {
    ++Frontend::current->audio_frames;
}

// Samples are interleaved left and right, so a batch of 100 frames holds 200 values. Returning the
// full count tells the core that all were taken.
std::size_t on_audio_batch(const std::int16_t* data, std::size_t frames) {
    for (std::size_t i = 0; i < 2 * frames; ++i)
        EXPECT_EQ(data[i], 0) << "silence";
    Frontend::current->audio_frames += frames;
    return frames;
}

void on_poll() {
    ++Frontend::current->input_polls;
}

// Only the first port and index answer; an id reads as pressed while it is in the held set for its
// device.
std::int16_t on_input(unsigned port, unsigned device, unsigned index, unsigned id) {
    const Frontend& f = *Frontend::current;
    if (port != 0 || index != 0) return 0;
    if (device == RETRO_DEVICE_JOYPAD) return f.pad.count(id) ? 1 : 0;
    if (device == RETRO_DEVICE_KEYBOARD) return f.keys.count(id) ? 1 : 0;
    return 0;
}

// Text beyond 2047 characters is cut, and one trailing newline is dropped. The level becomes a
// prefix, so a test can look for lines that start with ERROR.
void on_log(retro_log_level level, const char* fmt, ...) {
    char line[2048];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    std::string s = line;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    static const char* const names[] = {"DEBUG", "INFO", "WARN", "ERROR"};
    // The mask keeps the index within the four names.
    Frontend::current->log.push_back(std::string(names[level & 3]) + " " + s);
}

} // namespace

// The cast is unchecked, so F must match the exported function's exact signature.
template <typename F> F Frontend::sym(const char* name) {
    void* p = dlsym(handle_, name);
    if (!p) throw std::runtime_error(std::string("the core has no ") + name);
    return reinterpret_cast<F>(p);
}

Frontend::Frontend(const std::string& core_path) {
    if (current) throw std::logic_error("one front end at a time");
    handle_ = dlopen(core_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(dlerror());
    // Set before the callbacks are registered, since a core may call the environment callback from
    // within retro_set_environment.
    current = this;
    if (sym<unsigned (*)()>("retro_api_version")() != RETRO_API_VERSION)
        throw std::runtime_error("another libretro API");
    sym<void (*)(retro_environment_t)>("retro_set_environment")(on_environment);
    sym<void (*)(retro_video_refresh_t)>("retro_set_video_refresh")(on_video);
    sym<void (*)(retro_audio_sample_t)>("retro_set_audio_sample")(on_audio);
    sym<void (*)(retro_audio_sample_batch_t)>("retro_set_audio_sample_batch")(on_audio_batch);
    sym<void (*)(retro_input_poll_t)>("retro_set_input_poll")(on_poll);
    sym<void (*)(retro_input_state_t)>("retro_set_input_state")(on_input);
    sym<void (*)()>("retro_init")();
    reset_ = sym<void (*)()>("retro_reset");
}

// A game is unloaded only if loading succeeded, and before deinit. The static pointer is cleared
// last because the core may still log or call back while it shuts down.
Frontend::~Frontend() {
    if (loaded_) sym<void (*)()>("retro_unload_game")();
    sym<void (*)()>("retro_deinit")();
    dlclose(handle_);
    current = nullptr;
}

// Without a path the core gets a null game, libretro's way to start with no content. The path
// pointer borrows the caller's string, which outlives the call.
bool Frontend::load(const std::optional<std::string>& path) {
    retro_game_info game{};
    if (path) game.path = path->c_str();
    loaded_ = sym<bool (*)(const retro_game_info*)>("retro_load_game")(path ? &game : nullptr);
    return loaded_;
}

void Frontend::run() {
    sym<void (*)()>("retro_run")();
}

// The core states the size first, then fills the buffer; an empty result means that it refused.
std::vector<std::uint8_t> Frontend::save() {
    std::vector<std::uint8_t> state(sym<std::size_t (*)()>("retro_serialize_size")());
    if (!sym<bool (*)(void*, std::size_t)>("retro_serialize")(state.data(), state.size()))
        return {};
    return state;
}

bool Frontend::restore(std::span<const std::uint8_t> state) {
    return sym<bool (*)(const void*, std::size_t)>("retro_unserialize")(state.data(), state.size());
}

retro_system_info Frontend::system_info() {
    retro_system_info info{};
    sym<void (*)(retro_system_info*)>("retro_get_system_info")(&info);
    return info;
}

retro_system_av_info Frontend::av_info() {
    retro_system_av_info info{};
    sym<void (*)(retro_system_av_info*)>("retro_get_system_av_info")(&info);
    return info;
}

// Returning true tells the core that a command is supported; commands not listed are declined with
// false.
bool Frontend::environment(unsigned cmd, void* data) {
    switch (cmd) {
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
        no_game = *static_cast<const bool*>(data);
        return true;
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
        static_cast<retro_log_callback*>(data)->log = on_log;
        return true;
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
        pixel_format = *static_cast<const retro_pixel_format*>(data);
        return true;
    // With this granted the core may pass a null picture for an unchanged frame, which video()
    // counts as a duplicate.
    case RETRO_ENVIRONMENT_GET_CAN_DUPE:
        *static_cast<bool*>(data) = true;
        return true;
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
        return true;
    case RETRO_ENVIRONMENT_SET_MESSAGE:
        messages.emplace_back(static_cast<const retro_message*>(data)->msg);
        return true;
    case RETRO_ENVIRONMENT_SHUTDOWN:
        shutdown = true;
        return true;
    default:
        return false;
    }
}

// On a duplicate the stored frame stays as it was, so tests can compare it after any run.
void Frontend::video(const void* data, unsigned w, unsigned h, std::size_t pitch) {
    EXPECT_EQ(w, 320u);
    EXPECT_EQ(h, 200u);
    if (!data) {
        ++frames_duplicated;
        return;
    }
    ++frames_passed;
    frame.assign(static_cast<std::size_t>(w) * h, 0);
    // The pitch is in bytes and may exceed the visible width, so rows are stepped in bytes: at a
    // pitch of 1280, row 2 starts at byte 2560.
    for (unsigned y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(data) + y * pitch);
        // The top byte of XRGB8888 carries no colour, so it is masked off to keep it out of
        // comparisons.
        for (unsigned x = 0; x < w; ++x)
            frame[y * w + x] = row[x] & 0xFFFFFFu;
    }
}

} // namespace test
