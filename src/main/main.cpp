#include <cstdio>
#include <cstdlib>

#include "main/run.h"

namespace hm {

extern const fw::EmbeddedAssetTable EMBEDDED_ASSETS;

void run() {
  auto platform = fw::create_default_platform();
  const int status = run_app(*platform, EMBEDDED_ASSETS, [](int s) {
    // Background tasks are not waited for: the process ends here, as asked.
    std::fflush(nullptr);
    std::_Exit(s);
  });
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace hm

int main() {
  hm::run();
}
