# armhf: 32-bit Raspberry Pi OS and Debian, the ARMv6 boards (Pi 1, Zero,
# Zero W) included. Debian's armhf compiler and C library start at ARMv7,
# whose instructions an ARMv6 board cannot run, so the program is built with
# the armel compiler, whose baseline runs on ARMv6 and later, and linked
# fully static, needing no C library of the board's.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(QUORVEL_TRIPLET arm-linux-gnueabi)
set(QUORVEL_QEMU qemu-arm)
set(QUORVEL_DEB_ARCH armel)
set(QUORVEL_FULLY_STATIC ON)
# Tested on the Pi 1's and Zero's processor, the oldest it must run on.
set(QUORVEL_QEMU_CPU arm1176)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
