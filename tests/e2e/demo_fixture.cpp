/*
 * Runs i3demo headless on a data set and key script written afresh into the test's temporary
 * folder, then returns the process result together with the parsed trace, from which a tail can be
 * cut.
 */
#include "e2e/demo_fixture.h"

#include <fstream>

namespace test {

DemoRun::Result DemoRun::run(const std::string& keys, std::uint64_t max_ticks,
                             std::vector<std::string> extra) {
    write_demo(dir.path(), data);
    const auto keys_path = dir.path() / "keys.txt";
    const auto trace_path = dir.path() / "trace.txt";
    std::ofstream(keys_path) << keys;
    std::vector<std::string> argv = {bin_path("i3demo").string(), "--headless", "--dir",
                                     dir.path().string(),         "--keys",     keys_path.string(),
                                     "--trace",                   trace_path.string(),
                                     "--max-ticks",               std::to_string(max_ticks)};
    argv.insert(argv.end(), extra.begin(), extra.end());
    Result r;
    r.process = run_process(argv);
    r.trace = parse_trace(read_file(trace_path));
    return r;
}

std::vector<TraceFrame> DemoRun::from_act(const Trace& t, int act) {
    std::vector<TraceFrame> out;
    bool on = false;
    for (const TraceFrame& f : t.frames) {
        // Once set, `on` stays set: acts 5, 6, 7 cut at 6 give 6, 7. An act that never appears
        // gives an empty list.
        on = on || f.act == act;
        if (on) out.push_back(f);
    }
    return out;
}

} // namespace test
