# The date of what is built: every date that a package holds (its files'
# times, the manual page's date, the changelog's) is that of the last
# commit, so that one commit builds the same bytes in any clone, in any
# folder, at any time. It is taken from, in order:
#
# - SOURCE_DATE_EPOCH, where the builder sets it (as rebuilders do);
# - the last commit's time, where the source is a git clone;
# - cmake/source-date, into which git archive writes that time, in a
#   source tarball (.gitattributes asks it to).
#
# Sets ORVANTA_SOURCE_DATE_EPOCH, and SOURCE_DATE_EPOCH in the
# configuration's environment, from which string(TIMESTAMP) takes it.
set(source_date_file ${CMAKE_CURRENT_LIST_DIR}/source-date)

# `var` is the last commit's time, where `dir` is the top of a git clone.
function(orvanta_last_commit_time var dir)
  set(${var} "" PARENT_SCOPE)
  find_package(Git QUIET)
  if(NOT GIT_EXECUTABLE)
    return()
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${dir} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR top STREQUAL "")
    return()
  endif()
  # An unpacked tarball may sit inside another clone, whose commits are not its own.
  file(REAL_PATH "${dir}" dir)
  file(REAL_PATH "${top}" top)
  if(NOT top STREQUAL dir)
    return()
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${dir} log -1 --format=%ct
                  OUTPUT_VARIABLE time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed)
    set(${var} "${time}" PARENT_SCOPE)
  endif()
endfunction()

if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(ORVANTA_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  set(source_date_from "SOURCE_DATE_EPOCH")
else()
  orvanta_last_commit_time(ORVANTA_SOURCE_DATE_EPOCH ${CMAKE_SOURCE_DIR})
  set(source_date_from "the last commit")
  if(ORVANTA_SOURCE_DATE_EPOCH STREQUAL "")
    file(STRINGS ${source_date_file} ORVANTA_SOURCE_DATE_EPOCH LIMIT_COUNT 1)
    set(source_date_from "${source_date_file}")
  endif()
endif()
if(NOT ORVANTA_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "The build takes its date from the last commit, and finds none: this source is neither "
                      "a git clone nor a tarball made by git archive. Set SOURCE_DATE_EPOCH to the source's "
                      "date, in seconds since 1970 (${source_date_from} gives \"${ORVANTA_SOURCE_DATE_EPOCH}\").")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${ORVANTA_SOURCE_DATE_EPOCH})
string(TIMESTAMP source_date "%Y-%m-%d %H:%M:%S UTC" UTC)
message(STATUS "The build's date, from ${source_date_from}: ${source_date}")
