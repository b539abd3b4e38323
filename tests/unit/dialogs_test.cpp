/*
 * Checks that fw::ask_yes_no, with DialogPlugin added to a test shell, delivers its answer once
 * and off the thread that asked. Each case first arranges the fake platform. It then either
 * answers the one question shown or expects no question at all, and compares the value delivered
 * through a promise. When the dialog cannot be shown or the dialog facility is unavailable, the
 * caller must still get false.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "framework/plugins/dialog_plugin.h"
#include "shell_harness.h"

namespace hm {
namespace {

struct QuestionCase {
  const char* name;
  void (*arrange)(fake::FakePlatform&);
  std::optional<bool> user;  // what the user answers, when the question is shown
  bool answer;               // what the caller gets
};
// Names each case in gtest output.
void PrintTo(const QuestionCase& c, std::ostream* os) {
  *os << c.name;
}

class YesNoQuestion : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(YesNoQuestion, AnswersOnceOffTheMainThread) {
  const auto& c = GetParam();
  test::ShellHarness shell;
  // Arranged before build, so the plugin meets the prepared platform when the shell sets it up.
  c.arrange(shell.platform);
  test::ShellHarness::Options options;
  options.extra_plugins.push_back(std::make_unique<fw::DialogPlugin>());
  shell.build(std::move(options));
  // Carries the answer and the thread it arrived on; a second set_value would throw, so a doubled
  // callback cannot pass unnoticed.
  std::promise<std::pair<bool, std::thread::id>> answered;
  auto got = answered.get_future();
  fw::ask_yes_no(*shell.app, {"Harrowmint", "Proceed?", fw::MessageKind::kInfo},
                 [&answered](bool yes) {
                   answered.set_value({yes, std::this_thread::get_id()});
                 });
  if (c.user) {
    ASSERT_EQ(shell.platform.dialogs.asked().size(), 1u);
    EXPECT_EQ(shell.platform.dialogs.asked()[0].message, "Proceed?");
    // A zero wait checks that nothing was delivered before the fake user answered.
    EXPECT_EQ(got.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "answered before the user did";
    ASSERT_TRUE(shell.platform.dialogs.answer(*c.user));
  }
  // Five seconds bounds the wait for an answer delivered from another thread.
  ASSERT_EQ(got.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  const auto [yes, thread] = got.get();
  EXPECT_EQ(yes, c.answer);
  // The callback must run on a thread other than the test's.
  EXPECT_NE(thread, std::this_thread::get_id()) << "the answer came on the main thread";
}

INSTANTIATE_TEST_SUITE_P(
    DialogFacility, YesNoQuestion,
    ::testing::Values(QuestionCase{"Yes", [](fake::FakePlatform&) {}, true, true},
                      QuestionCase{"No", [](fake::FakePlatform&) {}, false, false},
                      QuestionCase{"CannotBeShown",
                                   [](fake::FakePlatform& p) {
                                     // Showing fails once, so no question is recorded and the
                                     // caller gets false.
                                     p.dialogs.fail_next =
                                         fw::Error::make(fw::errc::kPlatform, "no display");
                                   },
                                   std::nullopt, false},
                      QuestionCase{"NoFacility",
                                   [](fake::FakePlatform& p) {
                                     // The platform reports no dialog facility at all.
                                     p.dialogs_error = fw::unavailable("dialogs");
                                   },
                                   std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hm
