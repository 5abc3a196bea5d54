# The release, which the release preset builds in place of the program:
# every package of every target, each made by its package preset in a
# folder of its own below this build's, each checked, and gathered in one
# folder, orvanta-VERSION/, with the release note (the changelog's newest
# entry) and SHA256SUMS, which `sha256sum -c SHA256SUMS` reads there.
#
#   cmake --workflow --preset release
#
# The packages are built one after another, each with the whole machine;
# a package is checked while the next is built.
set(release_dir ${CMAKE_BINARY_DIR}/orvanta-${PROJECT_VERSION})

# A release is rebuilt from its commit: a change not committed would be in
# it and in no rebuild.
find_package(Git QUIET)
if(GIT_EXECUTABLE)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${CMAKE_SOURCE_DIR} status --porcelain --untracked-files=no
                  OUTPUT_VARIABLE changes ERROR_QUIET)
  if(NOT changes STREQUAL "")
    message(WARNING "The release holds changes not committed, which no rebuild of its commit has:\n${changes}")
  endif()
endif()
set(release_packages)
set(release_checks)

# The packages that `preset` makes, each checked by the check of its kind.
function(orvanta_release preset)
  set(dir ${CMAKE_BINARY_DIR}/${preset})
  set(packages)
  foreach(name IN LISTS ARGN)
    list(APPEND packages ${dir}/${name})
  endforeach()
  add_custom_target(release-${preset}
    COMMAND ${CMAKE_COMMAND} --preset ${preset} -B ${dir}
    COMMAND ${CMAKE_COMMAND} --build ${dir}
    COMMAND ${CMAKE_CPACK_COMMAND} --config ${dir}/CPackConfig.cmake -B ${dir}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    BYPRODUCTS ${packages}
    USES_TERMINAL
    VERBATIM)
  set(checks)
  foreach(package IN LISTS packages)
    if(package MATCHES "\\.deb$")
      set(check check-deb)
    elseif(package MATCHES "\\.tar\\.gz$")
      set(check check-tarball)
    else()
      set(check check-zip)
    endif()
    list(APPEND checks COMMAND bash ${CMAKE_SOURCE_DIR}/packaging/${check} ${package})
  endforeach()
  add_custom_target(release-${preset}-checked ${checks} VERBATIM)
  add_dependencies(release-${preset}-checked release-${preset})
  set(release_packages ${release_packages} ${packages} PARENT_SCOPE)
  set(release_checks ${release_checks} release-${preset}-checked PARENT_SCOPE)
endfunction()

set(v ${PROJECT_VERSION})
orvanta_release(package orvanta_${v}_amd64.deb orvanta-${v}-linux-amd64.tar.gz)
orvanta_release(package-arm64 orvanta_${v}_arm64.deb orvanta-${v}-linux-arm64.tar.gz)
orvanta_release(package-armhf orvanta_${v}_armhf.deb orvanta-${v}-linux-armhf.tar.gz)
orvanta_release(package-windows orvanta-${v}-windows-x64.zip)
orvanta_release(package-windows-x86 orvanta-${v}-windows-x86.zip)

add_custom_target(release ALL
  COMMAND bash ${CMAKE_SOURCE_DIR}/packaging/gather-release ${release_dir}
          ${CMAKE_BINARY_DIR}/package/release-note.txt orvanta-${v}-release-note.txt ${release_packages}
  VERBATIM)
add_dependencies(release ${release_checks})
