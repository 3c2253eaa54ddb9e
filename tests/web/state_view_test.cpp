// The state panel's reading of the machine and the library, on whole runs of
// the demo program (virtual clock) over the test data set.
#include "game15/game15.h"
#include "record/crc32.h"
#include "run/runner.h"
#include "pc/keytable.h"
#include "pc/machine.h"
#include "support/demo_data.h"
#include "support/fixture.h"
#include "web/state_view.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// The state as the page reads it: JSON, written exactly as a JSON library
// writes the same members in the same order (compact, escaped, no spaces).
Json read_state(pc::Machine& m) {
    const std::string text = web::state_json(m);
    EXPECT_EQ(nlohmann::ordered_json::parse(text).dump(), text);
    return Json::parse(text);
}

const pc::KeyDef& key(std::string_view name) {
    return *pc::key_by_name(name);
}

// The test data set with a long walk: act 2 is 3 frames of 10 ticks, each
// tick moving 3 left and 2 down.
class StateView : public ::testing::Test {
  protected:
    StateView() {
        test::DemoData data;
        data.acts[2] = test::simple_act(2, 3, 10, -3, 2);
        test::write_demo(dir.path(), data);
    }

    pc::MachineSettings settings(std::uint64_t max_ticks) const {
        pc::MachineSettings s;
        s.current_dir = dir.path();
        s.max_ticks = max_ticks;
        return s;
    }

    test::TempDir dir;
};

TEST_F(StateView, AWalkWithKeypadFourHeld) {
    pc::Machine m(settings(40));
    // Keypad 4 down with tick 30, after a grey Left tapped with tick 20.
    m.keyboard().key_down(pc::tick_due(20), key("left"));
    m.keyboard().key_up(pc::tick_due(21), key("left"));
    m.keyboard().key_down(pc::tick_due(30), key("kp4"));
    run::run_demo(m);
    const Json s = read_state(m);

    EXPECT_EQ(s["ticks"], 40);
    // The BIOS's count: every tick went through its handler.
    EXPECT_EQ(s["bios_ticks"], 40);
    EXPECT_EQ(s["timer_ok"], 0) << "the last tick's Dly_time took the flag";

    ASSERT_EQ(s["keys"].size(), 1u);
    EXPECT_EQ(s["keys"][0]["code"], 0x4B);
    EXPECT_EQ(s["keys"][0]["name"], "kp4");
    EXPECT_EQ(s["keys"][0]["grey"], "left");
    // Left's four bytes, keypad 4's make and its repeats from 500 ms on.
    EXPECT_EQ(s["port60"], (Json{0xE0, 0x4B, 0xE0, 0xCB, 0x4B, 0x4B, 0x4B}));
    // The program's handler empties the buffer before the BIOS's stores the
    // key: one word, keypad 4 (scan 4Bh, ASCII '4' with Num Lock off: 0).
    const Json& kbd = s["kbd"];
    EXPECT_EQ(kbd["tail"].get<int>(), kbd["head"].get<int>() + 2);
    ASSERT_EQ(kbd["words"].size(), 16u);
    EXPECT_EQ(kbd["words"][(kbd["head"].get<std::size_t>() - 0x1E) / 2], 0x4B00);

    const Json& act = s["act"];
    EXPECT_EQ(act["act_no"], 2);
    EXPECT_EQ(act["frames"], 3);
    EXPECT_EQ(act["dx"], -3);
    EXPECT_EQ(act["dy"], 2);
    EXPECT_EQ(act["frm"], game15::_Frm);
    EXPECT_EQ(act["rpt_cnt"], game15::Rpt_cnt);
    EXPECT_EQ(act["rpt"], game15::_Rpt);
    EXPECT_EQ(act["bptr"], game15::Bptr);
    EXPECT_EQ(act["ax"], game15::ax);
    EXPECT_EQ(act["ay"], game15::ay);
    EXPECT_GT(act["ay"], 50 + 2 * 5) << "the walk went down";

    for (const Json& v : s["vectors"]) {
        EXPECT_EQ(v["owner"], "program") << "vector " << v["n"];
        const pc::FarPtr at = m.vector(static_cast<std::uint8_t>(v["n"].get<int>()));
        EXPECT_EQ(v["seg"], pc::far_segment(at));
        EXPECT_EQ(v["off"], pc::far_offset(at));
    }
    EXPECT_EQ(s["vectors"][0]["n"], 0x09);
    EXPECT_EQ(s["vectors"][1]["n"], 0x1C);

    // The block: the one the driver holds, 500 KB; page 0, then the acts
    // back to back from 100 000, each its file's data rounded as stored.
    const std::vector<std::uint16_t> live = m.xms().live_handles();
    ASSERT_EQ(live.size(), 1u);
    const Json& xms = s["xms"];
    EXPECT_EQ(xms["handle"], live[0]);
    EXPECT_EQ(xms["size"], 500 * 1024);
    EXPECT_EQ(xms["page0"], (Json{{"at", 0}, {"len", 64000}}));
    ASSERT_EQ(xms["acts"].size(), 7u);
    std::uint32_t at = 100000;
    for (int n = 0; n < 7; ++n) {
        const Json& a = xms["acts"][static_cast<std::size_t>(n)];
        const auto data = static_cast<std::uint32_t>(
            std::filesystem::file_size(dir.path() / test::kActFiles[n]) - 128);
        EXPECT_EQ(a["n"], n);
        EXPECT_EQ(a["at"], at) << "act " << n;
        EXPECT_EQ(a["len"], (data & ~0xFu) + 16) << "act " << n;
        at += (data & ~0xFu) + 16;
    }
    EXPECT_EQ(xms["cursor"], at);

    // The DAC: the picture's palette, as 6-bit values.
    EXPECT_EQ(s["mode"], 0x13);
    const std::string dac = s["dac"];
    ASSERT_EQ(dac.size(), 256u * 6);
    for (int i : {0, 1, 100, 255}) {
        char want[7];
        std::snprintf(want, sizeof want, "%02x%02x%02x", (i & 0xFF) >> 2, (255 - i) >> 2,
                      (2 * i & 0xFF) >> 2);
        EXPECT_EQ(dac.substr(static_cast<std::size_t>(i) * 6, 6), want) << "colour " << i;
    }
}

TEST_F(StateView, BeforeTheProgramAndAfterItsEnd) {
    pc::Machine m(settings(200));
    pc::CurrentMachine current(m);
    game15::load_program();
    Json s = read_state(m);
    EXPECT_EQ(s["vectors"][0]["owner"], "bios");
    EXPECT_EQ(s["vectors"][1]["owner"], "bios");
    EXPECT_EQ(s["xms"]["handle"], 0);
    EXPECT_TRUE(s["xms"]["size"].is_null());
    EXPECT_EQ(s["xms"]["acts"].size(), 0u);
    EXPECT_EQ(s["keys"].size(), 0u);
    EXPECT_EQ(s["port60"].size(), 0u);

    // Escape plays the ending; a key then ends the program, which gives the
    // vectors back. That last key stays in the BIOS buffer's history.
    m.keyboard().key_down(pc::tick_due(10), key("esc"));
    m.keyboard().key_up(pc::tick_due(11), key("esc"));
    m.keyboard().key_down(pc::tick_due(100), key("a"));
    const record::RunOutcome o = run::run_demo(m);
    ASSERT_EQ(o.stop, pc::StopReason::None);
    s = read_state(m);
    EXPECT_EQ(s["vectors"][0]["owner"], "bios");
    EXPECT_EQ(s["vectors"][1]["owner"], "bios");
    EXPECT_EQ(s["mode"], 0x03);
    EXPECT_EQ(s["port60"].back(), key("a").make[0]);
}

// The panel's items: the same state as plain text, as the page takes it.
TEST_F(StateView, TheItemsAsPlainText) {
    pc::Machine m(settings(40));
    m.keyboard().key_down(pc::tick_due(20), key("left"));
    m.keyboard().key_up(pc::tick_due(21), key("left"));
    m.keyboard().key_down(pc::tick_due(30), key("kp4"));
    run::run_demo(m);
    std::map<std::string, std::string> items;
    for (const web::StateItem& i : web::state_items(m))
        EXPECT_TRUE(items.emplace(i.name, i.value).second) << i.name << " twice";
    for (const auto& [name, value] : items)
        EXPECT_EQ(value.find_first_of("\t\n"), std::string::npos) << name << " holds a tab or a line end";
    EXPECT_EQ(items["ticks"], "40");
    EXPECT_EQ(items["bios_ticks"], "40");
    EXPECT_EQ(items["timer_ok"], "0");
    EXPECT_EQ(items["keys"], "75,kp4,left");
    EXPECT_EQ(items["port60"], "224,75,224,203,75,75,75");
    EXPECT_EQ(items["act_no"], "2");
    EXPECT_EQ(items["frames"], "3");
    EXPECT_EQ(items["delta"], "-3,2");
    EXPECT_EQ(items["axy"], std::to_string(game15::ax) + "," + std::to_string(game15::ay));
    EXPECT_EQ(items["mode"], "19");
    // The JSON's values, item for item.
    const Json s = Json::parse(web::state_json(m));
    EXPECT_EQ(items["dac"], s["dac"].get<std::string>());
    std::string kbd = std::to_string(s["kbd"]["head"].get<int>()) + "," +
                      std::to_string(s["kbd"]["tail"].get<int>());
    for (const Json& w : s["kbd"]["words"])
        kbd += "," + std::to_string(w.get<int>());
    EXPECT_EQ(items["kbd"], kbd);
    const Json& v = s["vectors"][1];
    EXPECT_EQ(items["v1c"], std::to_string(v["seg"].get<int>()) + "," + std::to_string(v["off"].get<int>()) +
                                ",program");
    const Json& x = s["xms"];
    std::string xms = std::to_string(x["handle"].get<int>()) + ",512000," +
                      std::to_string(x["cursor"].get<int>()) + ",64000";
    for (const Json& a : x["acts"])
        xms += ";" + std::to_string(a["n"].get<int>()) + "," + std::to_string(a["at"].get<int>()) + "," +
               std::to_string(a["len"].get<int>()) + "," + std::to_string(a["frames"].get<int>());
    EXPECT_EQ(items["xms"], xms);
}

// Crc of video memory at every present of a 120-tick run with keys, the
// state read (or not) at every present and every wait.
std::vector<std::uint32_t> presents(const std::filesystem::path& dir, bool read_state) {
    pc::MachineSettings s;
    s.current_dir = dir;
    s.max_ticks = 120;
    pc::Machine m(s);
    std::vector<std::uint32_t> crcs;
    m.set_present_observer([&] {
        if (read_state) (void)web::state_json(m);
        crcs.push_back(record::crc32(0, m.memory().at(0xA0000, 64000), 64000));
    });
    for (auto [tick, name, down] : {std::tuple{20, "kp4", true},
                                    {40, "kp4", false},
                                    {50, "kp7", true},
                                    {80, "kp7", false},
                                    {90, "right", true}}) {
        if (down)
            m.keyboard().key_down(pc::tick_due(static_cast<std::uint64_t>(tick)), key(name));
        else
            m.keyboard().key_up(pc::tick_due(static_cast<std::uint64_t>(tick)), key(name));
    }
    run::run_demo(m);
    return crcs;
}

TEST_F(StateView, ReadingItChangesNoFrame) {
    const std::vector<std::uint32_t> plain = presents(dir.path(), false);
    EXPECT_GT(plain.size(), 100u);
    EXPECT_EQ(presents(dir.path(), true), plain);
}

} // namespace
