# Linux arm64 (a Raspberry Pi 4 or 5, arm servers) with Debian's aarch64
# cross compiler. Built programs run under qemu-user with the cross
# compiler's own libraries, so the tests run with ctest as on the build
# machine.
#
#   cmake --workflow --preset arm64
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ORVANTA_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${ORVANTA_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ORVANTA_CROSS_TRIPLE}-g++)

set(ORVANTA_SYSROOT /usr/${ORVANTA_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${ORVANTA_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ORVANTA_QEMU NAMES qemu-aarch64-static qemu-aarch64)
if(ORVANTA_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVANTA_QEMU} -L ${ORVANTA_SYSROOT})
endif()
