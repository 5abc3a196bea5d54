# Builds probe targets that are out of the default build, one after the
# other, and fails unless each ends as it should: PASSING names those that
# must compile, FAILING those that must not, each as TARGET=TEXT, where a
# failure must show TEXT (the header not found, the words of its
# static_assert), so that a probe that breaks for another reason is not
# taken for the guard.
#   cmake -DBUILD_DIR=... -DPASSING=... -DFAILING=... -P BuildProbes.cmake
cmake_minimum_required(VERSION 3.25)
set(wrong)
foreach(kind IN ITEMS PASSING FAILING)
  foreach(probe IN LISTS ${kind})
    string(REGEX REPLACE "=.*" "" target "${probe}")
    string(REGEX REPLACE "^[^=]*=" "" text "${probe}")
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(kind STREQUAL "PASSING" AND NOT status EQUAL 0)
      list(APPEND wrong "${target} (${text}) did not compile:\n${output}")
    elseif(kind STREQUAL "FAILING" AND status EQUAL 0)
      list(APPEND wrong "${target} (${text}) compiled, which the build must refuse")
    elseif(kind STREQUAL "FAILING")
      string(FIND "${output}" "${text}" named)
      if(named EQUAL -1)
        list(APPEND wrong "${target} failed, but not at ${text}:\n${output}")
      endif()
    endif()
  endforeach()
endforeach()
if(wrong)
  list(JOIN wrong "\n" shown)
  message(FATAL_ERROR "${shown}")
endif()
