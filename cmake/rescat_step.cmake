# Runs one `rescat -s` of rescat_embed's steps, and keeps its report:
#
#   cmake -DREPORT=<file> [-DLIBRARY_FROM=<file>] [-DCHECK=<rescat-inspect>]
#         -P rescat_step.cmake -- <rescat> -s <library> <dir list> [<ext list>]
#
# Every rule of the store is rescat's own (the environment the step sets);
# this script only carries what CMake cannot: the report of a store that
# stored (its standard output) into <REPORT>, shown in the build log when
# the store fails; the word "@RESCAT_LIBRARY@" as the path that
# <LIBRARY_FROM> holds, for the step that must not name the library's
# target; and, with CHECK, `rescat-inspect check` with the store's
# arguments after a store that stored, which fails the step unless the
# library holds the tree.
set(command)
set(seen FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
  set(word "${CMAKE_ARGV${i}}")
  if(seen)
    if(word STREQUAL "@RESCAT_LIBRARY@" AND DEFINED LIBRARY_FROM)
      file(READ "${LIBRARY_FROM}" word)
    endif()
    list(APPEND command "${word}")
  elseif(word STREQUAL "--")
    set(seen TRUE)
  endif()
endforeach()
if(NOT command OR NOT DEFINED REPORT)
  message(FATAL_ERROR "rescat_step.cmake: REPORT and a command after -- are needed")
endif()

execute_process(COMMAND ${command} OUTPUT_VARIABLE said RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  list(JOIN command " " shown)
  message(FATAL_ERROR "${said}command failed with status ${status}: ${shown}")
endif()
# A store that stored nothing (a link follows) prints nothing here.
if(said STREQUAL "")
  return()
endif()
file(WRITE "${REPORT}" "${said}")
if(DEFINED CHECK)
  list(SUBLIST command 2 -1 arguments)
  execute_process(COMMAND "${CHECK}" check ${arguments}
                  OUTPUT_VARIABLE checked ERROR_VARIABLE complained RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    # The store ran to its end, so its time says stored: without the
    # library the next build links and stores again.
    list(GET arguments 0 library)
    file(REMOVE "${library}")
    message(FATAL_ERROR "${checked}${complained}rescat-inspect check: ${library} does not hold "
                        "the tree (status ${status})\nremoved ${library}, which the next build "
                        "makes again")
  endif()
endif()
