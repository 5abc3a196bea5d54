# Configures a copy of the source tree into which faults of one kind were
# planted, and fails unless the configuration fails naming each of them:
# PLANT is "sources" (a .cc that no list names, in a layer's folder, in a
# folder below one, and in tests/) or "includes" (one include of each
# relative form, in a layer's source, a layer's header and a test).
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DPLANT=sources|includes -P ConfigurePlantedCopy.cmake
cmake_minimum_required(VERSION 3.25)
set(copy ${WORK_DIR}/tree)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${copy})
foreach(part IN ITEMS CMakeLists.txt cmake src tools tests packaging doc examples bench fuzz)
  file(COPY ${SOURCE_DIR}/${part} DESTINATION ${copy})
endforeach()

set(expected)
if(PLANT STREQUAL "sources")
  foreach(planted IN ITEMS src/output/unlisted_probe.cc src/input/deeper/unlisted_probe.cc tests/unlisted_probe.cc)
    file(WRITE ${copy}/${planted} "// in no list\n")
    list(APPEND expected ${planted})
  endforeach()
elseif(PLANT STREQUAL "includes")
  foreach(planted IN ITEMS "src/output/display_pair.cc:../run/config.h"
                           "src/output/sections.h:output/../run/config.h"
                           "src/run/driver.cc:../testing/fake_platform.h"
                           "tests/program_runner.cc:../src/run/config.h")
    string(REGEX REPLACE ":.*" "" file "${planted}")
    string(REGEX REPLACE "^[^:]*:" "" included "${planted}")
    file(APPEND ${copy}/${file} "#  include \"${included}\"\n")
    list(APPEND expected "${file}: ${included}")
  endforeach()
else()
  message(FATAL_ERROR "PLANT must be sources or includes, not \"${PLANT}\"")
endif()

# The copy is no git clone, so its date is given.
execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=86400
                        ${CMAKE_COMMAND} -S ${copy} -B ${WORK_DIR}/build -G Ninja
                        -DORVANTA_TESTS=OFF -DORVANTA_BENCH=OFF
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE_RECURSE ${WORK_DIR})
if(status EQUAL 0)
  message(FATAL_ERROR "The copy with planted ${PLANT} was configured:\n${output}")
endif()
set(missed)
foreach(name IN LISTS expected)
  string(FIND "${output}" "${name}" at)
  if(at EQUAL -1)
    list(APPEND missed "${name}")
  endif()
endforeach()
if(missed)
  list(JOIN missed "\n  " shown)
  message(FATAL_ERROR "The configuration failed without naming:\n  ${shown}\n${output}")
endif()
