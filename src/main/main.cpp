#include <cstdio>
#include <cstdlib>

#include "main/run.h"

#if defined(__SANITIZE_ADDRESS__)
#define HM_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HM_LEAK_CHECK 1
#endif
#endif
#ifdef HM_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace hm {

extern const fw::EmbeddedAssetTable EMBEDDED_ASSETS;

namespace {

// Background tasks are not waited for: the process ends here, as asked.
[[noreturn]] void end_process(int status) {
  std::fflush(nullptr);
#ifdef HM_LEAK_CHECK
  // _Exit skips the leak check an instrumented build makes at exit; make it here.
  __lsan_do_leak_check();
#endif
  std::_Exit(status);
}

}  // namespace

void run() {
  auto platform = fw::create_default_platform();
  const int status = run_app(*platform, EMBEDDED_ASSETS, [](int s) { end_process(s); });
  end_process(status);
}

}  // namespace hm

int main() {
  hm::run();
}
