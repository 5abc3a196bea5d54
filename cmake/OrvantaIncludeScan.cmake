# orvanta_refuse_relative_includes(ROOT folder...): fails when a source or
# header under one of ROOT's folders includes by a path with a ".." in it
# ("../run/config.h", "output/../run/config.h"). Such a path is found from
# the including file's own folder, or through a layer's include root, and
# so reaches a layer above it or the test support, past the roots that
# keep each layer to those below it. Works in a project and in a script.
function(orvanta_refuse_relative_includes root)
  set(patterns)
  foreach(folder IN LISTS ARGN)
    foreach(kind IN ITEMS cc h)
      list(APPEND patterns ${root}/${folder}/*.${kind})
    endforeach()
  endforeach()
  file(GLOB_RECURSE sources ${patterns})
  set(refused)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*[\">]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" included "${line}")
      string(REPLACE "\\" "/" included "${included}")
      if(included MATCHES "(^|/)\\.\\.(/|$)")
        file(RELATIVE_PATH shown ${root} ${source})
        list(APPEND refused "${shown}: ${included}")
      endif()
    endforeach()
  endforeach()
  if(refused)
    list(JOIN refused "\n  " shown)
    message(FATAL_ERROR "These includes go by a relative path, which gets past the layers; "
                        "include each as \"layer/name.h\":\n  ${shown}")
  endif()
endfunction()

# Run as a script (cmake -DROOT=... -DFOLDERS=a;b -P this file), the same
# check on the tree as it is now, for a test.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
  orvanta_refuse_relative_includes(${ROOT} ${FOLDERS})
endif()
