/*
 * Turns a marking chosen at run time into a maker for the log's search and hands that maker to the
 * shared scan, which does the reading and tallying.
 */
#include "testing/callers_log_markings.h"

#include <utility>

#include "input/callers_log_search.h"

namespace orvanta::testing {
namespace {

// The log's search, marking the way asked.
template <Marking kMarking>
SubstringSet LogSearch(std::string_view first_lines) {
  return Remarked(CallersLogSearch(first_lines), kMarking);
}

// Each marking has its own instantiation, so the maker carries no state; kPlain shares the last
// return with a value outside the enumerators.
LogSearchMaker LogSearchMarking(Marking marking) {
  switch (marking) {
    case Marking::kAvx2:
      return &LogSearch<Marking::kAvx2>;
    case Marking::kNeon:
      return &LogSearch<Marking::kNeon>;
    case Marking::kPlain:
      break;
  }
  return &LogSearch<Marking::kPlain>;
}

}  // namespace

void ScanCallersLog(std::unique_ptr<TextReader> log, std::string_view log_path, Console& console, CallTally* tally,
                    Marking marking, Workers& workers) {
  ScanCallersLogWith(LogSearchMarking(marking), std::move(log), log_path, console, workers, tally);
}

}  // namespace orvanta::testing
