# Sets up the wine prefix of the build tree once, at configure time, before
# anything runs under wine: the test programs are listed as soon as they are
# built, several at once, and wine would otherwise set the prefix up from
# each of them together. Quiet and without input, for CI.
if(NOT EXISTS ${ORVANTA_WINEPREFIX}/system.reg)
  message(STATUS "Setting up the wine prefix in ${ORVANTA_WINEPREFIX}")
  file(MAKE_DIRECTORY ${ORVANTA_WINEPREFIX})
  execute_process(
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot --init
    INPUT_FILE /dev/null
    OUTPUT_VARIABLE wineboot_output ERROR_VARIABLE wineboot_output
    RESULT_VARIABLE wineboot_result
    TIMEOUT 600)
  # wineboot returns before the wine server has written the registry out.
  find_program(ORVANTA_WINESERVER NAMES wineserver64 wineserver HINTS /usr/lib/wine)
  if(ORVANTA_WINESERVER)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${ORVANTA_WINEPREFIX} ${ORVANTA_WINESERVER} -w
                    INPUT_FILE /dev/null TIMEOUT 120)
  endif()
  if(NOT wineboot_result EQUAL 0 OR NOT EXISTS ${ORVANTA_WINEPREFIX}/system.reg)
    message(FATAL_ERROR "wineboot could not set up ${ORVANTA_WINEPREFIX} (${wineboot_result}):\n${wineboot_output}")
  endif()
endif()
