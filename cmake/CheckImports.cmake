# Fails when a Windows program imports a DLL that Windows does not bring
# itself, such as the compiler's C++ or thread runtime: orvanta.exe must run
# from wherever the sysop copies it, alone.
#
#   cmake -DOBJDUMP=... -DPROGRAM=orvanta.exe -P CheckImports.cmake
cmake_minimum_required(VERSION 3.25)
set(windows_own kernel32.dll msvcrt.dll ntdll.dll user32.dll advapi32.dll shell32.dll)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
set(foreign)
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" lower)
  if(NOT lower IN_LIST windows_own AND NOT lower MATCHES "^api-ms-win-")
    list(APPEND foreign ${dll})
  endif()
endforeach()
if(foreign)
  list(JOIN foreign ", " foreign)
  message(FATAL_ERROR "${PROGRAM} needs ${foreign} beside it")
endif()
string(REPLACE "DLL Name: " "" imports "${imports}")
list(JOIN imports ", " imports)
message(STATUS "${PROGRAM} imports only ${imports}")
