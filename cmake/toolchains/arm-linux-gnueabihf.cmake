# Linux armhf (ARMv7 and later with a hardware FPU: a Raspberry Pi 2 or
# later on a 32-bit system) with Debian's arm-linux-gnueabihf cross
# compiler, whose default is ARMv7-A with VFPv3 and Thumb-2, without NEON:
# the log search uses NEON only where the processor reports it.
#
#   cmake --workflow --preset armhf
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ORVANTA_CROSS_TRIPLE arm-linux-gnueabihf)
set(ORVANTA_QEMU_NAMES qemu-arm-static qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
