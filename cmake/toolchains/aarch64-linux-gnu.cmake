# Linux arm64 (a Raspberry Pi 4 or 5, arm servers) with Debian's aarch64
# cross compiler.
#
#   cmake --workflow --preset arm64
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ORVANTA_CROSS_TRIPLE aarch64-linux-gnu)
set(ORVANTA_QEMU_NAMES qemu-aarch64-static qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
