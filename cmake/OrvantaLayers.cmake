# The house's libraries: one for each layer (platform, console, input,
# output, run), each linking the one below it, then test support, which
# the program never links. Each lists its sources by name.
#
# A layer sees its own headers and those of the layers below it, and no
# others: its include root (in the build folder) holds one link, named as
# the layer, to the layer's folder, and a library hands its root on only
# to those that link it. An include that runs upward is not found.

# Every source that a list names, whatever the system: the check at the end
# of the configuration holds each file under src/, tools/ and tests/ to a
# list.
define_property(GLOBAL PROPERTY ORVANTA_LISTED_SOURCES
                BRIEF_DOCS "Every source a target list names"
                FULL_DOCS "Every source a target list names, for every system")

# orvanta_sources(VAR file...): VAR is the files, taken from the calling
# folder, and each counts as listed.
function(orvanta_sources var)
  set(files)
  foreach(file IN LISTS ARGN)
    list(APPEND files ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ORVANTA_LISTED_SOURCES ${files})
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# orvanta_include_root(TARGET SCOPE NAME FOLDER): TARGET's include root, a
# folder in the build holding a link NAME to FOLDER alone.
function(orvanta_include_root target scope name folder)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# orvanta_layer(TARGET NAME source...): the static library of the layer
# NAME, which includes its own headers as "NAME/...".
function(orvanta_layer target name)
  add_library(${target} STATIC ${ARGN})
  orvanta_include_root(${target} PUBLIC ${name} ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# orvanta_unit_tests(TARGET source...): one test program, run by ctest
# test by test. It links what the caller gives it after this.
function(orvanta_unit_tests target)
  if(NOT ORVANTA_TESTS OR NOT ARGN)
    return()
  endif()
  add_executable(${target} ${ARGN})
  # Each test program in the build's top folder, whichever layer it tests.
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_link_libraries(${target} PRIVATE orvanta_testing GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
endfunction()

# orvanta_check_every_source_listed(folder...): fails the configuration
# when a .cc file under one of the folders is in no list, such as a new
# test that would otherwise never be built. The folders are looked at
# again at each build, so a file added later is caught then.
function(orvanta_check_every_source_listed)
  set(patterns)
  foreach(folder IN LISTS ARGN)
    list(APPEND patterns ${CMAKE_SOURCE_DIR}/${folder}/*.cc)
  endforeach()
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${patterns})
  get_property(listed GLOBAL PROPERTY ORVANTA_LISTED_SOURCES)
  set(unlisted)
  foreach(file IN LISTS found)
    if(NOT file IN_LIST listed)
      file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${file})
      list(APPEND unlisted ${shown})
    endif()
  endforeach()
  if(unlisted)
    list(JOIN unlisted "\n  " shown)
    message(FATAL_ERROR "No target builds these sources; add each to its folder's CMakeLists.txt:\n  ${shown}")
  endif()
endfunction()
