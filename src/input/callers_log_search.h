#ifndef ORVANTA_INPUT_CALLERS_LOG_SEARCH_H_
#define ORVANTA_INPUT_CALLERS_LOG_SEARCH_H_

// The callers log scan with the search it is handed, so that the tests'
// support can hold a copy of the log's search that marks another way
// against the one the program uses.

#include <memory>
#include <string_view>

#include "console/console.h"
#include "input/callers_log.h"
#include "input/substring_set.h"
#include "platform/text_reader.h"

namespace orvanta {

/// The search that the scan looks through the log's lines with, made when
/// first asked for.
const SubstringSet& CallersLogSearch();

/// As ScanCallersLog, looking through the lines with `search`: the log's
/// search, or a copy of it.
void ScanCallersLogWith(const SubstringSet& search, std::unique_ptr<TextReader> log, std::string_view log_path,
                        Console& console, CallTally* tally);

}  // namespace orvanta

#endif  // ORVANTA_INPUT_CALLERS_LOG_SEARCH_H_
