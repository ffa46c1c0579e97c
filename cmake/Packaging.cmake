# Packages: a .tar.gz and a .deb on Linux, a .zip for Windows. The archives hold the programs,
# their manual pages and LICENSE; the .deb holds what Debian asks of a package instead: the
# manual pages compressed, the license as a machine-readable copyright file, a changelog and
# lintian's overrides. PackageContents.cmake picks the install components for each.
set(CPACK_PACKAGE_NAME vrel-lexo)
set(CPACK_PACKAGE_DESCRIPTION [[
vrel reads a count and groups of nine integers from the file vrel.in in the
current directory, and writes each group to vrel.out as one line, rearranged
around its first value: the smaller values in reverse order, then that value,
then the others in order. It streams, so memory stays flat whatever the size
of the input.

lexo reads two words from standard input and prints -1, 0 or 1 as the first
sorts before, equal to or after the second, comparing them byte by byte.

Both report bad input or a failed read or write in one line on standard error,
with a non-zero exit status.]])
# No mail address: see packaging/lintian-overrides.
set(CPACK_PACKAGE_CONTACT "The vrel and lexo developers <>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Directories 0755 whatever the umask, as install() makes files 0644 (and programs 0755), and
# the control files 0644 too; cpack makes root their owner.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageContents.cmake)

install(FILES LICENSE DESTINATION . COMPONENT license EXCLUDE_FROM_ALL)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ DEB)
  # Named for the target, not for the machine that builds it, which dpkg would report.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  endif()
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})

  set(debian ${CMAKE_CURRENT_BINARY_DIR}/debian)

  # The copyright file, from LICENSE: its copyright line, then its terms as the Expat license.
  file(READ LICENSE license)
  if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)")
    message(FATAL_ERROR "LICENSE: no line 'Copyright (c) YEAR HOLDER' before the terms")
  endif()
  set(copyright "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" license_terms)
  string(REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
  string(REPLACE "\n" "\n " license_terms " ${license_terms}")
  configure_file(packaging/copyright.in ${debian}/copyright @ONLY)

  # A native package's changelog: its first entry must be this version's.
  file(STRINGS packaging/changelog changelog_head LIMIT_COUNT 1)
  if(NOT changelog_head MATCHES "^${CPACK_PACKAGE_NAME} \\(([^)]+)\\)"
     OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/changelog: the first entry is not for ${PROJECT_VERSION}")
  endif()

  # The manual pages and the changelog, compressed as Debian wants them: at the highest level,
  # without a name or time stamp, so that the same sources give the same bytes.
  find_program(GZIP gzip REQUIRED)
  set(compressed)
  foreach(file IN LISTS manual_pages ITEMS packaging/changelog)
    get_filename_component(name ${file} NAME)
    add_custom_command(
      OUTPUT ${debian}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${file} ${debian}/${name}
      COMMAND ${GZIP} -9nf ${debian}/${name}
      DEPENDS ${file}
      VERBATIM)
    list(APPEND compressed ${debian}/${name}.gz)
  endforeach()
  add_custom_target(debian-files ALL DEPENDS ${compressed})
  list(POP_BACK compressed changelog_gz)

  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES ${debian}/copyright ${changelog_gz} DESTINATION share/doc/${CPACK_PACKAGE_NAME}
          COMPONENT debian EXCLUDE_FROM_ALL)
  # Debian's tools strip the compiler's notes from a program too.
  install(CODE "foreach(program $<TARGET_FILE_NAME:vrel> $<TARGET_FILE_NAME:lexo>)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()" COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES packaging/lintian-overrides DESTINATION share/lintian/overrides
          RENAME ${CPACK_PACKAGE_NAME} COMPONENT debian EXCLUDE_FROM_ALL)
endif()
include(CPack)
