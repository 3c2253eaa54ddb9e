// The headless runner on a generated data set (tests/support/demo_data.h)
// with an arbitrary key script, as `i3demo --headless --keys FILE` runs it,
// capped at 2000 ticks.
//
// Checked: a script the parser refuses ends with the usage status 2 before
// anything runs; any other run ends with the program's status 0 or 255, or
// at the tick limit, and never past it.
#include "fuzz_support.h"

#include "input/key_script.h"
#include "run/runner.h"
#include "input/key_feed.h"
#include "support/demo_data.h"

namespace {

constexpr std::uint64_t kMaxTicks = 2000;

const std::filesystem::path& data_dir() {
    static const std::filesystem::path dir = [] {
        const std::filesystem::path d = fuzz::scratch() / "data";
        std::filesystem::create_directories(d);
        test::write_demo(d);
        return d;
    }();
    return dir;
}

int run_script(std::string_view script) {
    std::vector<input::KeyEvent> events;
    try {
        events = input::parse_key_script(script, "fuzz.keys");
    } catch (const input::KeyScriptError&) {
        return 2;
    }
    pc::MachineSettings settings;
    settings.current_dir = data_dir();
    settings.max_ticks = kMaxTicks;
    pc::Machine m(settings);
    std::string console;
    m.set_console([&](std::string_view s) { console.append(s); });
    m.set_diagnostics([](std::string_view) {});
    input::schedule_script(m.keyboard(), events);
    const record::RunOutcome o = run::run_demo(m);
    FUZZ_CHECK(o.ticks <= kMaxTicks);
    if (o.stop == pc::StopReason::TickLimit) {
        FUZZ_CHECK(o.status == 0 && o.ticks == kMaxTicks);
        return 0;
    }
    FUZZ_CHECK(o.stop == pc::StopReason::None);
    return o.status;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int status = run_script(std::string_view(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(status == 0 || status == 255 || status == 2);
    return 0;
}
