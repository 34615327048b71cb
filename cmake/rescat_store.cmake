# Stores the files into a library for rescat_embed, through rescat_run.cmake:
#
#   cmake -DOUTPUT=<report> -DREMOVE_ON_FAILURE=<library> -DSTAMP=<file> -DSTATE=<file>
#         [-DFORCE=ON] [-DVERIFY=<rescat-inspect>]
#         -P rescat_store.cmake -- <rescat> -s <library> <dir list> [<ext list>]
#
# Writes <STAMP> after a store that succeeded.  Without FORCE it stores only
# when the library or <STATE> changed since the last store: after a link, the
# link's own store (run with FORCE) has done the work already, even where the
# build tool decided to run this step before the link happened.  A failed store
# fails the step and removes the library, so that the next build links it
# again.
#
# With VERIFY, a store that succeeded is followed by `<rescat-inspect> check
# <library> <dir list> [<ext list>]`: unless it finds that the library holds
# exactly the tree (status 0), the step fails with check's lines and removes
# the library and the report, as a failed store does.
foreach(name OUTPUT REMOVE_ON_FAILURE STAMP STATE)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "rescat_store.cmake: ${name} is not set")
  endif()
endforeach()

# <STAMP> holds the modification times of the library and of <STATE> after
# the last store, to the microsecond: a store that follows another within
# the same tick of the file system's clock is still seen as done.
function(rescat_store_times out)
  file(TIMESTAMP "${REMOVE_ON_FAILURE}" library "%Y-%m-%dT%H:%M:%S.%f" UTC)
  file(TIMESTAMP "${STATE}" state "%Y-%m-%dT%H:%M:%S.%f" UTC)
  set(${out} "library ${library}\nstate ${state}\n" PARENT_SCOPE)
endfunction()

if(NOT FORCE AND EXISTS "${STAMP}" AND EXISTS "${REMOVE_ON_FAILURE}")
  file(READ "${STAMP}" stored)
  rescat_store_times(now)
  if(stored STREQUAL now)
    file(TOUCH "${STAMP}")
    return()
  endif()
endif()
include("${CMAKE_CURRENT_LIST_DIR}/rescat_run.cmake")
if(NOT "${VERIFY}" STREQUAL "")
  # rescat_run.cmake leaves the store's command in `command`; check takes
  # what follows its "-s".
  list(SUBLIST command 2 -1 arguments)
  execute_process(
    COMMAND "${VERIFY}" check ${arguments}
    OUTPUT_VARIABLE said
    ERROR_VARIABLE complained
    RESULT_VARIABLE status
  )
  if(NOT status EQUAL 0)
    file(REMOVE "${REMOVE_ON_FAILURE}" "${OUTPUT}")
    list(GET arguments 0 library)
    message(FATAL_ERROR "${said}${complained}rescat-inspect check: ${library} does not hold the "
                        "tree (status ${status})\nremoved ${REMOVE_ON_FAILURE}, which the next "
                        "build makes again")
  endif()
endif()
rescat_store_times(now)
file(WRITE "${STAMP}" "${now}")
