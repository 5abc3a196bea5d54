#ifndef ORVANTA_INPUT_CALLERS_LOG_SEARCH_H_
#define ORVANTA_INPUT_CALLERS_LOG_SEARCH_H_

// The callers log scan with the maker of its search, so that the tests'
// support can hold a copy of the log's search that marks another way
// against the one the program uses, and the search itself.

#include <memory>
#include <string_view>

#include "console/console.h"
#include "input/callers_log.h"
#include "input/substring_set.h"
#include "platform/text_reader.h"
#include "platform/workers.h"

namespace orvanta {

/// The search that the scan looks through a log's lines with, made from
/// `first_lines`, the whole lines of the log's first buffer behind its
/// head: each substring is anchored where those lines hold it least
/// often, or, when they are fewer than about a buffer of them, where most
/// logs do. Whatever the lines, it finds the same.
SubstringSet CallersLogSearch(std::string_view first_lines);

/// What makes the scan's search from the log's first lines: the log's
/// search, or a copy of it.
using LogSearchMaker = SubstringSet (*)(std::string_view first_lines);

/// As ScanCallersLog, looking through the lines with the search that
/// `make_search` makes, once.
void ScanCallersLogWith(LogSearchMaker make_search, std::unique_ptr<TextReader> log, std::string_view log_path,
                        Console& console, Workers& workers, CallTally* tally);

}  // namespace orvanta

#endif  // ORVANTA_INPUT_CALLERS_LOG_SEARCH_H_
