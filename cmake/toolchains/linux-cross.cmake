# What every Linux cross build shares, included by the toolchain file of
# each architecture once it has set CMAKE_SYSTEM_PROCESSOR,
# ORVANTA_CROSS_TRIPLE (Debian's cross compiler's prefix) and
# ORVANTA_QEMU_NAMES (the qemu-user programs that run its builds), and
# may set ORVANTA_QEMU_CPU (the processor they emulate, the oldest the
# build serves). Built programs run under qemu-user with the cross
# compiler's own libraries, so the tests run with ctest as on the build
# machine.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${ORVANTA_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ORVANTA_CROSS_TRIPLE}-g++)

set(ORVANTA_SYSROOT /usr/${ORVANTA_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${ORVANTA_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ORVANTA_QEMU NAMES ${ORVANTA_QEMU_NAMES})
if(ORVANTA_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVANTA_QEMU} -L ${ORVANTA_SYSROOT})
  if(ORVANTA_QEMU_CPU)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -cpu ${ORVANTA_QEMU_CPU})
  endif()
endif()
