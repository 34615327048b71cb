# What `cmake --install` puts in place, and the packages CPack makes of it:
# the programs (rescat and rescat-inspect), the client stand-in's header and
# library, the man pages and the CMake package (lib/cmake/rescat) that gives
# other projects rescat_embed.
# Every destination is relative to the prefix, so the tree can be moved.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(RESCAT_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/rescat)

# Two CMake packages: rescat (the stand-in rescat::vtx, built for the
# target, and rescat_embed) and rescat-tool (the program rescat::rescat,
# which runs on the build machine).  A native build finds both in one
# prefix; a cross build finds rescat in the target's prefix and rescat-tool
# on the build machine (rescat-config.cmake.in).
set(RESCAT_TOOL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/rescat-tool)
install(TARGETS rescat rescat_inspect EXPORT rescat-tool-targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
)
install(EXPORT rescat-tool-targets
  NAMESPACE rescat::
  FILE rescat-tool-targets.cmake
  DESTINATION ${RESCAT_TOOL_INSTALL_CMAKEDIR}
)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/rescat-tool-config.cmake
"# The programs of the build machine: the imported targets rescat::rescat and
# rescat::inspect.
include(\"\${CMAKE_CURRENT_LIST_DIR}/rescat-tool-targets.cmake\")
")
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/rescat-tool-config-version.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion
  ARCH_INDEPENDENT
)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/rescat-tool-config.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/rescat-tool-config-version.cmake
  DESTINATION ${RESCAT_TOOL_INSTALL_CMAKEDIR}
)

install(TARGETS vtx EXPORT rescat-targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
)
install(FILES include/vtx.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The man pages compressed, as Debian's policy wants them: gzip -n keeps the
# name and time out, so the result is the same on every build.
find_program(RESCAT_GZIP gzip)
set(RESCAT_MAN_PAGES rescat rescat-inspect)
if(RESCAT_GZIP AND NOT WIN32)
  set(RESCAT_MAN_DIR ${CMAKE_CURRENT_BINARY_DIR}/man)
  set(RESCAT_MAN_GZIPPED)
  foreach(page IN LISTS RESCAT_MAN_PAGES)
    add_custom_command(OUTPUT ${RESCAT_MAN_DIR}/${page}.1.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${RESCAT_MAN_DIR}
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/docs/${page}.1
              ${RESCAT_MAN_DIR}/${page}.1
      COMMAND ${RESCAT_GZIP} -9nf ${RESCAT_MAN_DIR}/${page}.1
      DEPENDS docs/${page}.1
      COMMENT "gzip: the man page ${page}.1"
      VERBATIM
    )
    list(APPEND RESCAT_MAN_GZIPPED ${RESCAT_MAN_DIR}/${page}.1.gz)
  endforeach()
  add_custom_target(rescat_man ALL DEPENDS ${RESCAT_MAN_GZIPPED})
  install(FILES ${RESCAT_MAN_GZIPPED} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  foreach(page IN LISTS RESCAT_MAN_PAGES)
    install(FILES docs/${page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
endif()

# The licence in Debian's machine-readable copyright format, made from
# LICENSE: its first line names the licence, its copyright line the holders.
file(STRINGS LICENSE RESCAT_LICENSE_LINES)
list(GET RESCAT_LICENSE_LINES 0 RESCAT_LICENSE_NAME)
string(REGEX REPLACE " License$" "" RESCAT_LICENSE_NAME "${RESCAT_LICENSE_NAME}")
file(READ LICENSE RESCAT_LICENSE_TEXT)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" RESCAT_COPYRIGHT "${RESCAT_LICENSE_TEXT}")
set(RESCAT_COPYRIGHT "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^[^\n]*\n\n[^\n]*\n\n" "" RESCAT_LICENSE_BODY "${RESCAT_LICENSE_TEXT}")
string(REGEX REPLACE "\n+$" "" RESCAT_LICENSE_BODY "${RESCAT_LICENSE_BODY}")
string(REGEX REPLACE "\n\n" "\n.\n" RESCAT_LICENSE_BODY "${RESCAT_LICENSE_BODY}")
string(REGEX REPLACE "\n" "\n " RESCAT_LICENSE_BODY "${RESCAT_LICENSE_BODY}")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: rescat
Upstream-Contact: rescat developers <rescat@localhost>

Files: *
Copyright: ${RESCAT_COPYRIGHT}
License: ${RESCAT_LICENSE_NAME}

License: ${RESCAT_LICENSE_NAME}
 ${RESCAT_LICENSE_BODY}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The package's own files, where they are made: the changelog a native
# Debian package carries (dated SOURCE_DATE_EPOCH when it is set, so that
# two packages of one source agree), the ldconfig trigger for libvtx.so.1,
# and lintian's overrides, each with its reason in docs/builds.md.
if(RESCAT_GZIP AND NOT WIN32)
  string(TIMESTAMP RESCAT_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog CONTENT
"rescat (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- rescat developers <rescat@localhost>  ${RESCAT_CHANGELOG_DATE}
")
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
    COMMAND ${RESCAT_GZIP} -9nkf ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
    COMMENT "gzip: the package's changelog"
    VERBATIM
  )
  add_custom_target(rescat_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/debian/rescat.overrides
"# One package carries the program, the stand-in and its development files.
rescat: link-to-shared-library-in-wrong-package
rescat: package-name-doesnt-match-sonames
# The project's own contact, which has no public mail host.
rescat: bogus-mail-host
rescat: bogus-mail-host-in-debian-changelog
")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/rescat.overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME rescat)
endif()

install(EXPORT rescat-targets
  NAMESPACE rescat::
  FILE rescat-targets.cmake
  DESTINATION ${RESCAT_INSTALL_CMAKEDIR}
)
configure_package_config_file(cmake/rescat-config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/rescat-config.cmake
  INSTALL_DESTINATION ${RESCAT_INSTALL_CMAKEDIR}
)
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/rescat-config-version.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion
)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/rescat-config.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/rescat-config-version.cmake
  cmake/RescatEmbed.cmake
  cmake/rescat_step.cmake
  DESTINATION ${RESCAT_INSTALL_CMAKEDIR}
)
# The Make fragment, one call per library (docs/builds.md).
install(FILES cmake/rescat.mk DESTINATION ${CMAKE_INSTALL_DATADIR}/rescat)

# rescat.pc for pkg-config: -I for vtx.h, -lvtx, and the variable rescat,
# the program's path.  Its paths start from the file's own directory, so the
# tree can be moved; under the system prefix /usr, which no one moves, they
# are absolute, so that pkg-config leaves out -I/usr/include and -L of the
# system's library directory.  Written when the package is installed, since
# `cmake --install --prefix` gives the prefix only then.
file(RELATIVE_PATH RESCAT_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" RESCAT_PC_TO_PREFIX "${RESCAT_PC_TO_PREFIX}")
set(RESCAT_PC_PREFIX "@RESCAT_PC_PREFIX@")
configure_file(cmake/rescat.pc.in ${CMAKE_CURRENT_BINARY_DIR}/rescat.pc.install @ONLY)
install(CODE "set(RESCAT_PC_DIR \"${CMAKE_CURRENT_BINARY_DIR}\")
set(RESCAT_PC_TO_PREFIX \"${RESCAT_PC_TO_PREFIX}\")
set(RESCAT_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")")
# Each install writes its rescat.pc into a directory of its own, named after
# where it goes, so that installs of one build into two prefixes at once
# never copy each other's file.
install(CODE [[
  set(RESCAT_PC_PREFIX "\${pcfiledir}/${RESCAT_PC_TO_PREFIX}")
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(RESCAT_PC_PREFIX /usr)
  endif()
  string(SHA256 RESCAT_PC_KEY "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
  string(SUBSTRING "${RESCAT_PC_KEY}" 0 16 RESCAT_PC_KEY)
  set(RESCAT_PC_MADE "${RESCAT_PC_DIR}/rescat-pc/${RESCAT_PC_KEY}/rescat.pc")
  configure_file("${RESCAT_PC_DIR}/rescat.pc.install" "${RESCAT_PC_MADE}" @ONLY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${RESCAT_PC_LIBDIR}/pkgconfig" TYPE FILE
       FILES "${RESCAT_PC_MADE}")
]])

# Everything the installation takes, for a build that builds less than all
# (the demo workflow), so that `cmake --install` follows it.
add_custom_target(rescat_package)
add_dependencies(rescat_package rescat rescat_inspect vtx)
foreach(made IN ITEMS rescat_man rescat_changelog)
  if(TARGET ${made})
    add_dependencies(rescat_package ${made})
  endif()
endforeach()

# `cpack -G DEB` in the build directory: the same tree as a Debian package
# (a zip archive for a Windows build).
if(PROJECT_IS_TOP_LEVEL)
  set(CPACK_PACKAGE_NAME rescat)
  set(CPACK_PACKAGE_VENDOR "rescat developers")
  set(CPACK_PACKAGE_CONTACT "rescat developers <rescat@localhost>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
      "build tool that embeds data files into a shared library")
  set(CPACK_GENERATOR DEB)
  if(WIN32)
    set(CPACK_GENERATOR ZIP)
  endif()
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "rescat developers <rescat@localhost>")
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_PACKAGE_DESCRIPTION
      "rescat -c writes a C source that reserves a constant array for a
product's data files; the build compiles and links it into a shared
library, and rescat -s fills the array in place.  The package holds the
program, the client stand-in libvtx with vtx.h, the CMake package with
rescat_embed, and rescat.pc for pkg-config.")
  # The shared library's shlibs file; the trigger runs ldconfig.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/debian/triggers)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # The package's programs and libraries without their debug information;
  # the build tree keeps it.
  set(CPACK_STRIP_FILES ON)
  # dpkg-shlibdeps (dpkg-dev) works out the versions; without it, the C
  # library is named plainly (the program links the C++ runtime in).
  if(NOT WIN32)
    find_program(RESCAT_DPKG_SHLIBDEPS dpkg-shlibdeps)
  endif()
  if(RESCAT_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
  endif()
  include(CPack)
endif()
