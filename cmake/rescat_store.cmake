# Stores the files into a library for rescat_embed, through rescat_run.cmake:
#
#   cmake -DOUTPUT=<report> -DREMOVE_ON_FAILURE=<library> -DSTAMP=<file> -DSTATE=<file>
#         [-DFORCE=ON] -P rescat_store.cmake -- <rescat> -s <library> <dir list> [<ext list>]
#
# Writes <STAMP> after a store that succeeded.  Without FORCE it stores only
# when the library or <STATE> changed since the last store: after a link, the
# link's own store (run with FORCE) has done the work already, even where the
# build tool decided to run this step before the link happened.  A failed store
# fails the step and removes the library, so that the next build links it
# again.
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
rescat_store_times(now)
file(WRITE "${STAMP}" "${now}")
