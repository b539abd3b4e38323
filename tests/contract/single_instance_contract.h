#pragma once

// What every single-start backend does alike, as one typed suite: the in-memory table runs it in
// the unit tests, the POSIX socket channel too (it needs no display). An environment type `Env`
// gives
//   std::unique_ptr<fw::SingleInstanceBackend> start();  // one start, as a new process makes it
//   void leave_killed(const std::string& id);  // what a killed running instance leaves behind
//   void hold_deaf(const std::string& id);  // a running instance that takes no command line
//   fw::Clock& clock();  // what the starts wait on; waiting on it takes no real time
// and is default-constructible; one is made per test.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/clock.h"
#include "framework/facilities/single_instance.h"

namespace hm::contract {

// What a running instance heard, in order, from whatever thread the backend calls it on.
class StartInbox {
 public:
  using Message = std::pair<std::vector<std::string>, std::string>;

  fw::SingleInstanceBackend::SecondStart receiver() {
    return [this](std::vector<std::string> args, std::string cwd) {
      std::lock_guard lock(mutex_);
      messages_.emplace_back(std::move(args), std::move(cwd));
      cv_.notify_all();
    };
  }
  // Waits (a few real seconds at most: the channel may run on a thread of its own) until `n`
  // messages came; returns what came.
  std::vector<Message> wait_for(size_t n) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(5), [&] { return messages_.size() >= n; });
    return messages_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Message> messages_;
};

template <class Env>
class SingleInstanceContract : public ::testing::Test {
 protected:
  static constexpr const char* kId = "com.harrowmint.app";

  // A start that must become the running instance, reporting to `inbox`.
  std::unique_ptr<fw::SingleInstanceBackend> run(const std::string& id, StartInbox& inbox) {
    auto start = env.start();
    auto running = start->acquire_or_forward(id, {"harrowmint-desktop"}, "/", inbox.receiver());
    EXPECT_TRUE(running.ok()) << running.error().text();
    EXPECT_TRUE(running.value_or(false)) << "did not become the running instance";
    return start;
  }
  // A later start of `id`; true when it handed its command line over.
  bool hand_over(const std::string& id, const std::vector<std::string>& args,
                 const std::string& cwd) {
    auto later = env.start()->acquire_or_forward(
        id, args, cwd, [](auto, auto) { ADD_FAILURE() << "a start that handed over is called"; });
    EXPECT_TRUE(later.ok()) << later.error().text();
    return later.ok() && !*later;
  }

  Env env;
};

TYPED_TEST_SUITE_P(SingleInstanceContract);

struct CommandLineRow {
  const char* name;
  std::vector<std::string> args;
  std::string cwd;
};

// Any bytes but NUL, which no argument can hold, arrive as they were.
inline const CommandLineRow kCommandLines[] = {
    {"Flags", {"harrowmint-desktop", "--autostart", "--some-flag=1"}, "/home/user"},
    {"EmptyAndSpaced", {"harrowmint-desktop", "", "a b"}, "/work dir"},
    {"NotUtf8", {"harrowmint-desktop", "\xff\xfe"}, "/caf\xe9"},
    {"NoArguments", {}, "/"},
};

TYPED_TEST_P(SingleInstanceContract, LaterStartsHandTheirCommandLinesToTheRunningInstance) {
  StartInbox inbox;
  auto first = this->run(this->kId, inbox);
  std::vector<StartInbox::Message> sent;
  for (const CommandLineRow& row : kCommandLines) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(this->hand_over(this->kId, row.args, row.cwd));
    sent.emplace_back(row.args, row.cwd);
    // One at a time, so the order is the order of the starts.
    EXPECT_EQ(inbox.wait_for(sent.size()), sent);
  }
}

TYPED_TEST_P(SingleInstanceContract, AnotherIdentifierIsAnotherApplication) {
  StartInbox ours;
  StartInbox theirs;
  auto first = this->run(this->kId, ours);
  auto other = this->run("org.example.other", theirs);
  EXPECT_TRUE(this->hand_over("org.example.other", {"theirs"}, "/"));
  EXPECT_TRUE(this->hand_over(this->kId, {"ours"}, "/"));
  EXPECT_EQ(theirs.wait_for(1), (std::vector<StartInbox::Message>{{{"theirs"}, "/"}}));
  EXPECT_EQ(ours.wait_for(1), (std::vector<StartInbox::Message>{{{"ours"}, "/"}}));
}

// Whatever way the running instance ended, the next start becomes the running one and later
// starts reach it, not the one that ended.
TYPED_TEST_P(SingleInstanceContract, AfterTheRunningInstanceEndedTheNextStartRuns) {
  struct Ending {
    const char* name;
    const char* id;
    bool killed;
  };
  for (const Ending& row : {Ending{"QuitNormally", "org.example.quit", false},
                            Ending{"Killed", "org.example.killed", true}}) {
    SCOPED_TRACE(row.name);
    StartInbox old_inbox;
    if (row.killed) {
      this->env.leave_killed(row.id);
    } else {
      this->run(row.id, old_inbox).reset();
    }
    StartInbox inbox;
    auto next = this->run(row.id, inbox);
    EXPECT_TRUE(this->hand_over(row.id, {"again"}, "/"));
    EXPECT_EQ(inbox.wait_for(1), (std::vector<StartInbox::Message>{{{"again"}, "/"}}));
    EXPECT_TRUE(old_inbox.wait_for(0).empty());
  }
}

// It must not run as a second instance, nor wait for long: the error is not "unavailable", which
// would let this start run on its own.
TYPED_TEST_P(SingleInstanceContract, RunningInstanceThatTakesNothingFailsTheLaterStartSoon) {
  this->env.hold_deaf(this->kId);
  const auto before = this->env.clock().now();
  auto later = this->env.start()->acquire_or_forward(this->kId, {"x"}, "/", [](auto, auto) {});
  ASSERT_FALSE(later.ok()) << "ran as a second instance or handed over to nobody";
  EXPECT_NE(later.error().code, fw::errc::kUnavailable);
  EXPECT_LE(this->env.clock().now() - before, std::chrono::seconds(5));
}

REGISTER_TYPED_TEST_SUITE_P(SingleInstanceContract,
                            LaterStartsHandTheirCommandLinesToTheRunningInstance,
                            AnotherIdentifierIsAnotherApplication,
                            AfterTheRunningInstanceEndedTheNextStartRuns,
                            RunningInstanceThatTakesNothingFailsTheLaterStartSoon);

}  // namespace hm::contract
