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
# The bulletin's percentages and rates are IEEE doubles, each operation
# rounded to double, as on every other target. The x87 unit keeps a
# quotient in wider registers, where 29 / 200 * 100 is 14.5 rather than
# 14.499999999999998, and the bulletin would show 15% where every other
# build shows 14%. SSE2 computes in double, so the program needs a
# processor that has it: a Pentium 4, an Athlon 64 or later. (The compiler
# then realigns the stack where Windows may hand it over unaligned.)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
