#pragma once

// What every global-shortcut registry must do, as one typed suite: the in-memory double runs it
// in the unit tests, the X11 backend on a live display. A backend's test file instantiates it
// with an environment type `Env` that gives:
//   fw::Platform& platform();                   // registries come from its create_global_shortcuts
//   void hold_elsewhere(const fw::Shortcut& s);  // another program takes `s` first
//   void press(const fw::Shortcut& s);           // the user presses and lets go of `s`
//   void settle();                               // runs the main loop's pending work a while
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "framework/facilities/global_shortcut.h"
#include "framework/main_thread.h"
#include "framework/platform.h"

namespace hm::contract {

template <class Env>
class GlobalShortcutContract : public ::testing::Test {
 protected:
  std::unique_ptr<fw::GlobalShortcutBackend> open() {
    auto made = env.platform().create_global_shortcuts();
    EXPECT_TRUE(made.ok()) << made.error().text();
    return made ? std::move(made).value() : nullptr;
  }

  // Keys every keyboard has, which no desktop of the tests binds.
  const fw::Shortcut shortcut{true, false, true, false, "C"};  // Ctrl+Alt+C
  Env env;
};

TYPED_TEST_SUITE_P(GlobalShortcutContract);

TYPED_TEST_P(GlobalShortcutContract, RegisterAndUnregisterRoundTrip) {
  auto registry = this->open();
  ASSERT_TRUE(registry);
  EXPECT_FALSE(registry->is_registered(this->shortcut));
  ASSERT_TRUE(registry->register_shortcut(this->shortcut, [](fw::ShortcutState) {}).ok());
  EXPECT_TRUE(registry->is_registered(this->shortcut));
  ASSERT_TRUE(registry->unregister_shortcut(this->shortcut).ok());
  EXPECT_FALSE(registry->is_registered(this->shortcut));
  const auto again = registry->unregister_shortcut(this->shortcut);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().code, fw::errc::kNotFound);
  // Unregistered, it can be had again.
  EXPECT_TRUE(registry->register_shortcut(this->shortcut, [](fw::ShortcutState) {}).ok());
  EXPECT_TRUE(registry->unregister_shortcut(this->shortcut).ok());
}

TYPED_TEST_P(GlobalShortcutContract, RegisteringTwiceIsRefusedAndKeepsTheFirst) {
  auto registry = this->open();
  ASSERT_TRUE(registry);
  ASSERT_TRUE(registry->register_shortcut(this->shortcut, [](fw::ShortcutState) {}).ok());
  const auto twice = registry->register_shortcut(this->shortcut, [](fw::ShortcutState) {});
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(twice.error().code, fw::errc::kInvalidArgument);
  EXPECT_EQ(twice.error().message, fw::shortcut_already_registered(this->shortcut).message);
  EXPECT_TRUE(registry->is_registered(this->shortcut));
  EXPECT_TRUE(registry->unregister_shortcut(this->shortcut).ok());
}

// The program prints this error when its capture shortcut is taken.
TYPED_TEST_P(GlobalShortcutContract, HeldByAnotherProgramIsRefusedWithItsText) {
  this->env.hold_elsewhere(this->shortcut);
  auto registry = this->open();
  ASSERT_TRUE(registry);
  const auto taken = registry->register_shortcut(this->shortcut, [](fw::ShortcutState) {});
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.error().code, fw::errc::kRefused);
  EXPECT_EQ(taken.error().message, fw::shortcut_held_elsewhere(this->shortcut).message);
  EXPECT_FALSE(registry->is_registered(this->shortcut));
}

TYPED_TEST_P(GlobalShortcutContract, PressReachesTheHandlerOnTheMainThread) {
  auto registry = this->open();
  ASSERT_TRUE(registry);
  std::vector<std::pair<fw::ShortcutState, bool>> heard;  // state, on the main thread
  fw::EventLoop& loop = this->env.platform().event_loop();
  ASSERT_TRUE(registry
                  ->register_shortcut(this->shortcut, fw::deliver_on_main<fw::ShortcutState>(
                                                          loop,
                                                          [&](fw::ShortcutState state) {
                                                            heard.emplace_back(
                                                                state, loop.is_main_thread());
                                                          }))
                  .ok());
  this->env.press(this->shortcut);
  for (int i = 0; i < 250 && heard.size() < 2; ++i)
    this->env.settle();
  using P = std::pair<fw::ShortcutState, bool>;
  EXPECT_EQ(heard, (std::vector<P>{P{fw::ShortcutState::kPressed, true},
                                   P{fw::ShortcutState::kReleased, true}}));
  EXPECT_TRUE(registry->unregister_shortcut(this->shortcut).ok());
}

REGISTER_TYPED_TEST_SUITE_P(GlobalShortcutContract, RegisterAndUnregisterRoundTrip,
                            RegisteringTwiceIsRefusedAndKeepsTheFirst,
                            HeldByAnotherProgramIsRefusedWithItsText,
                            PressReachesTheHandlerOnTheMainThread);

}  // namespace hm::contract
