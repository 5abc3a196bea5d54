# Fails when a Windows program asks in its header for a later Windows than
# 7, or imports anything that Windows 7 does not bring itself: a DLL of the
# compiler's runtime (the C++ or thread runtime), which orvanta.exe would
# need beside it wherever the sysop copies it, or a function that came with
# a later Windows, which would stop the program from starting at all on
# Windows 7 ("The procedure entry point ... could not be located"). What
# may be imported is listed, DLL by DLL, in windows7-imports.txt beside
# this file.
#
#   cmake -DOBJDUMP=... -DPROGRAM=orvanta.exe -P CheckImports.cmake
cmake_minimum_required(VERSION 3.25)
set(allowed_list ${CMAKE_CURRENT_LIST_DIR}/windows7-imports.txt)

# The list: "[dll]" opens a DLL's functions, one a line; "#" starts a note.
file(STRINGS ${allowed_list} lines)
set(dlls)
set(dll "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  elseif(line MATCHES "^\\[(.+)\\]$")
    string(TOLOWER "${CMAKE_MATCH_1}" dll)
    list(APPEND dlls ${dll})
    set(allowed_${dll})
  elseif(dll STREQUAL "")
    message(FATAL_ERROR "${allowed_list}: ${line} comes before any [dll]")
  else()
    list(APPEND allowed_${dll} ${line})
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}")
endif()
# The import tables, in order: each DLL's name, then its entries (address,
# hint and name; an entry imported by ordinal alone has no name).
string(REGEX MATCHALL "DLL Name: [^\r\n]+|\n\t[0-9a-f]+\t +[0-9]+( +[^ \r\n]+)?" entries "${dump}")
set(foreign_dlls)
set(foreign_functions)
set(imported_dlls)
set(count 0)
set(dll "")
foreach(entry IN LISTS entries)
  if(entry MATCHES "^DLL Name: (.+)$")
    string(TOLOWER "${CMAKE_MATCH_1}" dll)
    list(APPEND imported_dlls ${CMAKE_MATCH_1})
    if(NOT dll IN_LIST dlls)
      list(APPEND foreign_dlls ${CMAKE_MATCH_1})
    endif()
  elseif(NOT dll IN_LIST dlls)
    # The DLL is reported whole.
  elseif(entry MATCHES "\t +([0-9]+) +([^ \r\n]+)$")
    math(EXPR count "${count} + 1")
    if(NOT CMAKE_MATCH_2 IN_LIST allowed_${dll})
      list(APPEND foreign_functions "${dll}!${CMAKE_MATCH_2}")
    endif()
  elseif(entry MATCHES "\t +([0-9]+)$")
    list(APPEND foreign_functions "${dll}!#${CMAKE_MATCH_1} (by ordinal)")
  endif()
endforeach()

if(NOT imported_dlls)
  message(FATAL_ERROR "${OBJDUMP} shows no import table in ${PROGRAM}")
endif()
set(problems)
# Windows 7 is version 6.1: a program whose header asks for a later
# subsystem does not start there at all ("not a valid Win32 application").
if(dump MATCHES "MajorSubsystemVersion[ \t]+([0-9]+)[\r\n]+MinorSubsystemVersion[ \t]+([0-9]+)")
  set(subsystem "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
  if(subsystem VERSION_GREATER 6.1)
    list(APPEND problems "its header asks for Windows ${subsystem}, later than Windows 7 (6.1)")
  endif()
else()
  list(APPEND problems "${OBJDUMP} shows no subsystem version")
endif()
if(foreign_dlls)
  list(JOIN foreign_dlls ", " foreign_dlls)
  list(APPEND problems "it imports DLLs that ${allowed_list} does not list: ${foreign_dlls}")
endif()
if(foreign_functions)
  list(JOIN foreign_functions "\n  " foreign_functions)
  list(APPEND problems "it imports what ${allowed_list} does not list as on Windows 7:\n  ${foreign_functions}")
endif()
if(problems)
  list(JOIN problems "\n" problems)
  message(FATAL_ERROR "${PROGRAM}: ${problems}")
endif()
list(JOIN imported_dlls ", " imported_dlls)
message(STATUS "${PROGRAM} asks for Windows ${subsystem} and imports ${count} functions of ${imported_dlls}, "
               "all on Windows 7")
