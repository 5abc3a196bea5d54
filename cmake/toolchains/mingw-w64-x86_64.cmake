# Windows x64 with Debian's mingw-w64 cross compiler; tests under 64-bit
# wine.
#
#   cmake --workflow --preset windows
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ORVANTA_CROSS_TRIPLE x86_64-w64-mingw32)
set(ORVANTA_WINE_NAMES wine64 wine)
set(ORVANTA_WINEARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
