// `game15 act-info` on arbitrary bytes, text and JSON, against the demo's
// own loader.
//
// Checked: the status is 0 or 1 (1 with one line "FILE: the demo's loader
// would refuse it: ..." on standard error); the JSON report is valid JSON;
// and the verdict is the loader's: act2xms takes the file exactly when
// act-info finds nothing it would refuse.
#include "fuzz_support.h"

#include "commands.h"

#include <nlohmann/json.hpp>

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = fuzz::scratch() / "fuzz.act";
    fuzz::write_file(file, data, size);

    int status[2] = {};
    for (int json = 0; json < 2; ++json) {
        std::istringstream in;
        std::ostringstream out, err;
        content::Streams io{in, out, err};
        status[json] = tools::act_info({file.string(), json == 1}, io);
        FUZZ_CHECK(status[json] == 0 || status[json] == 1);
        const std::string e = err.str();
        if (status[json] == 0) {
            FUZZ_CHECK(e.empty());
        } else {
            FUZZ_CHECK(e.rfind(file.string() + ": the demo's loader would refuse it: ", 0) == 0);
            FUZZ_CHECK(e.find('\n') == e.size() - 1);
        }
        if (json)
            FUZZ_CHECK(nlohmann::json::accept(out.str()));
        else
            FUZZ_CHECK(!out.str().empty());
    }
    FUZZ_CHECK(status[0] == status[1]);

    fuzz::ProgramMachine pm;
    FUZZ_CHECK(pm.run([] { game15::game_xms(500); }) == std::nullopt);
    game15::xms_ptr = game15::kActAreaStart;
    const std::optional<int> loaded = pm.run([] { game15::act2xms("fuzz.act", 1); });
    FUZZ_CHECK(loaded.has_value() == (status[0] == 1));
    return 0;
}
