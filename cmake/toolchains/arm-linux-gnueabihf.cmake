# Linux armhf (ARMv7 and later with a hardware FPU: a Raspberry Pi 2 or
# later on a 32-bit system) with Debian's arm-linux-gnueabihf cross
# compiler, whose default is ARMv7-A with VFPv3 and Thumb-2, without NEON:
# the log search uses NEON only where the processor reports it. Built
# programs run under qemu-user with the cross compiler's own libraries, so
# the tests run with ctest as on the build machine.
#
#   cmake --workflow --preset armhf
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(ORVANTA_CROSS_TRIPLE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${ORVANTA_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ORVANTA_CROSS_TRIPLE}-g++)

set(ORVANTA_SYSROOT /usr/${ORVANTA_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${ORVANTA_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ORVANTA_QEMU NAMES qemu-arm-static qemu-arm)
if(ORVANTA_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVANTA_QEMU} -L ${ORVANTA_SYSROOT})
endif()
