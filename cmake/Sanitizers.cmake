# SANITIZE=ON builds every target with AddressSanitizer and UndefinedBehaviorSanitizer, and
# any report ends the run; SANITIZE_THREADS=ON with ThreadSanitizer instead, which can't be
# combined with them. BUILD_FUZZERS=ON adds the coverage that guides libFuzzer, so that
# it sees into the libraries under test. The flags go into CMAKE_CXX_FLAGS, not onto targets,
# so that the build's own checks (the static runtime one among them) see them too.
option(SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer (GCC or Clang)" OFF)
if(SANITIZE)
  if(MSVC)
    message(FATAL_ERROR "SANITIZE=ON needs GCC or Clang")
  endif()
  string(APPEND CMAKE_CXX_FLAGS " -fsanitize=address,undefined -fno-sanitize-recover=all"
                                " -fno-omit-frame-pointer")
endif()
option(SANITIZE_THREADS "Build with ThreadSanitizer (GCC or Clang)" OFF)
if(SANITIZE_THREADS)
  if(MSVC OR SANITIZE)
    message(FATAL_ERROR "SANITIZE_THREADS=ON needs GCC or Clang, and SANITIZE=OFF")
  endif()
  string(APPEND CMAKE_CXX_FLAGS " -fsanitize=thread -fno-omit-frame-pointer")
endif()
if(BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BUILD_FUZZERS=ON needs Clang, for libFuzzer")
  endif()
  string(APPEND CMAKE_CXX_FLAGS " -fsanitize=fuzzer-no-link")
endif()
