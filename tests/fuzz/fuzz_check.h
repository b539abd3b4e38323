#pragma once

#include <cstdio>
#include <cstdlib>

// A broken contract is a finding: print where and stop, so libFuzzer keeps the input.
#define HM_FUZZ_CHECK(cond)                                                            \
  do {                                                                                 \
    if (!(cond)) {                                                                     \
      std::fprintf(stderr, "%s:%d: contract broken: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)
