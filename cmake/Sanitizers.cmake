# SANITIZE=ON builds every target with AddressSanitizer and UndefinedBehaviorSanitizer, and
# any report ends the run. The flags go into CMAKE_CXX_FLAGS, not onto targets, so that the
# build's own checks (the static runtime one among them) see them too.
option(SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer (GCC or Clang)" OFF)
if(SANITIZE)
  if(MSVC)
    message(FATAL_ERROR "SANITIZE=ON needs GCC or Clang")
  endif()
  string(APPEND CMAKE_CXX_FLAGS " -fsanitize=address,undefined -fno-sanitize-recover=all"
                                " -fno-omit-frame-pointer")
endif()
