# The command that a script of rescat_embed's build steps runs: every
# argument after "--" on the `cmake -P <script> -- <command> ...` line,
# into the list `command`.  Included by the scripts that take one.
#
# With -DLIBRARY_FROM=<file>, a word "@RESCAT_LIBRARY@" stands for the path
# that <file> holds: a step that must not depend on the library's target
# (the data step, which the target itself depends on) names the library
# through a file that CMake writes when it generates the build.
include_guard()

function(rescat_command_after_separator out)
  set(words)
  set(seen_separator FALSE)
  math(EXPR last "${CMAKE_ARGC} - 1")
  foreach(i RANGE 1 ${last})
    if(seen_separator)
      set(word "${CMAKE_ARGV${i}}")
      if(word STREQUAL "@RESCAT_LIBRARY@" AND DEFINED LIBRARY_FROM)
        file(READ "${LIBRARY_FROM}" word)
      endif()
      list(APPEND words "${word}")
    elseif(CMAKE_ARGV${i} STREQUAL "--")
      set(seen_separator TRUE)
    endif()
  endforeach()
  set(${out} "${words}" PARENT_SCOPE)
endfunction()
