#ifndef ORVANTA_TESTING_CALLERS_LOG_MARKINGS_H_
#define ORVANTA_TESTING_CALLERS_LOG_MARKINGS_H_

#include <memory>
#include <string_view>

#include "console/console.h"
#include "input/callers_log.h"
#include "testing/substring_set_markings.h"
#include "platform/text_reader.h"

namespace orvanta::testing {

/// As ScanCallersLog, with the log's search marking the way asked, so
/// that the tests and the fuzzer hold each way against the plain one on
/// the same machine; a way the machine lacks marks plainly. The log is
/// read in parts where `workers` has processors to spare.
void ScanCallersLog(std::unique_ptr<TextReader> log, std::string_view log_path, Console& console, CallTally* tally,
                    Marking marking, Workers& workers = OneProcessor());

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTING_CALLERS_LOG_MARKINGS_H_
