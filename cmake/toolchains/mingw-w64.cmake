# What both Windows builds share, included by mingw-w64-x86_64.cmake and
# mingw-w64-i686.cmake once they have named the target (ORVANTA_CROSS_TRIPLE,
# CMAKE_SYSTEM_PROCESSOR) and the wine that runs it (ORVANTA_WINE_NAMES,
# ORVANTA_WINEARCH): Debian's mingw-w64 cross compiler with the posix thread
# model, which std::thread needs, into programs linked statically, so that
# orvanta.exe needs no DLL beside it. Built programs run under wine, so the
# tests run with ctest as on Linux.
set(CMAKE_SYSTEM_NAME Windows)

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
# A program that wine fails to start at all is started once more (see
# cmake/wine-run).
find_program(ORVANTA_WINE NAMES ${ORVANTA_WINE_NAMES} HINTS /usr/lib/wine NO_CACHE)
if(ORVANTA_WINE)
  set(ORVANTA_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      sh ${CMAKE_CURRENT_LIST_DIR}/../wine-run
      ${CMAKE_COMMAND} -E env
      WINEPREFIX=${ORVANTA_WINEPREFIX} WINEARCH=${ORVANTA_WINEARCH} WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml=
      ${ORVANTA_WINE})
endif()
