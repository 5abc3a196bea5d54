# Linux armhf: every Raspberry Pi on a 32-bit system, from the Pi 1 and
# Zero (the ARM1176: ARMv6 with VFPv2) to the Pi 4 and 5. Debian's armhf
# compiler and its static C library assume ARMv7, on which a Pi 1 or Zero
# stops at the first instruction; its armel compiler's C library runs on
# ARMv5TE and later, so the program is built with it for ARMv6 with the
# VFP (softfp: floating point on the VFP, called as the armel library
# expects). A static program does not meet the system's float ABI, so the
# same file runs on an armhf and on an armel system. NEON, which ARMv6
# lacks and ARMv7 may lack, is used only where the kernel reports it. The
# tests run under the ARM1176.
#
#   cmake --workflow --preset armhf
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ORVANTA_CROSS_TRIPLE arm-linux-gnueabi)
set(ORVANTA_QEMU_NAMES qemu-arm-static qemu-arm)
set(ORVANTA_QEMU_CPU arm1176)
set(ORVANTA_TARGET_OPTIONS -march=armv6+fp -mfloat-abi=softfp)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
