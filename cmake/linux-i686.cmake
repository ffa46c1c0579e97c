# Toolchain for 32-bit x86 Linux: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake
set(LINUX_TRIPLET i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
