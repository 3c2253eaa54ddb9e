// The demo as a libretro core plays it, apart from libretro.h's types: the
// set it plays, the run its front end steps (run/stepped_run.h), the front
// end's input handed to the run's live keys, the frame in the front end's
// pixel format, and the save states.
//
// One run() is one timer tick: after the r-th, frame() is the last frame
// the program presented, the screen of
//   i3demo --headless --keys S --max-ticks r --screenshot FILE
// on the same set, where S holds a line "r down KEY" for every input
// source first seen down at the start of run r ("r up KEY" when first seen
// up), KEY the PC key it plays, and the live keys' short-press rule for the
// pad's buttons.
#pragma once

#include "libretro/save_state.h"
#include "run/stepped_run.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace libretro {

enum class LogLevel { Info, Warn, Error };
using Log = std::function<void(LogLevel, std::string_view)>;

// The demo refused the set: what() is the one line that says why.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Session {
  public:
    static constexpr int kWidth = 320, kHeight = 200;

    // Plays the set in `set_folder` (its back.pcx and seven ACT files), or
    // the demo's own set when there is none. The program's console text
    // and the machine's reasons go to `log`, as i3demo prints them. Throws
    // Refused when the program does not start on the set.
    Session(std::optional<std::filesystem::path> set_folder, Log log);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The input sources: the pad's buttons (retro_keys.h's pad_buttons, in
    // order), then the keyboard's keys (keyboard_keys).
    static std::uint16_t sources();

    // One run: `down[i]` says whether source i is down now.
    void run(const std::vector<bool>& down);
    // The program has ended (it exited, or it did not start again after a
    // reset or a load); nothing runs any more.
    bool ended() const;
    std::uint32_t runs() const { return runs_; }

    // The frame to show, XRGB8888, kWidth x kHeight: the picture the run
    // last showed; and whether it changed since the last call.
    std::span<const std::uint32_t> frame() const { return pixels_; }
    bool take_frame_changed() { return std::exchange(frame_changed_, false); }

    // Starts the demo afresh, as at load.
    void reset();

    // Save states (save_state.h). False, with the reason logged, when the
    // state cannot be written (a session longer than a state holds) or
    // read (damaged, or of other content); a state that cannot be read
    // leaves the run as it was.
    bool save(std::span<std::uint8_t> out);
    bool load(std::span<const std::uint8_t> in);

  private:
    class Folder;

    // A fresh run of the program, started: false when it did not start.
    bool start();
    // Runs the program to run r's end, `changes` handed to its live keys at
    // the step's start.
    void step_to_run(std::uint32_t r, std::span<const InputChange> changes);
    // The run's picture as the frame, if it showed a new one.
    void take_frame();
    void note_end();

    Log log_;
    std::unique_ptr<Folder> own_set_; // the demo's own set, written out
    std::filesystem::path folder_;
    std::uint32_t content_crc_ = 0;

    std::unique_ptr<run::SteppedRun> run_;
    std::uint32_t runs_ = 0;
    std::vector<InputChange> changes_;
    std::vector<bool> down_; // each source, as last read
    bool end_noted_ = false;
    std::vector<std::string> reasons_; // the machine's lines at this start

    std::uint64_t shows_ = 0; // the run's shows, when pixels_ was taken
    std::vector<std::uint32_t> pixels_;
    bool frame_changed_ = true;
};

} // namespace libretro
