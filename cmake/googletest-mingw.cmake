# GoogleTest for a cross build: the distribution's sources (Debian package
# googletest, in /usr/src/googletest) built by the cross compiler along with
# the tests, as the build machine's libraries cannot be linked into a
# program of the target.  Defines GTest::gtest and GTest::gtest_main and sets
# GTest_FOUND, as find_package(GTest) would.
set(RESCAT_GOOGLETEST_SOURCE /usr/src/googletest
    CACHE PATH "GoogleTest's sources, built with the tests in a cross build")

if(EXISTS ${RESCAT_GOOGLETEST_SOURCE}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${RESCAT_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest 1.11 and later define the names themselves.
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
  set(GTest_FOUND TRUE)
elseif(RESCAT_REQUIRE_TESTS)
  message(FATAL_ERROR "GoogleTest's sources are not in ${RESCAT_GOOGLETEST_SOURCE} "
                      "(apt-get install googletest, or set RESCAT_GOOGLETEST_SOURCE)")
endif()
