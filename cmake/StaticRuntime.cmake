# Links a program with the C and C++ runtimes built in, where the toolchain can, so that a
# short-lived run loads no shared libraries. Where a static link fails (under the sanitizers,
# for one, whose runtimes are shared), the program keeps the shared runtimes.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

function(target_link_static_runtime target)
  if(MSVC)
    set_property(TARGET ${target} PROPERTY MSVC_RUNTIME_LIBRARY
                                           "MultiThreaded$<$<CONFIG:Debug>:Debug>")
    return()
  endif()
  cmake_push_check_state(RESET)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static)
  check_cxx_source_compiles(
    "#include <string>\nint main(int argc, char**) { return int(std::string(argc, 'x').size()); }"
    STATIC_RUNTIME_LINKS)
  cmake_pop_check_state()
  if(STATIC_RUNTIME_LINKS)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()
