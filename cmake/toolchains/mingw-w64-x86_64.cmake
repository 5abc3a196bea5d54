# Windows x64 with Debian's mingw-w64 cross compiler (the posix thread model,
# which std::thread needs), into programs linked statically: orvanta.exe
# needs no DLL beside it. Built programs run under wine, so the tests run
# with ctest as on Linux.
#
#   cmake --workflow --preset windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORVANTA_CROSS_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORVANTA_CROSS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVANTA_CROSS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVANTA_CROSS_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ORVANTA_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and winpthreads go inside each program.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Wine keeps its Windows installation (the "prefix") in the build tree, so
# that a build neither needs nor touches a wine set up in the home folder,
# and stays quiet: no debug channels, no offer to install Mono or Gecko.
find_program(ORVANTA_WINE NAMES wine64 wine HINTS /usr/lib/wine)
if(ORVANTA_WINE)
  set(ORVANTA_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env
      WINEPREFIX=${ORVANTA_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
      ${ORVANTA_WINE})
endif()
