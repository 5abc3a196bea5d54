#ifndef ORVANTA_FUZZ_FUZZ_TARGETS_COMMON_H_
#define ORVANTA_FUZZ_FUZZ_TARGETS_COMMON_H_

#include <cstdio>
#include <cstdlib>

// A broken promise of the code under test: reported as a crash, so that
// the fuzzer keeps the input that shows it.
#define ORVANTA_FUZZ_CHECK(condition)                                                  \
  do {                                                                                 \
    if (!(condition)) {                                                                \
      std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition);   \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)

#endif  // ORVANTA_FUZZ_FUZZ_TARGETS_COMMON_H_
