# Windows x86 (32-bit), for the Windows 7, 8.1 and 10 machines that still
# run a DOS board themselves, with Debian's mingw-w64 cross compiler; tests
# under 32-bit wine (wine32, from Debian's i386 architecture) in a 32-bit
# prefix of their own.
#
#   cmake --workflow --preset windows-x86
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ORVANTA_CROSS_TRIPLE i686-w64-mingw32)
# The 32-bit loader: Debian's wine32 installs it as plain "wine".
set(ORVANTA_WINE_NAMES wine)
set(ORVANTA_WINEARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
