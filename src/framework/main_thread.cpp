/*
 * Reports a backend entry point called off the main thread, then ends the program.
 */
#include "framework/main_thread.h"

#include <cstdio>
#include <cstdlib>

namespace hm::fw {

void fail_off_main_thread(const char* entry) {
  std::fprintf(stderr, "[harrowmint] %s called off the main thread\n", entry);
  std::fflush(stderr);
  std::abort();
}

}  // namespace hm::fw
