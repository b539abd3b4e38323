/*
 * Runs the native window contract suite on fake windows of the in-memory platform; settle drains
 * the fake event loop so queued window events are delivered before each check.
 */
#include "contract/native_window_contract.h"

#include "fake/fake_platform.h"

namespace hm::contract {
namespace {

struct InMemoryWindows {
  std::unique_ptr<fw::NativeWindow> create(const fw::WindowConfig& config,
                                           fw::NativeWindowHost& host) {
    return std::make_unique<fake::FakeWindow>(config, host);
  }
  void settle() { platform_.loop.run_pending(); }
  fw::Platform& platform() { return platform_; }

 private:
  fake::FakePlatform platform_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, NativeWindowContract, ::testing::Types<InMemoryWindows>);

}  // namespace
}  // namespace hm::contract
