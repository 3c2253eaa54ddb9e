/*
 * Builds a run's machine and key feed and hands the key script to one of them, depending on the
 * clock.
 */
#include "run/demo_run.h"

#include <utility>

namespace run {

namespace {
// Empties the script only in real time; on the virtual clock it must stay filled for the
// constructor body to schedule.
std::vector<input::KeyEvent> live_part(pc::ClockMode clock, std::vector<input::KeyEvent>& script) {
    return clock == pc::ClockMode::RealTime ? std::move(script) : std::vector<input::KeyEvent>{};
}
} // namespace

DemoRun::DemoRun(const pc::MachineSettings& settings, std::vector<input::KeyEvent> script,
                 input::KeyLog* log)
    : machine_(settings), keys_(machine_.keyboard(), live_part(settings.clock, script), log) {
    if (settings.clock == pc::ClockMode::Virtual)
        input::schedule_script(machine_.keyboard(), script);
}

} // namespace run
