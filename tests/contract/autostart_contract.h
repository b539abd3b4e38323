#pragma once

// What every start-at-sign-in backend must do, as one typed suite: the in-memory double runs it
// in the unit tests, the XDG autostart entry in a session's own configuration folder. A
// backend's test file instantiates it with an environment type `Env` that gives:
//   fw::Result<std::unique_ptr<fw::AutostartBackend>> open_autostart();  // a new handle
#include <gtest/gtest.h>

#include <memory>

#include "framework/facilities/autostart.h"

namespace hm::contract {

template <class Env>
class AutostartContract : public ::testing::Test {
 protected:
  std::unique_ptr<fw::AutostartBackend> open() {
    auto made = env.open_autostart();
    EXPECT_TRUE(made.ok()) << made.error().text();
    return made ? std::move(made).value() : nullptr;
  }
  static bool enabled(fw::AutostartBackend& autostart) {
    auto is = autostart.is_enabled();
    EXPECT_TRUE(is.ok()) << is.error().text();
    return is && *is;
  }

  Env env;
};

TYPED_TEST_SUITE_P(AutostartContract);

TYPED_TEST_P(AutostartContract, EnableAndDisableRoundTripAndRepeatHarmlessly) {
  auto autostart = this->open();
  ASSERT_TRUE(autostart);
  ASSERT_TRUE(autostart->disable().ok()) << "disabling what is off is no error";
  EXPECT_FALSE(this->enabled(*autostart));
  ASSERT_TRUE(autostart->enable().ok());
  EXPECT_TRUE(this->enabled(*autostart));
  ASSERT_TRUE(autostart->enable().ok());
  EXPECT_TRUE(this->enabled(*autostart));
  ASSERT_TRUE(autostart->disable().ok());
  EXPECT_FALSE(this->enabled(*autostart));
  ASSERT_TRUE(autostart->disable().ok());
  EXPECT_FALSE(this->enabled(*autostart));
}

// The choice outlives the handle that made it, as it outlives the program.
TYPED_TEST_P(AutostartContract, ANewHandleSeesTheChoice) {
  auto first = this->open();
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->enable().ok());
  first.reset();
  auto second = this->open();
  ASSERT_TRUE(second);
  EXPECT_TRUE(this->enabled(*second));
  ASSERT_TRUE(second->disable().ok());
  second.reset();
  auto third = this->open();
  ASSERT_TRUE(third);
  EXPECT_FALSE(this->enabled(*third));
}

REGISTER_TYPED_TEST_SUITE_P(AutostartContract, EnableAndDisableRoundTripAndRepeatHarmlessly,
                            ANewHandleSeesTheChoice);

}  // namespace hm::contract
