# Sets up the wine prefix of the build tree once, at configure time, before
# anything runs under wine: the test programs are listed as soon as they are
# built, several at once, and wine would otherwise set the prefix up from
# each of them together. Quiet and without input, for CI.
#
# The prefix draws windows with wine's null driver: a console that a test
# makes for itself (AllocConsole) then works without a display, where
# without one its window, and with it the console, cannot be made.
find_program(ORVANTA_WINESERVER NAMES wineserver64 wineserver wineserver32 HINTS /usr/lib/wine)

# Waits until the prefix's wine server has ended, and so has written out
# what the last wine command changed.
function(orvanta_wait_for_wineserver)
  if(ORVANTA_WINESERVER)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${ORVANTA_WINEPREFIX} ${ORVANTA_WINESERVER} -w
                    INPUT_FILE /dev/null TIMEOUT 120)
  endif()
endfunction()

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
  orvanta_wait_for_wineserver()
  if(NOT wineboot_result EQUAL 0 OR NOT EXISTS ${ORVANTA_WINEPREFIX}/system.reg)
    message(FATAL_ERROR "wineboot could not set up ${ORVANTA_WINEPREFIX} (${wineboot_result}):\n${wineboot_output}")
  endif()
endif()

set(headless_stamp ${ORVANTA_WINEPREFIX}/orvanta-headless)
if(NOT EXISTS ${headless_stamp})
  execute_process(
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} reg add "HKCU\\Software\\Wine\\Drivers" /v Graphics /d null /f
    INPUT_FILE /dev/null
    OUTPUT_VARIABLE reg_output ERROR_VARIABLE reg_output
    RESULT_VARIABLE reg_result
    TIMEOUT 300)
  orvanta_wait_for_wineserver()
  if(NOT reg_result EQUAL 0)
    message(FATAL_ERROR "wine could not set ${ORVANTA_WINEPREFIX} to draw no windows (${reg_result}):\n${reg_output}")
  endif()
  file(TOUCH ${headless_stamp})
endif()
