# Cross-compiling for another Linux machine with Debian's cross compilers,
# the tests run under qemu-user. Included by the toolchain file of each
# target, which sets QUORVEL_TRIPLET (aarch64-linux-gnu, say), QUORVEL_QEMU and
# QUORVEL_DEB_ARCH (Debian's name of the architecture, arm64 say).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${QUORVEL_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QUORVEL_TRIPLET}-g++)
set(CMAKE_STRIP ${QUORVEL_TRIPLET}-strip)
set(CMAKE_OBJDUMP ${QUORVEL_TRIPLET}-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/${QUORVEL_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The C++ runtime is linked in, so the packages need the C library alone, at
# the version the binary's symbols ask for; or, with QUORVEL_FULLY_STATIC,
# everything is, and they need nothing.
if(QUORVEL_FULLY_STATIC)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
else()
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/${QUORVEL_QEMU} -L /usr/${QUORVEL_TRIPLET})
if(QUORVEL_QEMU_CPU)
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -cpu ${QUORVEL_QEMU_CPU})
endif()
# zlib is Debian's, unpacked by cmake/fetch-zlib.sh, and linked in whole, so
# that the packages need nothing but the C library.
set(quorvel_zlib ${CMAKE_CURRENT_LIST_DIR}/../build/zlib/${QUORVEL_DEB_ARCH}/usr)
if(NOT EXISTS ${quorvel_zlib}/include/zlib.h)
  message(FATAL_ERROR "zlib for ${QUORVEL_DEB_ARCH} not found: run cmake/fetch-zlib.sh ${QUORVEL_DEB_ARCH}")
endif()
set(ZLIB_INCLUDE_DIR ${quorvel_zlib}/include CACHE PATH "zlib headers of the target")
set(ZLIB_LIBRARY ${quorvel_zlib}/lib/${QUORVEL_TRIPLET}/libz.a CACHE FILEPATH "zlib of the target")
