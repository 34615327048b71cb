# Cross-build for Windows x86-64 with the mingw-w64 compilers (Debian package
# g++-mingw-w64-x86-64).  The programs the build makes run under wine (Debian
# package wine): CTest discovers and runs the tests through it.
#
#   cmake --preset windows      or      cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The POSIX thread model: GoogleTest needs std::mutex, which the win32 model
# of GCC 12 lacks.  Linked statically, its threads library needs no DLL.
set(RESCAT_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${RESCAT_MINGW_TRIPLE}-gcc-posix ${RESCAT_MINGW_TRIPLE}-gcc
             REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${RESCAT_MINGW_TRIPLE}-g++-posix ${RESCAT_MINGW_TRIPLE}-g++
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${RESCAT_MINGW_TRIPLE}-windres)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${RESCAT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# wine64 where the package has it under that name, else the wine launcher.
# Its own diagnostics stay off, so that a test sees only the program's output.
find_program(RESCAT_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(RESCAT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEDEBUG=-all ${RESCAT_WINE})
endif()
