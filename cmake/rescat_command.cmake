# The command that a script of rescat_embed's build steps runs: every
# argument after "--" on the `cmake -P <script> -- <command> ...` line,
# into the list `command`.  Included by the scripts that take one.
include_guard()

function(rescat_command_after_separator out)
  set(words)
  set(seen_separator FALSE)
  math(EXPR last "${CMAKE_ARGC} - 1")
  foreach(i RANGE 1 ${last})
    if(seen_separator)
      list(APPEND words "${CMAKE_ARGV${i}}")
    elseif(CMAKE_ARGV${i} STREQUAL "--")
      set(seen_separator TRUE)
    endif()
  endforeach()
  set(${out} "${words}" PARENT_SCOPE)
endfunction()
