# Read by cpack once for each generator: the .deb takes the programs and the Debian files, the
# archives the programs, the plain manual pages and LICENSE.
list(SUBLIST CPACK_INSTALL_CMAKE_PROJECTS 0 2 project) # the build tree and the project's name
if(CPACK_GENERATOR STREQUAL "DEB")
  set(components programs debian)
else()
  set(components programs manuals license)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS)
foreach(component IN LISTS components)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${project} ${component} /)
endforeach()
