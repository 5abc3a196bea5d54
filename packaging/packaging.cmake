# What is installed where, and the packages made of it with CPack: a Debian
# package on Linux, a zip for Windows.
#
#   cmake --workflow --preset package          (package-arm64, package-windows)

set(ORVANTA_MAINTAINER "The ORVANTA Developers <orvanta@example.org>"
    CACHE STRING "The packages' maintainer, name and mail address")

# The changelog's latest entry names the version being packaged.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^orvanta \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not begin with an entry for ${PROJECT_VERSION}: ${changelog_head}")
endif()

find_program(GZIP_PROGRAM gzip)
find_program(MANDOC_PROGRAM mandoc)

# `output` made from `input` by `command` (reading the input, writing the
# output on standard output), built with everything and installed to
# `destination`.
function(orvanta_install_made output input destination)
  cmake_parse_arguments(PARSE_ARGV 3 made "" "" COMMAND)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${output}
    COMMAND ${made_COMMAND} ${input} > ${CMAKE_BINARY_DIR}/${output}
    DEPENDS ${input}
    VERBATIM)
  add_custom_target(make-${output} ALL DEPENDS ${CMAKE_BINARY_DIR}/${output})
  install(FILES ${CMAKE_BINARY_DIR}/${output} DESTINATION ${destination})
endfunction()

if(WIN32)
  # One folder, as a zip is unpacked: the program, the README and the
  # manual beside it, the sample BBS below.
  set(ORVANTA_BIN_DIR .)
  set(ORVANTA_SAMPLE_DIR sample)
  install(FILES README.md DESTINATION . RENAME README.txt)
  if(MANDOC_PROGRAM)
    orvanta_install_made(orvanta.html ${ORVANTA_MANUAL} . COMMAND ${MANDOC_PROGRAM} -Thtml)
  else()
    message(WARNING "mandoc is not installed: the package goes without its manual (orvanta.html)")
  endif()
else()
  set(ORVANTA_BIN_DIR ${CMAKE_INSTALL_BINDIR})
  set(ORVANTA_SAMPLE_DIR ${CMAKE_INSTALL_DOCDIR}/examples/sample)
  install(FILES README.md ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The manual page and the changelog compressed, as man and dpkg expect.
  if(GZIP_PROGRAM)
    orvanta_install_made(orvanta.1.gz ${ORVANTA_MANUAL} ${CMAKE_INSTALL_MANDIR}/man1 COMMAND ${GZIP_PROGRAM} -9 -n -c)
    orvanta_install_made(changelog.gz ${CMAKE_CURRENT_LIST_DIR}/changelog ${CMAKE_INSTALL_DOCDIR}
                         COMMAND ${GZIP_PROGRAM} -9 -n -c)
  else()
    install(FILES ${ORVANTA_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

install(TARGETS orvanta RUNTIME DESTINATION ${ORVANTA_BIN_DIR})
# The sample BBS, ready to run, with the readable source of its user file.
install(FILES ${SAMPLE_DIR}/KELVARO.CFG ${CMAKE_SOURCE_DIR}/examples/sample/users.txt DESTINATION ${ORVANTA_SAMPLE_DIR})
install(FILES ${SAMPLE_DIR}/WORK/SFUSERS.DAT ${SAMPLE_DIR}/WORK/CALLERS.LOG DESTINATION ${ORVANTA_SAMPLE_DIR}/WORK)
install(DIRECTORY DESTINATION ${ORVANTA_SAMPLE_DIR}/DISPLAY)

set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VENDOR "The ORVANTA Developers")
set(CPACK_PACKAGE_CONTACT "${ORVANTA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "statistics bulletin generator for a dial-up BBS")
set(CPACK_PACKAGE_DESCRIPTION
    "ORVANTA reads the binary user file and the text callers log of a dial-up
bulletin board system and writes the statistics bulletin its callers see: a
plain code page 437 file and an ANSI-coloured twin, with call statistics, an
hourly chart, activity rates and six TOP 15 tables. It is run in the BBS's
folder, by hand or as a nightly event, and works with the files of a board
that runs under DOS emulation.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64|AMD64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif()
# The libraries the program links, as dpkg-shlibdeps finds them. It cannot
# see a cross compiler's libraries, so a cross-built package names the
# lowest versions that give what the arm64 program imports: GLIBC_2.36 with
# the C++ runtime linked in (its random device takes arc4random), otherwise
# GLIBC_2.34, GCC_3.0 and GLIBCXX_3.4.20.
if(CMAKE_CROSSCOMPILING)
  if(ORVANTA_CXX_RUNTIME_LINKED_IN)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.36)")
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 5)")
  endif()
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME orvanta-${PROJECT_VERSION}-windows-x64)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
