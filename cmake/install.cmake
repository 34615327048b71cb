# What `cmake --install` puts in place, and the packages CPack makes of it:
# the program, the client stand-in's header and library, the man page and the
# CMake package (lib/cmake/rescat) that gives other projects rescat_embed.
# Every destination is relative to the prefix, so the tree can be moved.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(RESCAT_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/rescat)

install(TARGETS rescat vtx EXPORT rescat-targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
)
install(FILES include/vtx.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES docs/rescat.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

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
  cmake/rescat_create.cmake
  cmake/rescat_run.cmake
  cmake/rescat_store.cmake
  DESTINATION ${RESCAT_INSTALL_CMAKEDIR}
)

# rescat.pc for pkg-config: -I for vtx.h, -lvtx, and the variable rescat,
# the program's path.  Its paths start from the file's own directory, so the
# tree can be moved.
file(RELATIVE_PATH RESCAT_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" RESCAT_PC_TO_PREFIX "${RESCAT_PC_TO_PREFIX}")
configure_file(cmake/rescat.pc.in ${CMAKE_CURRENT_BINARY_DIR}/rescat.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/rescat.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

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
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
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
