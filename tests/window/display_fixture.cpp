/*
 * Brings up the X server before each test and writes the demo data only once it runs.
 */
#include "window/display_fixture.h"

#include "support/demo_data.h"

namespace test {

void DisplayTest::SetUp() {
    std::string why;
    x_ = XServer::start(why);
    if (!x_) GTEST_SKIP() << "no X server for the display tests: " << why;
    if (demo_data_) write_demo(dir_.path());
}

} // namespace test
