# RESCAT_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer on every
# C++ target, the tool, its libraries and the tests.
#
# The C targets stay unsanitized on purpose: libvtx.so is loaded by C
# programs that the tests compile with the plain compiler, and a shared
# library built with AddressSanitizer cannot be loaded into a program that
# was not.  A sanitized program may load an unsanitized library, so the test
# binary still links libvtx.so as it is.
#
# Included before any target is defined, so the options reach every target of
# the directories below; the fuzz targets add -fsanitize=fuzzer of their own.
if(NOT RESCAT_SANITIZE)
  return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang|GNU")
  message(FATAL_ERROR "RESCAT_SANITIZE needs clang or gcc, not ${CMAKE_CXX_COMPILER_ID}")
endif()

set(RESCAT_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                          -fno-omit-frame-pointer)
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${RESCAT_SANITIZE_FLAGS}>")
# A link is sanitized when its linker language is C++: the C shared library
# and the C example programs link as C and stay plain.
add_link_options("$<$<LINK_LANGUAGE:CXX>:${RESCAT_SANITIZE_FLAGS}>")
