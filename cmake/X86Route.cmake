# How a cross build for 32-bit x86 runs its programs, for the tests and the example. Where this
# machine's kernel runs 32-bit programs (an x86-64 kernel with its 32-bit interface), natively:
# a Linux build's programs as they are, a Windows build's under Debian's 32-bit wine. Where it
# doesn't, emulated: a Linux build's under qemu-i386, a Windows build's under wine inside a
# guest system (cmake/guest), which the first program run makes and starts.
# X86_32_ROUTE=emulated takes the emulated route on any machine; X86_32_ROUTE_TAKEN says which
# route was taken. An emulator given as CMAKE_CROSSCOMPILING_EMULATOR is kept as it is.
set(X86_32_ROUTE auto CACHE STRING "How 32-bit x86 programs run: auto, native or emulated")
set_property(CACHE X86_32_ROUTE PROPERTY STRINGS auto native emulated)
set(GUEST_CACHE "$ENV{HOME}/.cache/vrel-guest" CACHE PATH
    "Where the guest system for 32-bit Windows programs is kept between runs")

if(NOT CMAKE_CROSSCOMPILING OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$"
   OR CMAKE_CROSSCOMPILING_EMULATOR)
  return()
endif()

set(wine /usr/lib/wine/wine)  # Debian's 32-bit loader, here and in the guest
if(X86_32_ROUTE STREQUAL "auto")
  # The probe is a 32-bit Linux program: wine's loader, or one built here.
  if(WIN32)
    execute_process(COMMAND ${wine} --version RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  else()
    set(probe ${CMAKE_BINARY_DIR}/x86_32_probe)
    file(WRITE ${probe}/main.cpp "int main() { return 0; }\n")
    try_compile(probe_built ${probe}/build SOURCES ${probe}/main.cpp COPY_FILE ${probe}/program)
    set(status 1)
    if(probe_built)
      execute_process(COMMAND ${probe}/program RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    endif()
  endif()
  if(status STREQUAL "0")
    set(route native)
  else()
    set(route emulated)
  endif()
else()
  set(route ${X86_32_ROUTE})
endif()

if(route STREQUAL "native")
  if(WIN32)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${wine})
    set(taken "natively, under wine")
  else()
    set(taken "natively")
  endif()
elseif(WIN32)
  # The guest sees the source tree at its own path, so the build tree must lie within it.
  cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${CMAKE_BINARY_DIR}" build_in_source)
  if(NOT build_in_source)
    message(FATAL_ERROR "X86_32_ROUTE: the guest needs the build tree inside ${CMAKE_SOURCE_DIR}")
  endif()
  find_program(PYTHON3 python3 REQUIRED)
  set(guest ${PYTHON3} ${CMAKE_SOURCE_DIR}/cmake/guest/guest.py)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${guest} run ${GUEST_CACHE} ${CMAKE_SOURCE_DIR} ${wine})
  set(GUEST_STOP ${guest} stop ${GUEST_CACHE})
  set(taken "in a guest system, under wine")
else()
  find_program(QEMU_I386 qemu-i386 REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_I386})
  set(taken "under qemu-i386")
endif()
set(X86_32_ROUTE_TAKEN "${taken}" CACHE INTERNAL "How this build's programs run")
message(STATUS "32-bit x86 programs run ${taken}")
