// Prints the way the program's log search marks on this processor:
// "plain", "AVX2" or "NEON". The armhf build runs it under the emulator on
// a processor with NEON and on one without, each test asking for what
// that processor must get.
#include <cstdio>

#include "input/callers_log_search.h"
#include "testing/substring_set_markings.h"

int main() {
  const orvanta::testing::Marking marking = orvanta::testing::MarkingOf(orvanta::CallersLogSearch({}));
  std::printf("%s\n", orvanta::testing::MarkingName(marking));
  return 0;
}
