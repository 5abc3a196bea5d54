#include "testing/callers_log_markings.h"

#include <utility>

#include "input/callers_log_search.h"

namespace orvanta::testing {
namespace {

// The log's search, marking the way asked; each made when first asked for.
const SubstringSet& LogSearch(Marking marking) {
  switch (marking) {
    case Marking::kAvx2: {
      static const SubstringSet avx2 = Remarked(CallersLogSearch(), Marking::kAvx2);
      return avx2;
    }
    case Marking::kNeon: {
      static const SubstringSet neon = Remarked(CallersLogSearch(), Marking::kNeon);
      return neon;
    }
    case Marking::kPlain:
      break;
  }
  static const SubstringSet plain = Remarked(CallersLogSearch(), Marking::kPlain);
  return plain;
}

}  // namespace

void ScanCallersLog(std::unique_ptr<TextReader> log, std::string_view log_path, Console& console, CallTally* tally,
                    Marking marking) {
  ScanCallersLogWith(LogSearch(marking), std::move(log), log_path, console, tally);
}

}  // namespace orvanta::testing
