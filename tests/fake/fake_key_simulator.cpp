/*
 * Counts key events across all sessions and fails the one numbered fail_at. It keeps the set of
 * keys down and tells the clipboard when C goes down while Control is held. Each Session remembers
 * the keys it pressed successfully and releases them when destroyed.
 */
#include "fake/fake_key_simulator.h"

#include "fake/fake_clipboard.h"

namespace hm::fake {
namespace {

class Session final : public fw::KeySimulatorBackend {
 public:
  explicit Session(FakeKeySimulator& keyboard) : keyboard_(keyboard) {}
  ~Session() override {
    // What a real simulator does when released: every key it still holds goes up.
    for (fw::SimKey key : held_)
      keyboard_.force_release(key);
  }

  fw::Result<void> press(fw::SimKey key) override {
    auto r = keyboard_.press(key);
    // A failed press never enters held_, so it is not released at teardown.
    if (r) held_.insert(key);
    return r;
  }
  fw::Result<void> release(fw::SimKey key) override {
    auto r = keyboard_.release(key);
    if (r) held_.erase(key);
    return r;
  }

 private:
  FakeKeySimulator& keyboard_;
  std::set<fw::SimKey> held_;
};

}  // namespace

std::string key_name(fw::SimKey key) {
  switch (key) {
    case fw::SimKey::kControl:
      return "Control";
    case fw::SimKey::kShift:
      return "Shift";
    case fw::SimKey::kAlt:
      return "Alt";
    case fw::SimKey::kC:
      return "C";
  }
  // Reached only for a value that no case names.
  return "?";
}

std::unique_ptr<fw::KeySimulatorBackend> FakeKeySimulator::open_session() {
  ++sessions;
  return std::make_unique<Session>(*this);
}

fw::Result<void> FakeKeySimulator::press(fw::SimKey key) {
  ++events;
  // The count is 1-based and covers press and release alike. With fail_at at 3, pressing Control,
  // pressing C and then releasing C fails the release, and C stays down.
  if (fail_at && events == *fail_at) {
    log.push_back("press " + key_name(key) + " (failed)");
    return fw::Error::make(fw::errc::kPlatform, "the key event was not sent");
  }
  log.push_back("press " + key_name(key));
  down_.insert(key);
  // Control must already be down, so Control then C triggers a copy but C then Control does not.
  if (key == fw::SimKey::kC && down_.count(fw::SimKey::kControl) != 0) clipboard_.ctrl_c_pressed();
  return fw::ok();
}

fw::Result<void> FakeKeySimulator::release(fw::SimKey key) {
  ++events;
  if (fail_at && events == *fail_at) {
    log.push_back("release " + key_name(key) + " (failed)");
    return fw::Error::make(fw::errc::kPlatform, "the key event was not sent");
  }
  force_release(key);
  return fw::ok();
}

void FakeKeySimulator::force_release(fw::SimKey key) {
  log.push_back("release " + key_name(key));
  // Erasing a key that is not down only adds the log line.
  down_.erase(key);
}

}  // namespace hm::fake
