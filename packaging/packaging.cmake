# What is installed where, and the packages made of it with CPack: on Linux
# a Debian package and, for systems without dpkg, a tarball that unpacks
# into one folder; a zip for Windows.
#
#   cmake --workflow --preset package          (package-arm64, package-armhf, package-windows)

set(ORVANTA_MAINTAINER "The ORVANTA Developers <orvanta@example.org>"
    CACHE STRING "The packages' maintainer, name and mail address")

# The changelog's newest entry is the version being built, dated as the
# build is (cmake/SourceDate.cmake): packaging/changelog leaves both to the
# build, which writes them where it writes the program's version. The
# release holds that entry as its release note.
set(ORVANTA_CHANGELOG ${CMAKE_BINARY_DIR}/changelog)
string(TIMESTAMP ORVANTA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${ORVANTA_CHANGELOG} @ONLY)
file(READ ${ORVANTA_CHANGELOG} changelog)
string(FIND "${changelog}" "\n -- " trailer)
if(NOT changelog MATCHES "^orvanta \\(${PROJECT_VERSION}\\) " OR trailer EQUAL -1)
  message(FATAL_ERROR "packaging/changelog does not begin with an entry for ${PROJECT_VERSION}")
endif()
# The entry ends with its trailer line, the first line that begins " -- ".
string(SUBSTRING "${changelog}" ${trailer} -1 trailer_on)
string(REGEX MATCH "^\n[^\n]*\n" trailer_line "${trailer_on}")
string(LENGTH "${trailer_line}" trailer_length)
math(EXPR entry_length "${trailer} + ${trailer_length}")
string(SUBSTRING "${changelog}" 0 ${entry_length} newest_entry)
file(WRITE ${CMAKE_BINARY_DIR}/release-note.txt.new "${newest_entry}")
configure_file(${CMAKE_BINARY_DIR}/release-note.txt.new ${CMAKE_BINARY_DIR}/release-note.txt COPYONLY)

find_program(GZIP_PROGRAM gzip)
find_program(MANDOC_PROGRAM mandoc)

# `output` made from `input` by `command` (reading the input, writing the
# output on standard output), built with everything and installed to
# `destination` (with the install() words given after INSTALL).
function(orvanta_install_made output input destination)
  cmake_parse_arguments(PARSE_ARGV 3 made "" "" "COMMAND;INSTALL")
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${output}
    COMMAND ${made_COMMAND} ${input} > ${CMAKE_BINARY_DIR}/${output}
    DEPENDS ${input}
    VERBATIM)
  add_custom_target(make-${output} ALL DEPENDS ${CMAKE_BINARY_DIR}/${output})
  install(FILES ${CMAKE_BINARY_DIR}/${output} DESTINATION ${destination} ${made_INSTALL})
endfunction()

if(WIN32)
  # One folder, the zip's top, as Explorer's "Extract All" unpacks it into
  # the folder the sysop names (C:\ORVANTA): the program, the README, the
  # licence and the manual beside it, the sample BBS below.
  set(ORVANTA_BIN_DIR .)
  set(ORVANTA_SAMPLE_DIR sample)
  # Every text file with CR LF ends, for the Notepad of every Windows
  # (that of Windows 7 and 8.1 shows LF-only text as one line).
  set(to_crlf sed "s/$/\\r/")
  orvanta_install_made(LICENSE.txt ${CMAKE_SOURCE_DIR}/LICENSE . COMMAND ${to_crlf})
  orvanta_install_made(users.txt ${CMAKE_SOURCE_DIR}/examples/sample/users.txt ${ORVANTA_SAMPLE_DIR}
                       COMMAND ${to_crlf})
  set(ORVANTA_SAMPLE_USERS)
  if(MANDOC_PROGRAM)
    # The manual page as it reads on Windows, as a web page and, for a
    # Windows sysop, as text.
    set(manual_for ${CMAKE_SOURCE_DIR}/doc/manual-for)
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/orvanta.html
      COMMAND sh -c "sh \"$0\" \"$1\" windows | \"$2\" -Thtml -Ios=\"$3\" | sed 's/$/\\r/'" ${manual_for}
              ${ORVANTA_MANUAL} ${MANDOC_PROGRAM} "ORVANTA ${PROJECT_VERSION}"
              > ${CMAKE_BINARY_DIR}/orvanta.html
      DEPENDS ${ORVANTA_MANUAL} ${manual_for}
      VERBATIM)
    add_custom_target(make-orvanta.html ALL DEPENDS ${CMAKE_BINARY_DIR}/orvanta.html)
    install(FILES ${CMAKE_BINARY_DIR}/orvanta.html DESTINATION .)
    set(readme_script ${CMAKE_CURRENT_LIST_DIR}/readme-txt)
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/README.txt
      COMMAND bash ${readme_script} ${MANDOC_PROGRAM} ${PROJECT_VERSION} ${ORVANTA_MANUAL} > ${CMAKE_BINARY_DIR}/README.txt
      DEPENDS ${ORVANTA_MANUAL} ${readme_script} ${manual_for}
      VERBATIM)
    add_custom_target(make-README.txt ALL DEPENDS ${CMAKE_BINARY_DIR}/README.txt)
    install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
  else()
    message(WARNING "mandoc is not installed: the package goes without its manual (orvanta.html) "
                    "and its README.txt, which are made from the manual page")
  endif()
else()
  set(ORVANTA_BIN_DIR ${CMAKE_INSTALL_BINDIR})
  set(ORVANTA_SAMPLE_DIR ${CMAKE_INSTALL_DOCDIR}/examples/sample)
  set(ORVANTA_SAMPLE_USERS ${CMAKE_SOURCE_DIR}/examples/sample/users.txt)
  # Debian's copyright file holds the licence.
  install(FILES README.md ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The manual page and the changelog compressed, as man and dpkg expect.
  if(GZIP_PROGRAM)
    orvanta_install_made(orvanta.1.gz ${ORVANTA_MANUAL} ${CMAKE_INSTALL_MANDIR}/man1 COMMAND ${GZIP_PROGRAM} -9 -n -c)
    orvanta_install_made(changelog.gz ${ORVANTA_CHANGELOG} ${CMAKE_INSTALL_DOCDIR}
                         COMMAND ${GZIP_PROGRAM} -9 -n -c)
  else()
    install(FILES ${ORVANTA_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

# The program and the sample BBS, ready to run, with the readable source of
# its user file (on Windows made above), where each layout keeps them.
function(orvanta_install_program_and_sample bin_dir sample_dir)
  install(TARGETS orvanta RUNTIME DESTINATION ${bin_dir} ${ARGN})
  install(FILES ${SAMPLE_DIR}/KELVARO.CFG ${ORVANTA_SAMPLE_USERS} DESTINATION ${sample_dir} ${ARGN})
  install(FILES ${SAMPLE_DIR}/WORK/SFUSERS.DAT ${SAMPLE_DIR}/WORK/CALLERS.LOG DESTINATION ${sample_dir}/WORK ${ARGN})
  install(DIRECTORY DESTINATION ${sample_dir}/DISPLAY ${ARGN})
endfunction()
orvanta_install_program_and_sample(${ORVANTA_BIN_DIR} ${ORVANTA_SAMPLE_DIR})

if(NOT WIN32)
  # The tarball's layout, one folder as it is unpacked: the program, its
  # manual page (man -l orvanta.1), the README and the licence, the sample
  # BBS below. A component of its own, left out of a plain install.
  set(tarball COMPONENT tarball EXCLUDE_FROM_ALL)
  install(FILES README.md LICENSE ${ORVANTA_MANUAL_BESIDE} DESTINATION . ${tarball})
  orvanta_install_program_and_sample(. sample ${tarball})
endif()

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
# Every package holds the same bytes from any build of one commit: cpack
# dates what it writes as the build is (cpack-generator.cmake sets
# SOURCE_DATE_EPOCH for it), no umask changes a mode, and the tarball and
# the zip are made again in a fixed order with fixed owners
# (same-bytes.cmake).
set(CPACK_ORVANTA_SOURCE_DATE_EPOCH ${ORVANTA_SOURCE_DATE_EPOCH})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/same-bytes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/same-bytes.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-generator.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64|AMD64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(arm|armv7.*)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
endif()
# A static program depends on no library, the C library's version
# included; one linked dynamically (-DORVANTA_STATIC=OFF) names them as
# dpkg-shlibdeps finds them, which a cross build cannot use.
if(ORVANTA_PROGRAM_IS_STATIC)
  # The tag lintian gives every static program, answered with the reason.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME orvanta)
elseif(NOT CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(NOT WIN32)
  message(WARNING "a cross-built program linked dynamically: its package names no dependencies")
endif()

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # README.txt's paths are those of the zip's files under C:\ORVANTA.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_PACKAGE_FILE_NAME orvanta-${PROJECT_VERSION}-windows-x86)
  else()
    set(CPACK_PACKAGE_FILE_NAME orvanta-${PROJECT_VERSION}-windows-x64)
  endif()
else()
  set(CPACK_GENERATOR DEB TGZ)
  # Read by cpack for each generator: the tarball takes its own component
  # and name.
  set(CPACK_ORVANTA_TARBALL_NAME orvanta-${PROJECT_VERSION}-linux-${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
endif()
include(CPack)
