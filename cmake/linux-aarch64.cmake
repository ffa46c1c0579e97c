# Toolchain for 64-bit ARM Linux: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/linux-aarch64.cmake
set(LINUX_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
