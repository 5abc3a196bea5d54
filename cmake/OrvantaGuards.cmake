# The build's own guards, each held by a test to what it must refuse:
# the check that every source is listed, the refusal of relative
# includes, the layers' include roots (no layer finds a header of one
# above it, nor the test support), and bulletin_layout.h's refusal of x87
# arithmetic. None of these changes the program, so no test of the
# program could see one weakened.

set(ORVANTA_PROBE_SOURCE ${CMAKE_SOURCE_DIR}/cmake/probes/include_probe.cc)

# orvanta_probe(TARGET LAYER HEADER [option...]): an object library out of
# the default build, compiled as a part of LAYER (its include roots, its
# flags and OPTIONs), that includes HEADER.
function(orvanta_probe target layer header)
  add_library(${target} OBJECT EXCLUDE_FROM_ALL ${ORVANTA_PROBE_SOURCE})
  target_link_libraries(${target} PRIVATE ${layer})
  target_compile_definitions(${target} PRIVATE "ORVANTA_PROBE_HEADER=\"${header}\"")
  target_compile_options(${target} PRIVATE ${ARGN})
endfunction()

# Each layer finds its own headers and none of the layer above it; the
# program's top layer none of the test support.
set(own_probes)
set(upward_probes)
foreach(step IN ITEMS "platform:platform/files.h:console/console.h"
                      "console:console/console.h:input/user_file.h"
                      "input:input/user_file.h:output/display_pair.h"
                      "output:output/display_pair.h:run/config.h"
                      "run:run/config.h:testing/fake_platform.h")
  string(REPLACE ":" ";" step "${step}")
  list(GET step 0 layer)
  list(GET step 1 own)
  list(GET step 2 above)
  orvanta_probe(orvanta_probe_${layer}_own orvanta_${layer} ${own})
  orvanta_probe(orvanta_probe_${layer}_upward orvanta_${layer} ${above})
  list(APPEND own_probes orvanta_probe_${layer}_own=${own})
  list(APPEND upward_probes orvanta_probe_${layer}_upward=${above})
endforeach()
# The probes share the build folder, so one build runs at a time.
add_test(NAME BuildGuards.NoLayerFindsAHeaderOfTheLayerAboveIt
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} "-DPASSING=${own_probes}"
                 "-DFAILING=${upward_probes}" -P ${CMAKE_SOURCE_DIR}/cmake/BuildProbes.cmake)
set_tests_properties(BuildGuards.NoLayerFindsAHeaderOfTheLayerAboveIt PROPERTIES RESOURCE_LOCK orvanta_build_folder)

# x87's extended precision would round the bulletin's percentages other
# than every other build does; the layout's header refuses it.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|x86|i.86)$" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  orvanta_probe(orvanta_probe_layout_sse orvanta_output output/bulletin_layout.h)
  orvanta_probe(orvanta_probe_layout_x87 orvanta_output output/bulletin_layout.h -mfpmath=387)
  add_test(NAME BuildGuards.TheBulletinLayoutRefusesX87Arithmetic
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   "-DPASSING=orvanta_probe_layout_sse=output/bulletin_layout.h"
                   "-DFAILING=orvanta_probe_layout_x87=build with double arithmetic"
                   -P ${CMAKE_SOURCE_DIR}/cmake/BuildProbes.cmake)
  set_tests_properties(BuildGuards.TheBulletinLayoutRefusesX87Arithmetic PROPERTIES RESOURCE_LOCK orvanta_build_folder)
endif()

# The include scan over the tree as it is at test time, which sees an
# include added since the last configuration.
add_test(NAME BuildGuards.NoSourceIncludesByARelativePath
         COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} "-DFOLDERS=${ORVANTA_SCANNED_FOLDERS}"
                 -P ${CMAKE_SOURCE_DIR}/cmake/OrvantaIncludeScan.cmake)

# Copies of the tree with faults planted, configured natively: the checks
# are the same whatever the target system, so a cross build leaves them out.
if(NOT CMAKE_CROSSCOMPILING)
  foreach(plant IN ITEMS sources includes)
    set(name BuildGuards.APlantedFaultFailsTheConfiguration.${plant})
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                     -DWORK_DIR=${CMAKE_BINARY_DIR}/planted-${plant} -DPLANT=${plant}
                     -P ${CMAKE_SOURCE_DIR}/cmake/ConfigurePlantedCopy.cmake)
  endforeach()
endif()

# Every test preset stops a test that hangs within minutes.
add_test(NAME BuildGuards.EveryTestPresetHasATimeLimit
         COMMAND ${CMAKE_COMMAND} -DPRESETS=${CMAKE_SOURCE_DIR}/CMakePresets.json -DLIMIT=600
                 -P ${CMAKE_SOURCE_DIR}/cmake/CheckTestPresets.cmake)
