# Cross-compiles for Linux on another processor with Debian's cross compilers for
# LINUX_TRIPLET, which the including toolchain file sets.
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${LINUX_TRIPLET}")

set(CMAKE_C_COMPILER ${LINUX_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${LINUX_TRIPLET}-g++)

# Libraries and packages come from the target's tree only; build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${LINUX_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes built into every program: an emulator then runs them with no library
# path, and the packages depend on none of the target's libraries, which dpkg on this machine
# can't name.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
