/*
 * Plays the demo one timer tick at a time and keeps a numbered record of the input changes it was
 * given. The constructor settles the folder of the set, takes its checksum and starts a machine on
 * it; each run then turns the front end's held inputs into changes, steps the machine to the
 * tick's end and converts the picture if a new one was shown. A save writes out that record, and a
 * load starts a fresh machine and feeds the record back to it.
 */
#include "libretro/session.h"

#include "input/live_keys.h"
#include "libretro/retro_keys.h"
#include "record/crc32.h"
#include "set/build_set.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace libretro {

namespace fs = std::filesystem;

namespace {

// The set's files in the order the program loads them.
constexpr const char* kSetFiles[] = {"back.pcx", "z0.act", "z1.act", "z2.act",
                                     "z3.act",   "z4.act", "zz.act", "z5.act"};

// How much of each file the content's CRC reads: a set's files are tens of
// kilobytes; a huge one is told apart by its first bytes and its length.
constexpr std::size_t kCrcBytes = 16u << 20;

// Chains one CRC through the files in load order, each file's data followed by its length. The
// length marks where a file ends, so bytes moved from one file to its neighbour change the input
// to the sum. A file that cannot be opened or sized adds only a length of 0.
std::uint32_t content_crc(const fs::path& folder) {
    std::uint32_t crc = 0;
    std::vector<char> buf(64 * 1024);
    for (const char* name : kSetFiles) {
        std::ifstream in(folder / name, std::ios::binary);
        std::size_t total = 0;
        while (in && total < kCrcBytes) {
            in.read(buf.data(),
                    static_cast<std::streamsize>(std::min(buf.size(), kCrcBytes - total)));
            // The last read usually comes up short and fails the stream, which ends the loop;
            // gcount still tells how many bytes it delivered.
            const auto n = static_cast<std::size_t>(in.gcount());
            crc = record::crc32(crc, reinterpret_cast<const std::uint8_t*>(buf.data()), n);
            total += n;
        }
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(folder / name, ec);
        const std::uint64_t length = ec ? 0 : size;
        std::uint8_t bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<std::uint8_t>(length >> (8 * i));
        crc = record::crc32(crc, bytes, sizeof bytes);
    }
    return crc;
}

// The last cycle of run r is the one before tick r + 1 is due, so run 1 stops just short of tick
// 2. The sum is widened first so that it cannot wrap.
pc::Cycles end_of_run(std::uint32_t r) {
    return pc::tick_due(std::uint64_t{r} + 1) - 1;
}

} // namespace

// The demo's own set, built from the compiled-in sources as game15
// build-set builds it, in a private folder removed with the session.
class Session::Folder {
  public:
    Folder() {
        const std::string pattern = (fs::temp_directory_path() / "i3demo-libretro-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable copy with a terminator.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data()))
            throw std::runtime_error("cannot make a folder for the demo's own set in " +
                                     fs::temp_directory_path().string() + " (" +
                                     std::strerror(errno) + ")");
        path_ = name.data();
        // An empty folder: every file comes from the demo's own set.
        std::ostringstream notes;
        const content::BuiltSet set =
            content::build_set_files(path_.string(), std::nullopt, "", notes);
        for (const content::BuiltFile& f : set.files) {
            std::ofstream out(path_ / f.name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(f.bytes.data()),
                      static_cast<std::streamsize>(f.bytes.size()));
            // Flushing here brings out write errors, such as a full disk, while they can still be
            // reported; a failed open shows up here too.
            if (!out.flush())
                throw std::runtime_error((path_ / f.name).string() + ": cannot be written");
        }
    }
    ~Folder() {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

Session::Session(std::optional<fs::path> set_folder, Log log)
    : log_(std::move(log)), down_(sources(), false),
      pixels_(static_cast<std::size_t>(kWidth) * kHeight, 0xFF000000u) {
    if (set_folder) {
        folder_ = *set_folder;
    } else {
        own_set_ = std::make_unique<Folder>();
        folder_ = own_set_->path();
    }
    // Needs folder_ to be settled; load later compares this value with the one in a state.
    content_crc_ = content_crc(folder_);
    if (!start()) {
        const std::string where = set_folder ? " on the set in " + folder_.string() : "";
        std::string line = "i3demo could not start" + where + ": ";
        line +=
            reasons_.empty() ? std::string("the program stopped at start-up") : reasons_.front();
        throw Refused(line);
    }
    take_frame();
}

// The run goes before any member does, because its callbacks use log_ and reasons_, and reasons_
// would otherwise be destroyed ahead of it.
Session::~Session() {
    run_.reset();
}

std::uint16_t Session::sources() {
    return static_cast<std::uint16_t>(pad_buttons().size() + keyboard_keys().size());
}

bool Session::start() {
    // The old program unwinds before the new one loads: the library's
    // globals are one program's.
    run_.reset();
    // Cleared only after the old run is gone, so that reasons_ holds just the lines of this start.
    reasons_.clear();
    end_noted_ = false;
    pc::MachineSettings settings;
    settings.current_dir = folder_;
    run_ = std::make_unique<run::SteppedRun>(settings);
    pc::Machine& m = run_->machine();
    // Trims line ends and outer spaces, so " Hello \r\n" is logged as "Hello" and a blank line not
    // at all.
    m.set_console([this](std::string_view text) {
        std::string_view t = text;
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' '))
            t.remove_suffix(1);
        while (!t.empty() && t.front() == ' ')
            t.remove_prefix(1);
        if (!t.empty()) log_(LogLevel::Info, t);
    });
    m.set_diagnostics([this](std::string_view line) {
        reasons_.emplace_back(line);
        log_(LogLevel::Error, line);
    });
    // The new run counts its shows from its own beginning, so the count seen last must not carry
    // over.
    shows_ = 0;
    return run_->step_to(0);
}

void Session::take_frame() {
    if (!run_ || run_->shows() == shows_) return;
    shows_ = run_->shows();
    const record::ScreenFrame& f = run_->screen();
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        // The palette holds three bytes per colour: pixel value 5 reads bytes 15 to 17, and 255,
        // 128, 0 become 0xFFFF8000.
        const std::uint8_t* rgb = &f.palette[3u * f.pixels[i]];
        pixels_[i] =
            0xFF000000u | std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
    }
    frame_changed_ = true;
}

// Needs a run in place. The lambda copies the span and not the changes, so the caller's array has
// to live until the step returns.
void Session::step_to_run(std::uint32_t r, std::span<const InputChange> changes) {
    run_->step_to(end_of_run(r), [changes](input::LiveKeys& live) {
        const auto pads = pad_buttons();
        for (const InputChange& c : changes) {
            // Undoes the numbering of sources(): with seven buttons, source 9 is keyboard entry 2,
            // "kp2".
            if (c.source < pads.size())
                live.pad_control(0, pads[c.source].control, c.down);
            else
                live.host_key(*keyboard_keys()[c.source - pads.size()].key, c.down);
        }
    });
}

bool Session::ended() const {
    return !run_ || run_->ended();
}

// Logs the end once per start, as start() clears end_noted_; the outcome is read only after the
// run has ended.
void Session::note_end() {
    if (end_noted_ || !run_ || !run_->ended()) return;
    end_noted_ = true;
    const record::RunOutcome& o = *run_->outcome();
    log_(LogLevel::Info, "the demo ended at tick " + std::to_string(o.ticks) + " (status " +
                             std::to_string(o.status) + ")");
}

void Session::run(const std::vector<bool>& down) {
    if (ended()) return;
    // Counted before the changes are stamped, so the first run is 1; decode_state refuses run 0.
    ++runs_;
    std::vector<InputChange> now;
    // Sources beyond the end of a shorter `down` keep their last value.
    for (std::uint16_t s = 0; s < sources() && s < down.size(); ++s) {
        // Recording only differences makes each source alternate between press and release, which
        // decode_state insists on.
        if (down[s] == down_[s]) continue;
        down_[s] = down[s];
        const InputChange c{runs_, s, down[s]};
        // Kept for the save states, up to one more than a state holds (a
        // longer session plays on, without states).
        if (changes_.size() <= kMaxChanges) changes_.push_back(c);
        now.push_back(c);
    }
    step_to_run(runs_, now);
    take_frame();
    note_end();
}

void Session::reset() {
    runs_ = 0;
    changes_.clear();
    // A key still held across the reset counts as a new press in the next run().
    down_.assign(sources(), false);
    if (!start()) note_end();
    take_frame();
}

bool Session::save(std::span<std::uint8_t> out) {
    const SaveState s{content_crc_, runs_, changes_};
    if (encode_state(s, out)) return true;
    log_(LogLevel::Warn, "no save state: the session is longer than a state holds (" +
                             std::to_string(kMaxRuns) + " ticks, " + std::to_string(kMaxChanges) +
                             " input changes)");
    return false;
}

bool Session::load(std::span<const std::uint8_t> in) {
    std::string why;
    // Everything that can refuse the state happens before start() drops the current run.
    std::optional<SaveState> s = decode_state(in, sources(), why);
    if (s && s->content_crc != content_crc_) {
        why = "a save state of other content than " + folder_.string();
        s.reset();
    }
    if (!s) {
        log_(LogLevel::Error, "the save state was not loaded: " + why);
        return false;
    }
    // The run replayed from its start: from each run with changes up to the
    // run before the next one in one step, those changes handed over at
    // the step's start (the live keys give what they held back at its own
    // cycle).
    bool running = start();
    const std::span<const InputChange> all = s->changes;
    std::size_t i = 0;
    // With changes at runs 3, 3 and 7 and 10 runs in all, the steps end at run 2 with no changes,
    // at run 6 with the first two and at run 10 with the third. Each step advances by at least one
    // run because decode_state has made sure that the runs do not decrease.
    for (std::uint32_t done = 0; running && done < s->runs;) {
        std::size_t j = i;
        while (j < all.size() && all[j].run == done + 1)
            ++j;
        const std::uint32_t last = j < all.size() ? all[j].run - 1 : s->runs;
        step_to_run(last, all.subspan(i, j - i));
        running = !run_->ended();
        done = last;
        i = j;
    }
    take_frame();
    // Set even if the replay showed nothing new, so the front end takes the picture again after a
    // load.
    frame_changed_ = true;

    runs_ = s->runs;
    // `all` views this vector, so it is moved only once the replay is over.
    changes_ = std::move(s->changes);
    down_.assign(sources(), false);
    // The last change of each source wins, which leaves what was held at the save; the next run()
    // compares the front end's input with that.
    for (const InputChange& c : changes_)
        down_[c.source] = c.down;
    note_end();
    return true;
}

} // namespace libretro
