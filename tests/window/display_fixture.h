// The fixture of every test that needs a display: a private X server of
// the test's own (Xvfb picks a free display number, so tests run side by
// side, each on its display), and a fresh user (an empty HOME, none of the
// real user's XDG folders), so that nothing a window keeps between runs
// leaks from one test into another or into the user's home.
#pragma once

#include "support/env_var.h"
#include "support/fixture.h"
#include "window/x_server.h"

#include <gtest/gtest.h>

#include <memory>

namespace test {

class DisplayTest : public ::testing::Test {
  protected:
    // Starts the X server, or skips the test (saying why) when there is
    // none to start; with `demo_data`, writes the test data set into dir_.
    explicit DisplayTest(bool demo_data = true) : demo_data_(demo_data) {}
    void SetUp() override;

    std::unique_ptr<XServer> x_;
    TempDir dir_; // the test data set, when asked for
    TempDir out_; // what the test's runs write
    TempDir home_; // the fresh user's HOME

  private:
    bool demo_data_;
    EnvVar home_var_{"HOME", home_.path().c_str()};
    EnvVar config_home_{"XDG_CONFIG_HOME", nullptr};
    EnvVar state_home_{"XDG_STATE_HOME", nullptr};
};

} // namespace test
